// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Texts written as JSON strings, for the programs' outputs for other programs: the survey
// program's description of itself and the page's records.

#include <string>
#include <string_view>

namespace calc {

// The text as a JSON string, quotes included, appended to out: the quote, the backslash and the
// control characters escaped; bytes from 0x80 up pass as they are (UTF-8).
void AppendJsonString(std::string& out, std::string_view text);
std::string JsonString(std::string_view text);

} // namespace calc
