// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The number forms as the program first wrote them, every value through its exact decimal
// expansion: the reference that the faster forms of calc/NumberText.h are held to.

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>
#include <system_error>

namespace reference {

namespace detail {

inline bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// Enough about a binary type to know how many decimals its exact expansion can have.
struct BinaryFormat {
    int mantissaBits;
    int lowestBitExponent; // of the smallest subnormal
    int maxExactDigits;    // significant digits of the longest exact expansion, with margin
};
constexpr BinaryFormat SingleFormat{24, -149, 115};
constexpr BinaryFormat DoubleFormat{53, -1074, 770};

// A value rounded to its significant digits, d1.d2d3... x 10^exponent; digits has no trailing
// zeros and is empty for zero.
struct RoundedDecimal {
    bool negative = false;
    std::string digits;
    int exponent = 0;
};

// The exact decimal expansion of a finite binary value, rounded to significantDigits with an
// exact half going away from zero. printf and to_chars round halves to even, so they are only
// asked for enough digits to hold the binary value exactly.
inline RoundedDecimal RoundToSignificant(double value, int significantDigits,
                                         const BinaryFormat& format) {
    RoundedDecimal out;
    out.negative = std::signbit(value);
    if (value == 0) {
        return out;
    }
    const double magnitude = std::fabs(value);
    int binaryExponent = 0; // magnitude = f x 2^binaryExponent with 0.5 <= f < 1
    const double fraction = std::frexp(magnitude, &binaryExponent);
    // 2^-n has exactly n decimals, and the integer part below 2^k at most k log10(2) + 1 digits.
    const auto mantissa = static_cast<std::uint64_t>(std::ldexp(fraction, format.mantissaBits));
    const int lowestBit =
        std::max(binaryExponent - format.mantissaBits + std::countr_zero(mantissa),
                 format.lowestBitExponent);
    const int decimals = lowestBit < 0 ? -lowestBit : 0;
    const int integerDigits = binaryExponent > 0 ? binaryExponent * 30103 / 100000 + 1 : 0;
    const int exactDigits = std::min(integerDigits + decimals + 1, format.maxExactDigits);

    char buffer[DoubleFormat.maxExactDigits + 16];
    const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, magnitude,
                                         std::chars_format::scientific, exactDigits);
    if (ec != std::errc{}) {
        return out;
    }
    // buffer holds d.ddd...e[+-]xx
    const std::string_view text(buffer, static_cast<std::size_t>(end - buffer));
    const std::size_t e = text.find('e');
    int exponent = 0;
    std::string_view expText = text.substr(e + 1);
    if (!expText.empty() && expText.front() == '+') {
        expText.remove_prefix(1);
    }
    std::from_chars(expText.data(), expText.data() + expText.size(), exponent);

    std::string digits;
    digits.reserve(static_cast<std::size_t>(significantDigits) + 1);
    for (std::size_t i = 0;
         i < e && digits.size() < static_cast<std::size_t>(significantDigits) + 1; ++i) {
        if (IsDigit(text[i])) {
            digits.push_back(text[i]);
        }
    }
    if (digits.size() > static_cast<std::size_t>(significantDigits)) {
        // Any digit from 5 up means at least half of the last kept place: away from zero.
        const bool up = digits.back() >= '5';
        digits.pop_back();
        if (up) {
            std::size_t i = digits.size();
            while (i > 0 && digits[i - 1] == '9') {
                digits[i - 1] = '0';
                --i;
            }
            if (i == 0) {
                digits.insert(digits.begin(), '1');
                digits.pop_back();
                ++exponent;
            } else {
                ++digits[i - 1];
            }
        }
    }
    while (!digits.empty() && digits.back() == '0') {
        digits.pop_back();
    }
    out.digits = std::move(digits);
    out.exponent = exponent;
    return out;
}

struct FormStyle {
    int significantDigits;
    BinaryFormat binary;
    char decimalSeparator;
    bool zeroBeforePoint;  // "0.5" rather than ".5"
    bool blankBeforeValue; // " 5" for a value that is not negative
};

inline std::string SpecialForm(double value, bool blankBeforeValue) {
    std::string out;
    if (std::isnan(value)) {
        out = "nan";
    } else {
        out = value < 0 ? "-inf" : "inf";
    }
    if (blankBeforeValue && out.front() != '-') {
        out.insert(out.begin(), ' ');
    }
    return out;
}

inline std::string WriteForm(double value, const FormStyle& style) {
    if (!std::isfinite(value)) {
        return SpecialForm(value, style.blankBeforeValue);
    }
    const RoundedDecimal d = RoundToSignificant(value, style.significantDigits, style.binary);
    std::string out;
    if (d.digits.empty()) {
        // Zero, and -0 as well, which is not shown as negative.
        return style.blankBeforeValue ? " 0" : "0";
    }
    if (d.negative) {
        out.push_back('-');
    } else if (style.blankBeforeValue) {
        out.push_back(' ');
    }
    const int digitCount = static_cast<int>(d.digits.size());
    const bool tooManyIntegerDigits = d.exponent >= style.significantDigits;
    const bool tooManyDecimals =
        d.exponent < 0 && (-d.exponent - 1 + digitCount) > style.significantDigits;
    if (tooManyIntegerDigits || tooManyDecimals) {
        out.push_back(d.digits.front());
        if (digitCount > 1) {
            out.push_back(style.decimalSeparator);
            out.append(d.digits, 1);
        }
        out.push_back('E');
        out.push_back(d.exponent < 0 ? '-' : '+');
        const int magnitude = d.exponent < 0 ? -d.exponent : d.exponent;
        if (magnitude < 10) {
            out.push_back('0');
        }
        char expDigits[8];
        const auto res = std::to_chars(expDigits, expDigits + sizeof expDigits, magnitude);
        out.append(expDigits, res.ptr);
        return out;
    }
    if (d.exponent < 0) {
        if (style.zeroBeforePoint) {
            out.push_back('0');
        }
        out.push_back(style.decimalSeparator);
        out.append(static_cast<std::size_t>(-d.exponent - 1), '0');
        out.append(d.digits);
        return out;
    }
    const int integerDigits = d.exponent + 1;
    if (digitCount <= integerDigits) {
        out.append(d.digits);
        out.append(static_cast<std::size_t>(integerDigits - digitCount), '0');
    } else {
        out.append(d.digits, 0, static_cast<std::size_t>(integerDigits));
        out.push_back(style.decimalSeparator);
        out.append(d.digits, static_cast<std::size_t>(integerDigits));
    }
    return out;
}

} // namespace detail

inline std::string ShortRealForm(float value, char decimalSeparator = '.') {
    return detail::WriteForm(value, {7, detail::SingleFormat, decimalSeparator, true, false});
}

inline std::string SignedNumberForm(float value) {
    return detail::WriteForm(value, {7, detail::SingleFormat, '.', false, true});
}

inline std::string SignedNumberForm(double value) {
    return detail::WriteForm(value, {15, detail::DoubleFormat, '.', false, true});
}

} // namespace reference
