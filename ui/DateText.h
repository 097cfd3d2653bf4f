#pragma once
// Reading a date text as day, month and year in the locale's order.

#include "ui/Platform.h"

#include <optional>
#include <string_view>

namespace ui {

enum class DateOrder { DayMonthYear, MonthDayYear, YearMonthDay };

// Three numbers in the given order between any non-digit delimiters; a four-digit first field
// is read as ISO year-month-day whatever the order. Two-digit years: 00-29 are 2000-2029 and
// 30-99 are 1930-1999. Empty when the text is not a date that exists ('31/02/2004').
std::optional<CivilDate> ParseDateText(std::string_view text, DateOrder order);

} // namespace ui
