// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Reading a date text as day, month and year in the locale's order.

#include "ui/Platform.h"

#include <cstddef>
#include <optional>
#include <string_view>

namespace ui {

// The length of the UTF-8 character that starts at text[i].
std::size_t CharacterLength(std::string_view text, std::size_t i);

enum class DateOrder { DayMonthYear, MonthDayYear, YearMonthDay };

// Three numbers in the given order, each pair parted by one of `delimiters` (UTF-8, each
// character one delimiter) with blanks allowed around it; a blank alone parts them only when it
// is one of the delimiters. A four-digit first field is read as ISO year-month-day whatever the
// order. Years have two digits (see YearOfTwoDigits) or four. Empty when the text holds anything
// else ('24/09x2004') or is not a date that exists ('31/02/2004').
std::optional<CivilDate> ParseDateText(std::string_view text, DateOrder order,
                                       std::string_view delimiters);

// 00-29 are 2000-2029 and 30-99 are 1930-1999.
int YearOfTwoDigits(int twoDigits);

} // namespace ui
