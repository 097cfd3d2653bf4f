// SPDX-License-Identifier: GPL-3.0-or-later
#include "calc/NumberText.h"

#include "tests/support/TestRows.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>

namespace {

using calc::ReadNumber;
using calc::RoundTo16;
using calc::ShortRealForm;
using calc::SignedNumberForm;
using calc::WholeNumberForm;

using testsupport::PrintTo;
using testsupport::RowName;

// ---- Numeric reading ----

struct ReadRow {
    const char* name;
    // A std::string rather than a C string, because the NulEnds row holds a NUL byte and passes
    // its length of 3. That row's literal is written in two pieces since "\03" in one piece would
    // be read as a single octal escape, not as a NUL followed by the digit 3.
    std::string text;
    // nullopt stands for a number too large for a double. Text with no number in it is not a
    // failure and expects 0.0, and so does a number too small to represent.
    std::optional<double> expected;
};

class ReadNumberTable : public testing::TestWithParam<ReadRow> {};

TEST_P(ReadNumberTable, ReadsLongestLeadingNumber) {
    // The optionals match when both are empty or both hold equal doubles. There is no tolerance,
    // so a result one unit off in the last place fails.
    EXPECT_EQ(ReadNumber(GetParam().text), GetParam().expected)
        << "text '" << GetParam().text << "'";
}

// Blanks are dropped inside the number, so "3 e - 2" is 3 times 10 to the -2, or 0.03, while a
// carriage return ends it. An exponent letter with no digit after it is ignored: "3e+x" gives 3.
// 9007199254740993 is 2^53 + 1, halfway between two doubles, and goes to the even one. Range has
// to be judged on digits and exponent together: a 1 with 400 zeros and e-400 is exactly 1,
// although neither part fits a double by itself.
INSTANTIATE_TEST_SUITE_P(
    NumericReading, ReadNumberTable,
    testing::Values(
        ReadRow{"Empty", "", 0.0}, ReadRow{"Letters", "abc", 0.0}, ReadRow{"Whole", "300", 300.0},
        ReadRow{"Decimal", "300.50", 300.5}, ReadRow{"BlanksTabsLineFeedsBefore", " \t\n42", 42.0},
        ReadRow{"CarriageReturnBeforeIsNotBlank", "\r42", 0.0},
        ReadRow{"CarriageReturnAfterEnds", "42\r\n", 42.0},
        ReadRow{"BlanksInsideDigits", "1 2 . 5", 12.5},
        ReadRow{"TabAndLineFeedInsideDigits", "1\t2\n3", 123.0},
        ReadRow{"BlankAfterSign", "- 5", -5.0}, ReadRow{"PlusSign", "+7", 7.0},
        ReadRow{"TwoSigns", "+-5", 0.0}, ReadRow{"SignAlone", "-", 0.0},
        ReadRow{"CommaEnds", "4,2", 4.0}, ReadRow{"BracketEnds", "12]", 12.0},
        ReadRow{"SecondPointEnds", "1.2.3", 1.2}, ReadRow{"LeadingPoint", ".5", 0.5},
        ReadRow{"NegativeLeadingPoint", "-.5", -0.5}, ReadRow{"TrailingPoint", "5.", 5.0},
        ReadRow{"PointAlone", ".", 0.0},
        ReadRow{"NulEnds",
                std::string("5\0"
                            "3",
                            3),
                5.0},
        ReadRow{"ExponentLowerE", "3e2", 300.0}, ReadRow{"ExponentUpperE", "3E2", 300.0},
        ReadRow{"ExponentLowerD", "3d2", 300.0}, ReadRow{"ExponentUpperDNegative", "3D-2", 0.03},
        ReadRow{"ExponentPlusSign", "2.5e+1", 25.0}, ReadRow{"ExponentWithBlanks", "3 e - 2", 0.03},
        ReadRow{"ExponentWithoutDigit", "3e", 3.0},
        ReadRow{"ExponentSignWithoutDigit", "3e+x", 3.0},
        ReadRow{"ExponentLetterFollowedByLetter", "3ex2", 3.0},
        ReadRow{"ExponentWithoutMantissa", "e5", 0.0},
        ReadRow{"ExponentStopsAtPoint", "1e2.5", 100.0}, ReadRow{"HexPrefixIsNotRead", "0x1A", 0.0},
        ReadRow{"InfinityWordIsNotRead", "inf", 0.0}, ReadRow{"NanWordIsNotRead", "nan", 0.0},
        ReadRow{"ManyDigitsRoundToNearest", "9007199254740993", 9007199254740992.0},
        ReadRow{"LongFractionRoundsToNearest", "0.1000000000000000055511151231257827", 0.1},
        ReadRow{"LeadingZerosOffsetByExponent", std::string("0.") + std::string(400, '0') + "1e401",
                1.0},
        ReadRow{"TrailingZerosOffsetByExponent", std::string("1") + std::string(400, '0') + "e-400",
                1.0},
        ReadRow{"LargestDouble", "1.7976931348623157e308", DBL_MAX},
        ReadRow{"SmallestDouble", "4.9e-324", std::numeric_limits<double>::denorm_min()},
        ReadRow{"BelowSmallestDoubleReadsZero", "1e-400", 0.0},
        ReadRow{"ZeroWithHugeExponent", "0e99999999999", 0.0},
        ReadRow{"BeyondDouble", "1e309", std::nullopt},
        ReadRow{"NegativeBeyondDouble", "-2e308", std::nullopt},
        ReadRow{"JustBeyondLargestDouble", "1.7976931348623159e308", std::nullopt},
        ReadRow{"HugeExponent", "1e99999999999999999999", std::nullopt},
        ReadRow{"HugeDigitString", std::string(400, '9'), std::nullopt}),
    RowName);

// ---- Rounding to 16 bits ----

struct RoundRow {
    const char* name;
    double value;
    // nullopt when the rounded value lies outside -32768 to 32767, and for NaN and infinity; such
    // values are not clamped to the nearest limit.
    std::optional<std::int16_t> expected;
};

class RoundTo16Table : public testing::TestWithParam<RoundRow> {};

TEST_P(RoundTo16Table, RoundsHalvesToEvenWithin16Bits) {
    EXPECT_EQ(RoundTo16(GetParam().value), GetParam().expected);
}

// A half goes to the even neighbour, so 2.5 gives 2 and 3.5 gives 4. 0.49999999999999994 is the
// largest double below one half; adding 0.5 and taking the floor would give 1, because that sum
// itself rounds up to 1.0. The range applies after rounding: 32767.5 goes to the even 32768 and is
// out, while -32768.5 goes to the even -32768 and is in.
INSTANTIATE_TEST_SUITE_P(
    Rounding, RoundTo16Table,
    testing::Values(RoundRow{"TwoAndAHalf", 2.5, 2}, RoundRow{"ThreeAndAHalf", 3.5, 4},
                    RoundRow{"MinusTwoAndAHalf", -2.5, -2},
                    RoundRow{"MinusThreeAndAHalf", -3.5, -4}, RoundRow{"MinusHalf", -0.5, 0},
                    RoundRow{"JustBelowHalf", 0.49999999999999994, 0},
                    RoundRow{"JustAboveHalf", 0.5000000000000001, 1},
                    RoundRow{"MinusJustAboveHalf", -0.5000000000000001, -1},
                    RoundRow{"Largest", 32767.49, 32767},
                    RoundRow{"LargestHalfRoundsBeyond", 32767.5, std::nullopt},
                    RoundRow{"SmallestHalfRoundsWithin", -32768.5, -32768},
                    RoundRow{"BelowSmallest", -32768.51, std::nullopt},
                    RoundRow{"Huge", 1e300, std::nullopt},
                    RoundRow{"Infinity", std::numeric_limits<double>::infinity(), std::nullopt},
                    RoundRow{"NaN", std::numeric_limits<double>::quiet_NaN(), std::nullopt}),
    RowName);

// The decline field: its number read, rounded to 16 bits.
struct DeclineRow {
    const char* name;
    const char* text;
    // nullopt here comes from RoundTo16, since the test requires ReadNumber itself to succeed on
    // the row's text.
    std::optional<std::int16_t> expected;
};

class DeclineTextTable : public testing::TestWithParam<DeclineRow> {};

TEST_P(DeclineTextTable, ReadsAsWholeYears) {
    const std::optional<double> read = ReadNumber(GetParam().text);
    // Stops the test before the dereference below, which is undefined on an empty optional.
    // "40000" gets past this point as 40000.0 and fails on the 16-bit range afterwards.
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(RoundTo16(*read), GetParam().expected);
}

// Empty text reads as 0.0 and so gives 0, not nullopt. The halves go to even through both steps:
// 12.5 gives 12 and 13.5 gives 14.
INSTANTIATE_TEST_SUITE_P(DeclineYears, DeclineTextTable,
                         testing::Values(DeclineRow{"Empty", "", 0}, DeclineRow{"Twenty", "20", 20},
                                         DeclineRow{"TwelveAndAHalf", "12.5", 12},
                                         DeclineRow{"ThirteenAndAHalf", "13.5", 14},
                                         DeclineRow{"MinusOne", "-1", -1},
                                         DeclineRow{"FiveHundredAndOne", "501", 501},
                                         DeclineRow{"FortyThousand", "40000", std::nullopt}),
                         RowName);

// ---- Whole-number form ----

TEST(WholeNumberForm, WritesDigitsAndMinusOnly) {
    EXPECT_EQ(WholeNumberForm(0), "0");
    EXPECT_EQ(WholeNumberForm(265), "265");
    EXPECT_EQ(WholeNumberForm(-31), "-31");
    // The smallest long long has no positive counterpart, so code that negated the number before
    // writing its digits would overflow here.
    EXPECT_EQ(WholeNumberForm(std::numeric_limits<long long>::min()), "-9223372036854775808");
}

// ---- Short real form ----

struct ShortRow {
    const char* name;
    float value;
    // Stands where the decimal point would. Text without a fraction, such as "300", does not show
    // it.
    char separator;
    const char* expected;
};

class ShortRealFormTable : public testing::TestWithParam<ShortRow> {};

TEST_P(ShortRealFormTable, WritesSevenSignificantDigits) {
    EXPECT_EQ(ShortRealForm(GetParam().value, GetParam().separator), GetParam().expected);
}

// Shared by the short real table and the signed single table further down.
constexpr float FloatInfinity = std::numeric_limits<float>::infinity();

// Up to seven integer digits or seven decimals are written plainly; beyond that the exponent form
// takes over, so 1e-7 is "0.0000001" and 1e-8 is "1E-08". Ties go away from zero, unlike in
// RoundTo16: 654322.25 is exact as a float and gives "654322.3", where rounding to even would give
// "654322.2". The float nearest 1e11 is 99999997952, whose seven-digit rounding carries through
// all the nines, so the exponent must be settled after rounding.
INSTANTIATE_TEST_SUITE_P(
    ShortReal, ShortRealFormTable,
    testing::Values(
        ShortRow{"Zero", 0.0f, '.', "0"}, ShortRow{"NegativeZero", -0.0f, '.', "0"},
        ShortRow{"Whole", 1257.0f, '.', "1257"}, ShortRow{"Quarter", 0.25f, '.', "0.25"},
        ShortRow{"MinusQuarter", -0.25f, '.', "-0.25"},
        ShortRow{"BinaryNearOneTenth", 0.1f, '.', "0.1"},
        ShortRow{"BinaryNear31_58", 31.58f, '.', "31.58"},
        ShortRow{"Tie654322_25AwayFromZero", 654322.25f, '.', "654322.3"},
        ShortRow{"TieMinus654322_25AwayFromZero", -654322.25f, '.', "-654322.3"},
        ShortRow{"Tie1234568_5AwayFromZero", 1234568.5f, '.', "1234569"},
        ShortRow{"Tie1234567_5AwayFromZero", 1234567.5f, '.', "1234568"},
        ShortRow{"SevenIntegerDigits", 9999999.0f, '.', "9999999"},
        ShortRow{"EightIntegerDigits1e7", 1e7f, '.', "1E+07"},
        ShortRow{"EightIntegerDigits12345678", 12345678.0f, '.', "1.234568E+07"},
        ShortRow{"Minus12345678", -12345678.0f, '.', "-1.234568E+07"},
        ShortRow{"CarryIntoExponent1e11", 1e11f, '.', "1E+11"},
        ShortRow{"LargestFloat", FLT_MAX, '.', "3.402823E+38"},
        ShortRow{"SmallestFloat", std::numeric_limits<float>::denorm_min(), '.', "1.401298E-45"},
        ShortRow{"SevenDecimals0_1234567", 0.1234567f, '.', "0.1234567"},
        ShortRow{"EightDecimals0_01234567", 0.01234567f, '.', "1.234567E-02"},
        ShortRow{"NineDecimals0_0029296875", 0.0029296875f, '.', "2.929688E-03"},
        ShortRow{"SixDecimals0_000005", 0.000005f, '.', "0.000005"},
        ShortRow{"SevenDecimals1eMinus7", 1e-7f, '.', "0.0000001"},
        ShortRow{"EightDecimals1eMinus8", 1e-8f, '.', "1E-08"},
        ShortRow{"CommaTie654322_25", 654322.25f, ',', "654322,3"},
        ShortRow{"CommaQuarter", 0.25f, ',', "0,25"},
        ShortRow{"CommaExponent12345678", 12345678.0f, ',', "1,234568E+07"},
        ShortRow{"CommaWhole", 300.0f, ',', "300"}, ShortRow{"Infinity", FloatInfinity, '.', "inf"},
        ShortRow{"MinusInfinity", -FloatInfinity, '.', "-inf"},
        ShortRow{"NaN", std::numeric_limits<float>::quiet_NaN(), '.', "nan"}),
    RowName);

// Over a spread of float bit patterns: at most 7 significant digits, read back to within half a
// unit of the seventh digit, and the signed form carrying the same digits.
TEST(ShortRealForm, ReadsBackWithinSevenDigitRounding) {
    // The step repeats the same 16 bits in both halves of the pattern, which gives 65536 patterns
    // from 0 to 0xFFFFFFFF across both signs and all exponents. The counter has 64 bits because a
    // 32-bit one would wrap after the last pattern and the loop would not end.
    for (std::uint64_t bits = 0; bits <= 0xFFFFFFFFu; bits += 0x10001) {
        const auto pattern = static_cast<std::uint32_t>(bits);
        float value = 0;
        // Copying the bytes gives the float with exactly these bits; reading the integer through a
        // float pointer would break the aliasing rules.
        std::memcpy(&value, &pattern, sizeof value);
        // Infinity and NaN have no digits to count, and ReadNumber reads their words as 0.0.
        if (!std::isfinite(value)) {
            continue;
        }
        const std::string text = ShortRealForm(value);
        // Without an exponent this is npos, which is larger than any index, so the loop below then
        // scans the whole text. With one, the exponent's digits stay out of the count.
        const std::string::size_type mantissaEnd = text.find('E');
        int significant = 0;
        bool leadingZeros = true;
        for (std::string::size_type i = 0; i < text.size() && i < mantissaEnd; ++i) {
            if (text[i] >= '1' && text[i] <= '9') {
                leadingZeros = false;
            }
            // Zeros count only once a nonzero digit has been seen: "0.000005" has one significant
            // digit, "1.401298E-45" has seven.
            if (text[i] >= '0' && text[i] <= '9' && !leadingZeros) {
                ++significant;
            }
        }
        EXPECT_LE(significant, 7) << text;

        // Reading back relies on the default separator being a point, because ReadNumber stops at
        // a comma.
        const std::optional<double> back = ReadNumber(text);
        ASSERT_TRUE(back.has_value()) << text;
        // Zero is checked apart because its logarithm is minus infinity, which would leave no
        // usable tolerance. Minus zero takes this branch too.
        if (value == 0) {
            EXPECT_EQ(*back, 0.0) << text;
        } else {
            const double exact = value;
            // The power of ten is the unit of the seventh digit. For 12345678 the logarithm's
            // floor is 7, the unit is 10 and the half unit 5; "1.234568E+07" reads back as
            // 12345680, which is 2 away. The last factor leaves room for rounding in this
            // calculation, since an exact tie lies right on the limit.
            const double halfUnit =
                0.5 * std::pow(10.0, std::floor(std::log10(std::fabs(exact))) - 6) * (1 + 1e-9);
            EXPECT_LE(std::fabs(*back - exact), halfUnit) << text << " for " << exact;
        }

        // The signed form: a blank in place of no sign, and no "0" before the point.
        const bool negative = text.front() == '-';
        // A view into text, so trimming it copies nothing and leaves text whole for the failure
        // messages.
        std::string_view unsignedText(text);
        if (negative) {
            unsignedText.remove_prefix(1);
        }
        // Removes the zero but leaves the point: "-0.25" becomes "-.25" and "0.25" becomes " .25".
        // A plain "0" has no point after it and keeps its digit.
        if (unsignedText.size() > 1 && unsignedText.substr(0, 2) == "0.") {
            unsignedText.remove_prefix(1);
        }
        std::string expected(1, negative ? '-' : ' ');
        expected.append(unsignedText);
        // The argument must stay a float. Passing the double made from it would ask for the
        // fifteen-digit form and show digits that the seven-digit text lacks.
        EXPECT_EQ(SignedNumberForm(value), expected);
    }
}

// ---- Signed number form ----

struct SignedSingleRow {
    const char* name;
    // The float type selects the seven-digit form; the same number held as a double gets up to
    // fifteen digits.
    float value;
    const char* expected;
};

class SignedSingleTable : public testing::TestWithParam<SignedSingleRow> {};

TEST_P(SignedSingleTable, WritesSevenDigitsWithSignPlace) {
    EXPECT_EQ(SignedNumberForm(GetParam().value), GetParam().expected);
}

// The first place holds a minus or a blank, so minus zero gives " 0" and not "-0". Rounding and
// the change to exponent form follow the short real form, as 654322.25 and 1e7 show.
INSTANTIATE_TEST_SUITE_P(
    SignedSingle, SignedSingleTable,
    testing::Values(
        SignedSingleRow{"Half", 0.5f, " .5"}, SignedSingleRow{"MinusHalf", -0.5f, "-.5"},
        SignedSingleRow{"Twelve", 12.0f, " 12"}, SignedSingleRow{"FiveHundred", 500.0f, " 500"},
        SignedSingleRow{"Zero", 0.0f, " 0"}, SignedSingleRow{"NegativeZero", -0.0f, " 0"},
        SignedSingleRow{"BinaryNearOneTenth", 0.1f, " .1"},
        SignedSingleRow{"Tie654322_25", 654322.25f, " 654322.3"},
        SignedSingleRow{"EightIntegerDigits1e7", 1e7f, " 1E+07"},
        SignedSingleRow{"Minus12345678", -12345678.0f, "-1.234568E+07"},
        SignedSingleRow{"NineDecimals0_0029296875", 0.0029296875f, " 2.929688E-03"},
        SignedSingleRow{"MinusSixDecimals0_000005", -0.000005f, "-.000005"},
        SignedSingleRow{"Infinity", FloatInfinity, " inf"}),
    RowName);

struct SignedDoubleRow {
    const char* name;
    // A double, so that the call picks the fifteen-digit form.
    double value;
    const char* expected;
};

class SignedDoubleTable : public testing::TestWithParam<SignedDoubleRow> {};

TEST_P(SignedDoubleTable, WritesFifteenDigitsWithSignPlace) {
    EXPECT_EQ(SignedNumberForm(GetParam().value), GetParam().expected);
}

// Fifteen digits hide the error in 0.1 + 0.2, which gives " .3", but show that 0.1f widened to
// double is not 0.1. Plain writing reaches fifteen integer digits or fifteen decimals, so 1e15 and
// 1.5e-16 take an exponent. 0.9999999999999999 has sixteen nines and carries up to " 1". The tie
// at 123456789012344.5 goes away from zero to ...345, where rounding to even would stop at ...344.
INSTANTIATE_TEST_SUITE_P(
    SignedDouble, SignedDoubleTable,
    testing::Values(SignedDoubleRow{"Half", 0.5, " .5"}, SignedDoubleRow{"MinusHalf", -0.5, "-.5"},
                    SignedDoubleRow{"Decimal300_5", 300.5, " 300.5"},
                    SignedDoubleRow{"Zero", 0.0, " 0"}, SignedDoubleRow{"NegativeZero", -0.0, " 0"},
                    SignedDoubleRow{"BinaryNearOneTenth", 0.1, " .1"},
                    SignedDoubleRow{"SingleNearOneTenthShowsItsDigits", static_cast<double>(0.1f),
                                    " .100000001490116"},
                    SignedDoubleRow{"SumNear0_3", 0.1 + 0.2, " .3"},
                    SignedDoubleRow{"Decimal300_123456789", 300.123456789, " 300.123456789"},
                    SignedDoubleRow{"OneThird", 1.0 / 3, " .333333333333333"},
                    SignedDoubleRow{"TwoThirds", 2.0 / 3, " .666666666666667"},
                    SignedDoubleRow{"Tie123456789012344_5AwayFromZero", 123456789012344.5,
                                    " 123456789012345"},
                    SignedDoubleRow{"TieMinus123456789012344_5AwayFromZero", -123456789012344.5,
                                    "-123456789012345"},
                    SignedDoubleRow{"FifteenIntegerDigits", 999999999999999.0, " 999999999999999"},
                    SignedDoubleRow{"SixteenIntegerDigits", 1e15, " 1E+15"},
                    SignedDoubleRow{"CarryToOne", 0.9999999999999999, " 1"},
                    SignedDoubleRow{"FifteenDecimals", 1e-15, " .000000000000001"},
                    SignedDoubleRow{"SixteenDecimals", 1.5e-16, " 1.5E-16"},
                    SignedDoubleRow{"ThreeExponentDigits", -2.5e300, "-2.5E+300"},
                    SignedDoubleRow{"LargestDouble", DBL_MAX, " 1.79769313486232E+308"},
                    SignedDoubleRow{"SmallestDouble", std::numeric_limits<double>::denorm_min(),
                                    " 4.94065645841247E-324"}),
    RowName);

TEST(SignedNumberForm, WholeNumbersKeepAllDigits) {
    // Integer arguments must not pass through the floating forms: 12345678 as a float would come
    // out as " 1.234568E+07". The braces fix the argument type to 16 bits, which a bare 500 would
    // not do.
    EXPECT_EQ(SignedNumberForm(std::int16_t{500}), " 500");
    EXPECT_EQ(SignedNumberForm(std::int16_t{0}), " 0");
    EXPECT_EQ(SignedNumberForm(-7), "-7");
    EXPECT_EQ(SignedNumberForm(12345678L), " 12345678");
    // This value is above the largest signed long long, so it needs an unsigned path; converting
    // it to signed would turn it into -1.
    EXPECT_EQ(SignedNumberForm(std::numeric_limits<unsigned long long>::max()),
              " 18446744073709551615");
}

} // namespace
