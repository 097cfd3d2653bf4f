// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/DateText.h"

#include <array>
#include <cstddef>
#include <string_view>
#include <vector>

namespace ui {

// Turns a typed date into year, month and day, or into an empty result when a part fails.
// ParseDateText trims the text, cuts it into runs of digits, checks what lies between them against
// the given delimiters, then assigns the three runs by the date order and checks them against the
// calendar. CharacterLength measures one UTF-8 character by counting the continuation bytes after
// its first byte, so that a delimiter outside ASCII is compared as a whole.
std::size_t CharacterLength(std::string_view text, std::size_t i) {
    std::size_t n = 1;
    while (i + n < text.size() && (static_cast<unsigned char>(text[i + n]) & 0xC0) == 0x80)
        ++n;
    return n;
}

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

// The callers pass at most four digits, so the value stays at or below 9999 and cannot overflow.
int ValueOf(std::string_view digits) {
    int value = 0;
    for (char c : digits)
        value = value * 10 + (c - '0');
    return value;
}

std::optional<int> YearOf(std::string_view digits) {
    if (digits.size() == 4)
        return ValueOf(digits);
    if (digits.size() == 2)
        return YearOfTwoDigits(ValueOf(digits));
    return std::nullopt;
}

// Zero gets through here, as in 00, and is turned down by the range checks in ParseDateText.
std::optional<int> DayOrMonthOf(std::string_view digits) {
    if (digits.empty() || digits.size() > 2)
        return std::nullopt;
    return ValueOf(digits);
}

bool IsDelimiter(std::string_view character, std::string_view delimiters) {
    for (std::size_t i = 0; i < delimiters.size();) {
        const std::size_t n = CharacterLength(delimiters, i);
        if (delimiters.substr(i, n) == character)
            return true;
        i += n;
    }
    return false;
}

// What parts two fields: blanks, at most one delimiter, blanks; and a delimiter unless the
// blank is one.
bool IsSeparator(std::string_view between, std::string_view delimiters) {
    const std::size_t start = between.find_first_not_of(' ');
    if (start == std::string_view::npos)
        return IsDelimiter(" ", delimiters);
    const std::size_t n = CharacterLength(between, start);
    // With a dot as the delimiter, a dot between blanks is accepted but two dots are not, because
    // the second is left over after the first.
    return IsDelimiter(between.substr(start, n), delimiters) &&
           between.find_first_not_of(' ', start + n) == std::string_view::npos;
}

} // namespace

int YearOfTwoDigits(int twoDigits) {
    return twoDigits < 30 ? 2000 + twoDigits : 1900 + twoDigits;
}

std::optional<CivilDate> ParseDateText(std::string_view text, DateOrder order,
                                       std::string_view delimiters) {
    // Blanks around the date are the user's, not part of it.
    const std::size_t first = text.find_first_not_of(' ');
    if (first == std::string_view::npos)
        return std::nullopt;
    text = text.substr(first, text.find_last_not_of(' ') - first + 1);
    // With a digit at both ends, the loop below starts on a field and no separator is left hanging
    // at the end.
    if (!IsDigit(text.front()) || !IsDigit(text.back()))
        return std::nullopt;

    std::vector<std::string_view> fields;
    for (std::size_t i = 0; i < text.size();) {
        std::size_t end = i;
        while (end < text.size() && IsDigit(text[end]))
            ++end;
        fields.push_back(text.substr(i, end - i));
        i = end;
        while (end < text.size() && !IsDigit(text[end]))
            ++end;
        // After the last field end equals i, so no separator is asked for there.
        if (end > i && !IsSeparator(text.substr(i, end - i), delimiters))
            return std::nullopt;
        i = end;
    }
    if (fields.size() != 3)
        return std::nullopt;

    // 2004-12-20 is thus read as 20 December even when the order is day first.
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
    // The order of the tests matters: the optionals are checked before they are read, and the
    // month's range before DaysInMonth uses it as an array index.
    if (!y || !m || !d || *y < 1 || *m < 1 || *m > 12 || *d < 1 || *d > DaysInMonth(*y, *m))
        return std::nullopt;
    return CivilDate{*y, *m, *d};
}

} // namespace ui
