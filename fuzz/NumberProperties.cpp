// SPDX-License-Identifier: GPL-3.0-or-later
#include "fuzz/Properties.h"

#include "calc/NumberText.h"
#include "fuzz/PropertyText.h"

#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <optional>

namespace fuzz {

namespace {

// A carriage return is not a blank here, so in the reference reading it ends the number as a
// letter does.
bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n';
}
bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// The leading number of the text as the reading rule describes it, blanks taken out, handed to
// strtod: an independent reading to compare calc::ReadNumber with. Empty beyond double range.
std::optional<double> ReferenceReading(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && IsBlank(text[i])) {
        ++i;
    }
    std::string number;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        number += text[i++];
    }
    bool seenPoint = false;
    bool seenDigit = false;
    for (; i < text.size(); ++i) {
        // Blanks inside the number are dropped too, so "1 2.5" is read as 12.5.
        if (IsBlank(text[i])) {
            continue;
        }
        if (IsDigit(text[i])) {
            seenDigit = true;
            number += text[i];
        } else if (text[i] == '.' && !seenPoint) {
            // Only the first point belongs to the number: "1.2.3" stops at the second one and
            // gives 1.2.
            seenPoint = true;
            number += '.';
        } else {
            break;
        }
    }
    // Without a digit the result is 0, not empty: "", "-", "." and "E5" all read as 0. Empty is
    // kept for overflow alone.
    if (!seenDigit) {
        return 0.0;
    }
    // strchr also matches the terminating NUL of its list, so a NUL byte in the input needs the
    // separate test or it would pass for an exponent letter. D counts as an exponent letter but
    // goes to strtod as "e".
    if (i < text.size() && std::strchr("EeDd", text[i]) != nullptr && text[i] != '\0') {
        std::size_t j = i + 1;
        while (j < text.size() && IsBlank(text[j])) {
            ++j;
        }
        std::string exponent = "e";
        if (j < text.size() && (text[j] == '+' || text[j] == '-')) {
            exponent += text[j++];
            while (j < text.size() && IsBlank(text[j])) {
                ++j;
            }
        }
        // The exponent is kept only if a digit follows, so "5E+" reads as 5. With blanks dropped,
        // "1 D + 0 2" becomes "1e+02" and reads as 100.
        if (j < text.size() && IsDigit(text[j])) {
            for (; j < text.size() && (IsDigit(text[j]) || IsBlank(text[j])); ++j) {
                if (IsDigit(text[j])) {
                    exponent += text[j];
                }
            }
            number += exponent;
        }
    }
    // strtod takes its decimal point from the current C locale, so the '.' built into the text
    // needs a locale that uses a point. Underflow gives zero or a tiny value and counts as a
    // reading; only overflow gives infinity and so an empty result.
    const double value = std::strtod(number.c_str(), nullptr);
    if (std::isinf(value)) {
        return std::nullopt;
    }
    return value;
}

// One set of expectations for CheckWritten. A separator other than '.' also switches off the
// read-back, so the tolerance is not used for such a form.
struct FormRules {
    const char* name;
    int significantDigits;
    double tolerance; // relative error of the read-back value
    char separator;
    bool blankBeforeValue;
    bool zeroBeforePoint;
};

// The shape of a number written in one of the forms, and its value read back.
void CheckWritten(Findings& out, const FormRules& rules, double value, const std::string& written) {
    const std::string where =
        std::string(rules.name) + " of " + Exact(value) + " '" + Shown(written) + "': ";
    // Infinities and NaN are held only to a length of 1 to 5 characters. Nothing below would make
    // sense for them, as the relative error needs a finite value.
    if (!std::isfinite(value)) {
        if (written.empty() || written.size() > 5) {
            out.Add(where + "not a short word for a value that is not finite");
        }
        return;
    }
    std::string_view rest = written;
    // '\0' stands for no sign at all. Negative zero is not below 0, so it must be written like
    // plain zero; a '-' before it would be reported.
    const char expectedSign = value < 0 ? '-' : (rules.blankBeforeValue ? ' ' : '\0');
    if (expectedSign != '\0') {
        if (rest.empty() || rest.front() != expectedSign) {
            out.Add(where + "does not start with '" + std::string(1, expectedSign) + "'");
            return;
        }
        rest.remove_prefix(1);
    }
    // Without an 'E' the search gives npos, and substr then takes the whole rest as the mantissa.
    const std::size_t e = rest.find('E');
    const std::string_view mantissa = rest.substr(0, e);
    if (e != std::string_view::npos) {
        const std::string_view exponent = rest.substr(e + 1);
        // A sign and at least two digits are required: "E+07" passes, "E7" does not. The search
        // starts at 1 to step over the sign.
        if (exponent.size() < 3 || (exponent[0] != '+' && exponent[0] != '-') ||
            exponent.find_first_not_of("0123456789", 1) != std::string_view::npos) {
            out.Add(where + "a malformed exponent");
        }
    }
    // Returning here also guarantees that the mantissa is not empty, which back() and front()
    // below rely on.
    if (mantissa.empty() || mantissa.find_first_not_of(std::string("0123456789") +
                                                       rules.separator) != std::string_view::npos) {
        out.Add(where + "a malformed mantissa");
        return;
    }
    const std::size_t point = mantissa.find(rules.separator);
    if (point != std::string_view::npos) {
        if (mantissa.find(rules.separator, point + 1) != std::string_view::npos) {
            out.Add(where + "two decimal separators");
        }
        // With a separator present, "1.50" and "1." are both findings; "150" is not, since this
        // block runs only when a separator was found.
        if (mantissa.back() == '0' || mantissa.back() == rules.separator) {
            out.Add(where + "a trailing zero or a bare separator");
        }
        if (rules.zeroBeforePoint && point == 0) {
            out.Add(where + "no 0 before the separator");
        }
        if (!rules.zeroBeforePoint && mantissa.front() == '0') {
            out.Add(where + "a 0 before the separator");
        }
    }
    // Zeros before the first other digit do not count, later ones do: "0.00123" has 3 significant
    // digits, "1200" has 4, and "0" has none.
    int significant = 0;
    bool leading = true;
    for (const char c : mantissa) {
        if (c == rules.separator || (leading && c == '0')) {
            continue;
        }
        leading = false;
        ++significant;
    }
    if (significant > rules.significantDigits) {
        out.Add(where + std::to_string(significant) + " significant digits");
    }
    // The reading rule knows only '.' as the decimal point. A text with ',' would stop at the
    // comma, "1,5" giving 1, so this form ends with the checks of its shape.
    if (rules.separator != '.') {
        return;
    }
    const std::optional<double> back = calc::ReadNumber(written);
    if (!back) {
        // Rounded to its digits, the largest doubles lie beyond double range.
        if (std::fabs(value) * (1 + rules.tolerance) < DBL_MAX) {
            out.Add(where + "does not read back");
        }
        return;
    }
    const double error = std::fabs(*back - value);
    // The negated <= makes a NaN error a finding as well. For the value 0 the bound is 0, so only
    // an exact 0 passes.
    if (!(error <= rules.tolerance * std::fabs(value))) {
        out.Add(where + "reads back as " + Exact(*back) + ", relative error " +
                Exact(error / std::fabs(value)));
    }
}

// Rounding by the conversion to double of the read-back text adds at most 2^-53.
constexpr double ReadBackSlack = 2.3e-16;
// Rounding to 7 digits moves a value by at most half a unit of the seventh digit. That weighs most
// when the mantissa is near 1.000000, where it is 5e-7 of the value; the 15 digits of SignedDouble
// give 5e-15 in the same way.
constexpr FormRules ShortReal{"short real form", 7, 5e-7 + ReadBackSlack, '.', false, true};
constexpr FormRules ShortRealComma{"short real form", 7, 5e-7 + ReadBackSlack, ',', false, true};
constexpr FormRules SignedSingle{"signed number form", 7, 5e-7 + ReadBackSlack, '.', true, false};
constexpr FormRules SignedDouble{"signed number form", 15, 5e-15 + ReadBackSlack, '.', true, false};

// Short input leaves the remaining bytes zero, and bytes beyond the size of T are ignored. Copying
// with memcpy avoids alignment and aliasing trouble, but T must be trivially copyable, and the
// machine's byte order decides the value.
template <class T> T FromBits(std::string_view bytes) {
    unsigned char raw[sizeof(T)] = {};
    std::memcpy(raw, bytes.data(), bytes.size() < sizeof raw ? bytes.size() : sizeof raw);
    T value;
    std::memcpy(&value, raw, sizeof value);
    return value;
}

// Two empty readings agree, and so do 0 and -0. NaN is equal to nothing, so a NaN reading is
// always reported as a difference.
bool SameReading(const std::optional<double>& a, const std::optional<double>& b) {
    return a.has_value() == b.has_value() && (!a || *a == *b);
}

std::string Reading(const std::optional<double>& r) {
    return r ? Exact(*r) : std::string("beyond range");
}

// Compares one reading with the reference and with readings of two altered texts that must not
// change it. The added "x" is no digit, blank, sign, point or exponent letter, so it cannot extend
// the number even after "5E".
void CheckReading(Findings& out, std::string_view text) {
    const std::optional<double> read = calc::ReadNumber(text);
    const std::string where = "ReadNumber('" + Shown(text) + "') = " + Reading(read) + ": ";
    if (read && !std::isfinite(*read)) {
        out.Add(where + "not finite");
    }
    const std::optional<double> reference = ReferenceReading(text);
    if (!SameReading(read, reference)) {
        out.Add(where + "the reading rule gives " + Reading(reference));
    }
    // Reading stops at the first other character, and leading blanks are skipped.
    if (!SameReading(read, calc::ReadNumber(std::string(text) + "x"))) {
        out.Add(where + "changes when a letter follows");
    }
    if (!SameReading(read, calc::ReadNumber(" \t\n" + std::string(text)))) {
        out.Add(where + "changes after leading blanks");
    }
}

void CheckRounding(Findings& out, double value) {
    const std::optional<std::int16_t> rounded = calc::RoundTo16(value);
    // nearbyint rounds halves to even in the default rounding mode.
    const double nearest = std::nearbyint(value);
    // The range is tested after rounding: 32767.4 becomes 32767 and fits, 32767.5 goes to the even
    // 32768 and must be refused, while -32768.5 goes to -32768 and fits. NaN fails both
    // comparisons, so it must be refused too.
    const bool fits = nearest >= -32768.0 && nearest <= 32767.0;
    if (rounded.has_value() != fits || (rounded && *rounded != nearest)) {
        out.Add("RoundTo16(" + Exact(value) +
                ") = " + (rounded ? std::to_string(*rounded) : std::string("refused")));
    }
}

} // namespace

std::string CheckShortRealForm(float value, const std::string& written) {
    Findings out;
    CheckWritten(out, ShortReal, value, written);
    return out.Text();
}

// Each section reads the same bytes again from the start, and findings pile up instead of ending
// the run at the first one.
std::string CheckNumbers(std::string_view bytes) {
    Findings out;
    CheckReading(out, bytes);

    const auto single = FromBits<float>(bytes);
    const std::string shortReal = calc::ShortRealForm(single, '.');
    CheckWritten(out, ShortReal, single, shortReal);
    std::string withComma = shortReal;
    for (char& c : withComma) {
        c = c == '.' ? ',' : c;
    }
    const std::string shortRealComma = calc::ShortRealForm(single, ',');
    CheckWritten(out, ShortRealComma, single, shortRealComma);
    // The two separators must give texts that differ in nothing else. Words for values that are
    // not finite are left out, as they are held only to their length.
    if (std::isfinite(single) && shortRealComma != withComma) {
        out.Add("the short real form with ',' is '" + shortRealComma + "', with '.' '" + shortReal +
                "'");
    }
    // The argument's type decides which limit applies: the float is held to 7 digits here, the
    // double further down to 15.
    CheckWritten(out, SignedSingle, single, calc::SignedNumberForm(single));
    CheckRounding(out, single);

    const auto wide = FromBits<double>(bytes);
    CheckWritten(out, SignedDouble, wide, calc::SignedNumberForm(wide));
    CheckRounding(out, wide);

    const auto whole = FromBits<long long>(bytes);
    const std::string digits = calc::WholeNumberForm(whole);
    long long back = 0;
    const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), back);
    // from_chars accepts a minus but neither a plus nor leading blanks, and the comparison of end
    // rules out anything after the digits. The text must therefore be the bare number.
    if (ec != std::errc{} || end != digits.data() + digits.size() || back != whole) {
        out.Add("WholeNumberForm(" + std::to_string(whole) + ") = '" + digits + "'");
    }
    const std::string signedWhole = calc::SignedNumberForm(whole);
    // A number that is not negative gets a blank in place of the sign: 5 gives " 5", 0 gives " 0"
    // and -5 gives "-5".
    if (signedWhole != (whole < 0 ? digits : " " + digits)) {
        out.Add("SignedNumberForm(" + std::to_string(whole) + ") = '" + signedWhole + "'");
    }
    return out.Text();
}

} // namespace fuzz
