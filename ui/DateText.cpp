#include "ui/DateText.h"

#include <array>
#include <cstddef>
#include <string_view>
#include <vector>

namespace ui {

namespace {

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

bool IsLeapYear(int year) {
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int DaysInMonth(int year, int month) {
    constexpr std::array<int, 12> days = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && IsLeapYear(year) ? 29 : days[static_cast<std::size_t>(month - 1)];
}

int ValueOf(std::string_view digits) {
    int value = 0;
    for (char c : digits)
        value = value * 10 + (c - '0');
    return value;
}

// A year of two digits (00-29 are 2000-2029, 30-99 are 1930-1999) or four.
std::optional<int> YearOf(std::string_view digits) {
    if (digits.size() == 4)
        return ValueOf(digits);
    if (digits.size() == 2) {
        const int twoDigits = ValueOf(digits);
        return twoDigits < 30 ? 2000 + twoDigits : 1900 + twoDigits;
    }
    return std::nullopt;
}

std::optional<int> DayOrMonthOf(std::string_view digits) {
    if (digits.empty() || digits.size() > 2)
        return std::nullopt;
    return ValueOf(digits);
}

} // namespace

std::optional<CivilDate> ParseDateText(std::string_view text, DateOrder order) {
    // Blanks around the date are the user's, not part of it.
    const std::size_t first = text.find_first_not_of(' ');
    if (first == std::string_view::npos)
        return std::nullopt;
    text = text.substr(first, text.find_last_not_of(' ') - first + 1);
    if (!IsDigit(text.front()) || !IsDigit(text.back()))
        return std::nullopt;

    std::vector<std::string_view> fields;
    for (std::size_t i = 0; i < text.size();) {
        std::size_t end = i;
        while (end < text.size() && IsDigit(text[end]))
            ++end;
        fields.push_back(text.substr(i, end - i));
        while (end < text.size() && !IsDigit(text[end]))
            ++end;
        i = end;
    }
    if (fields.size() != 3)
        return std::nullopt;

    if (fields[0].size() == 4)
        order = DateOrder::YearMonthDay;
    std::string_view day, month, year;
    switch (order) {
    case DateOrder::DayMonthYear:
        day = fields[0], month = fields[1], year = fields[2];
        break;
    case DateOrder::MonthDayYear:
        month = fields[0], day = fields[1], year = fields[2];
        break;
    case DateOrder::YearMonthDay:
        year = fields[0], month = fields[1], day = fields[2];
        break;
    }

    const std::optional<int> y = YearOf(year);
    const std::optional<int> m = DayOrMonthOf(month);
    const std::optional<int> d = DayOrMonthOf(day);
    if (!y || !m || !d || *y < 1 || *m < 1 || *m > 12 || *d < 1 || *d > DaysInMonth(*y, *m))
        return std::nullopt;
    return CivilDate{*y, *m, *d};
}

} // namespace ui
