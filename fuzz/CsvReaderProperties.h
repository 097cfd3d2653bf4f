// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The properties of the survey program's CSV reader, shared by its libFuzzer target and the
// corpus replay test of the ordinary build.

#include <string>
#include <string_view>

namespace fuzz {

// The first byte chooses the delimiter (its value modulo 3: ",", ";" or tab), the rest is the
// table. Read whole, in pieces of 1 and of 7 bytes, the table gives the same records or the
// same fault; a fault names a line within the table; every field is UTF-8; records start on
// non-decreasing lines; and the records written back as CSV read back as themselves.
std::string CheckCsvReader(std::string_view bytes);

} // namespace fuzz
