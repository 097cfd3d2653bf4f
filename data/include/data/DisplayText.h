// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Text from the files as a window is given it: bounded, and with a place to break a line at
// least every MaxUnbrokenBytes, so that no label, list or text box spends seconds laying it out.

#include <string>
#include <string_view>

namespace data {

// The UTF-8 text cut to MaxDisplayTextBytes at a character boundary, with a zero-width space
// (U+200B, which shows as nothing) put into every run of more than MaxUnbrokenBytes without a
// blank. Real texts come back unchanged.
std::string DisplayText(std::string_view text);

} // namespace data
