// SPDX-License-Identifier: GPL-3.0-or-later
#include "calc/GridReference.h"

#include <string>

namespace calc {

namespace {

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// The place of a letter in the 5 x 5 lettering of the grid, which leaves out I; -1 for none.
int LetterIndex(char c) {
    if (c >= 'a' && c <= 'z')
        c = static_cast<char>(c - 'a' + 'A');
    if (c < 'A' || c > 'Z' || c == 'I')
        return -1;
    const int index = c - 'A';
    return c > 'I' ? index - 1 : index;
}

// The grid's extent in 100 km squares.
constexpr int SquaresEast = 7;
constexpr int SquaresNorth = 13;

} // namespace

std::optional<GridPoint> ReadGridReference(std::string_view text) {
    std::size_t at = 0;
    auto skipBlanks = [&] {
        while (at < text.size() && IsBlank(text[at]))
            ++at;
    };

    skipBlanks();
    if (text.size() - at < 2)
        return std::nullopt;
    const int first = LetterIndex(text[at]);
    const int second = LetterIndex(text[at + 1]);
    if (first < 0 || second < 0)
        return std::nullopt;
    at += 2;

    // The first letter names a 500 km square, lettered from the false origin at S; the second a
    // 100 km square within it, lettered from the top left.
    const int squareEast = ((first - 2) % 5 + 5) % 5 * 5 + second % 5;
    const int squareNorth = 19 - (first / 5) * 5 - second / 5;
    if (squareEast < 0 || squareEast >= SquaresEast || squareNorth < 0 ||
        squareNorth >= SquaresNorth)
        return std::nullopt;

    // One group of digits, or two of the same length.
    std::string groups[2];
    int count = 0;
    skipBlanks();
    while (at < text.size()) {
        if (count == 2 || !IsDigit(text[at]))
            return std::nullopt;
        while (at < text.size() && IsDigit(text[at]))
            groups[count] += text[at++];
        ++count;
        skipBlanks();
    }
    if (count == 2 && groups[0].size() != groups[1].size())
        return std::nullopt;
    const std::string digits = groups[0] + groups[1];
    const int n = static_cast<int>(digits.size());
    if (n < MinGridDigits || n > MaxGridDigits || n % 2 != 0)
        return std::nullopt;

    const int half = n / 2;
    int precision = 100000;
    for (int i = 0; i < half; ++i)
        precision /= 10;
    double easting = 0;
    double northing = 0;
    for (int i = 0; i < half; ++i) {
        easting = easting * 10 + (digits[static_cast<std::size_t>(i)] - '0');
        northing = northing * 10 + (digits[static_cast<std::size_t>(half + i)] - '0');
    }
    GridPoint point;
    point.precision = precision;
    point.easting = squareEast * 100000.0 + easting * precision + precision / 2.0;
    point.northing = squareNorth * 100000.0 + northing * precision + precision / 2.0;
    return point;
}

} // namespace calc
