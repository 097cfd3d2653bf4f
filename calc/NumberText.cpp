// SPDX-License-Identifier: GPL-3.0-or-later
#include "calc/NumberText.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <system_error>

namespace calc {

namespace {

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n';
}
bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}
bool IsExponentLetter(char c) {
    return c == 'E' || c == 'e' || c == 'D' || c == 'd';
}

std::size_t SkipBlanks(std::string_view text, std::size_t i) {
    while (i < text.size() && IsBlank(text[i])) {
        ++i;
    }
    return i;
}

// Enough about a binary type to know how many decimals its exact expansion can have.
struct BinaryFormat {
    int mantissaBits;
    int lowestBitExponent; // of the smallest subnormal
    int maxExactDigits;    // significant digits of the longest exact expansion, with margin
};
constexpr BinaryFormat SingleFormat{24, -149, 115};
constexpr BinaryFormat DoubleFormat{53, -1074, 770};

// Far beyond any double's decimal exponent, yet small enough that sums of it cannot overflow.
constexpr long long ExponentCap = 1'000'000'000;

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
RoundedDecimal RoundToSignificant(double value, int significantDigits, const BinaryFormat& format) {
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

std::string SpecialForm(double value, bool blankBeforeValue) {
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

std::string WriteForm(double value, const FormStyle& style) {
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

} // namespace

std::optional<double> ReadNumber(std::string_view text) {
    std::size_t i = SkipBlanks(text, 0);
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    // All mantissa digits, integer part first; the value is digits x 10^(exponent - decimals).
    std::string digits;
    long long decimals = 0;
    bool seenPoint = false;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        if (IsBlank(c)) {
            continue;
        }
        if (IsDigit(c)) {
            if (digits.empty() && c == '0') {
                // Leading zeros add nothing but still count as decimals after the point.
                if (seenPoint) {
                    ++decimals;
                }
                continue;
            }
            digits.push_back(c);
            if (seenPoint) {
                ++decimals;
            }
        } else if (c == '.' && !seenPoint) {
            seenPoint = true;
        } else {
            break;
        }
    }

    long long exponent = 0;
    if (i < text.size() && IsExponentLetter(text[i])) {
        std::size_t j = SkipBlanks(text, i + 1);
        bool expNegative = false;
        if (j < text.size() && (text[j] == '+' || text[j] == '-')) {
            expNegative = text[j] == '-';
            j = SkipBlanks(text, j + 1);
        }
        // The letter belongs to the number only when a digit follows.
        if (j < text.size() && IsDigit(text[j])) {
            for (; j < text.size(); ++j) {
                const char c = text[j];
                if (IsBlank(c)) {
                    continue;
                }
                if (!IsDigit(c)) {
                    break;
                }
                if (exponent < ExponentCap) {
                    exponent = exponent * 10 + (c - '0');
                }
            }
            if (expNegative) {
                exponent = -exponent;
            }
        }
    }

    while (!digits.empty() && digits.back() == '0') {
        digits.pop_back();
        --decimals;
    }
    if (digits.empty()) {
        return 0.0;
    }
    if (decimals > ExponentCap) {
        decimals = ExponentCap;
    }
    const long long scale = exponent - decimals; // value = digits x 10^scale
    const long long leadingExponent = static_cast<long long>(digits.size()) - 1 + scale;
    if (leadingExponent > 400) {
        return std::nullopt;
    }
    if (leadingExponent < -400) {
        return 0.0;
    }
    digits.push_back('e');
    char scaleText[24];
    const auto scaleEnd = std::to_chars(scaleText, scaleText + sizeof scaleText, scale).ptr;
    digits.append(scaleText, scaleEnd);

    double value = 0;
    const auto [ptr, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value,
                                           std::chars_format::scientific);
    if (ec == std::errc::result_out_of_range) {
        if (leadingExponent > 0) {
            return std::nullopt;
        }
        return 0.0;
    }
    if (ec != std::errc{} || ptr != digits.data() + digits.size() || !std::isfinite(value)) {
        return std::nullopt;
    }
    return negative ? -value : value;
}

std::optional<std::int16_t> RoundTo16(double value) {
    // Also refuses NaN and the infinities.
    if (!(value > -32769.0 && value < 32768.0)) {
        return std::nullopt;
    }
    double whole = std::floor(value);
    const double fraction = value - whole;
    if (fraction > 0.5 || (fraction == 0.5 && std::fmod(whole, 2.0) != 0.0)) {
        whole += 1.0;
    }
    if (whole < -32768.0 || whole > 32767.0) {
        return std::nullopt;
    }
    return static_cast<std::int16_t>(whole);
}

std::string WholeNumberForm(long long value) {
    char buffer[24];
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
    return std::string(buffer, end);
}

std::string ShortRealForm(float value, char decimalSeparator) {
    return WriteForm(value, {7, SingleFormat, decimalSeparator, true, false});
}

std::string SignedNumberForm(float value) {
    return WriteForm(value, {7, SingleFormat, '.', false, true});
}

std::string SignedNumberForm(double value) {
    return WriteForm(value, {15, DoubleFormat, '.', false, true});
}

} // namespace calc
