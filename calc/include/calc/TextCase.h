// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Names matched whatever their letter case: the settings of "Trees.dat" ("more", "ON") and the
// names in a survey table's columns. Only ASCII letters are folded, the same in every locale, so
// that a name matches or not regardless of where the program runs.

#include <string>
#include <string_view>

namespace calc {

// The text with its ASCII capitals in lower case; every other byte as it is.
std::string FoldedCase(std::string_view text);

// The text without the spaces and tabs around it, as a name typed into a cell is matched.
std::string_view WithoutSurroundingBlanks(std::string_view text);

// A name as it is matched, to the tree types, categories, units and column names: without the
// blanks around it, its ASCII capitals in lower case.
std::string FoldedName(std::string_view name);
// The same written into out, whose room is used again.
void FoldNameInto(std::string& out, std::string_view name);

} // namespace calc
