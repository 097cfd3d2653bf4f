// SPDX-License-Identifier: GPL-3.0-or-later
#include "calc/AgeCalculation.h"
#include "calc/NumberText.h"

#include "tests/support/ResultCheck.h"
#include "tests/support/TestRows.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <limits>
#include <optional>
#include <ostream>
#include <string>

namespace {

using calc::CalculateCoreFigures;
using calc::CalculateOuterFigures;
using calc::CalculatePlantingYear;
using calc::CalculateTotalAge;
using calc::ConvertGirth;
using calc::CoreFigures;
using calc::Refusal;
using calc::ShortRealForm;

using testsupport::PrintTo;
using Unit = calc::Unit;
using testsupport::RowName;

// Turns a refusal into text, both for failure messages and for the comparisons in the refusal
// tests. The switch has no default, so a compiler that warns about unhandled enumerators can point
// out a Refusal added later.
const char* RefusalName(Refusal why) {
    switch (why) {
    case Refusal::NoCoreSlash:
        return "NoCoreSlash";
    case Refusal::ZeroIncrement:
        return "ZeroIncrement";
    case Refusal::OutOfRange:
        return "OutOfRange";
    }
    // Reached only by a value that none of the cases names. Two such values would both read "?"
    // and compare as equal, so a new Refusal needs its own case before a table uses it.
    return "?";
}

// ---- Core figures ----

struct CoreRow {
    // Test names in a suite must be unique and may hold only letters, digits and underscores, so
    // the cell 80/2.5 is spelled 80_2_5 here.
    const char* name;
    // Core age in years, a slash, then the ring width in millimetres. The expected width below is
    // in centimetres: 2.5 in the cell becomes 0.25.
    const char* cell;
    std::int16_t coreAge;
    const char* ringWidth; // short real form, as shown
    // The area of the core's circle as a whole number. For 80/2.5 the radius is 80 x 0.25 = 20 cm
    // and the area 1256.6, stored as 1257.
    std::int16_t coreArea;
    // The rounded core area less the area one ring further in, to two decimals. For 80/2.5 the
    // inner radius is 19.75 and its area 1225.42, so 1257 - 1225.42 gives 31.58. Subtracting from
    // the unrounded 1256.64 would give 31.22, so the order of rounding shows in the result.
    const char* annualIncrement;
};

// Holds no state; it exists so that this table's rows are bound to the tests of this type and to
// no others. The other table fixtures work the same way.
class CoreFiguresTable : public testing::TestWithParam<CoreRow> {};

// Runs once for each row. Real figures are compared as the short text that is shown, the 16-bit
// ones as numbers.
TEST_P(CoreFiguresTable, FollowsTheStoredTypes) {
    const CoreRow& row = GetParam();
    const auto core = CalculateCoreFigures(row.cell);
    // Must be an ASSERT: the figures below may be read only from an accepted result, and the
    // failure message asks for the reason only when there is one.
    ASSERT_TRUE(core.Ok()) << RefusalName(core.Why());
    EXPECT_EQ(core->CoreAgeYears, row.coreAge);
    EXPECT_EQ(ShortRealForm(core->RingWidthCm), row.ringWidth);
    EXPECT_EQ(core->CoreAreaSqCm, row.coreArea);
    EXPECT_EQ(ShortRealForm(core->AnnualIncrement), row.annualIncrement);
}

// The later figures are worked out from the stored core age, not from the one typed. 81.5 is
// stored as 82, so the radius is 20.5 and the area 1320; 80.5 is stored as 80 and gives the same
// figures as 80. An empty part counts as 0, and a second slash or a comma ends the width, so
// 80/2,5 is read as 80/2.
INSTANTIATE_TEST_SUITE_P(
    CoreCells, CoreFiguresTable,
    testing::Values(
        CoreRow{"Cell80_2_5", "80/2.5", 80, "0.25", 1257, "31.58"},
        CoreRow{"Cell100_1_8", "100/1.8", 100, "0.18", 1018, "20.38"},
        CoreRow{"BlanksAround80_2_5", " 80 / 2.5 ", 80, "0.25", 1257, "31.58"},
        CoreRow{"Exponents8e1_25dMinus1", "8e1/25d-1", 80, "0.25", 1257, "31.58"},
        CoreRow{"SecondSlashEndsWidth80_2_5_3", "80/2.5/3", 80, "0.25", 1257, "31.58"},
        // Halves to even when the core age is stored.
        CoreRow{"HalfAge80_5_2_5", "80.5/2.5", 80, "0.25", 1257, "31.58"},
        CoreRow{"HalfAge81_5_2_5", "81.5/2.5", 82, "0.25", 1320, "31.75"},
        CoreRow{"CommaEndsWidth80_2c5", "80/2,5", 80, "0.2", 804, "19.73"},
        // The millimetres are divided in double and only then stored as float; dividing the
        // float would give 18.29.
        CoreRow{"WidthDividedInDouble6_7_2", "6/7.2", 6, "0.72", 59, "18.28"},
        // The inner area is stored as float before it is subtracted; in double throughout
        // these would give 39.45 and 5.11.
        CoreRow{"InnerAreaStoredAsFloat10_8_09", "10/8.09", 10, "0.809", 206, "39.46"},
        CoreRow{"InnerAreaStoredAsFloat12_2_61", "12/2.61", 12, "0.261", 31, "5.1"},
        // e x 100 is a float product; in double it would give 86.74.
        CoreRow{"ScaledInSingle39_5_98", "39/5.98", 39, "0.598", 1709, "86.75"},
        // e x 100 is exactly 2010.5 as a float, and halves go upward (to even would be 20.10).
        CoreRow{"HalfCentUpward4_9_57", "4/9.57", 4, "0.957", 46, "20.11"},
        CoreRow{"EmptyParts", "/", 0, "0", 0, "0"},
        CoreRow{"CoreTooSmallForAnyIncrement1_1", "1/1", 1, "0.1", 0, "0"},
        CoreRow{"ZeroWidth80_0", "80/0", 80, "0", 0, "0"}),
    RowName);

struct CoreRefusalRow {
    const char* name;
    std::string cell;
    // The exact reason, so a cell refused for something else still fails the test.
    Refusal expected;
};

class CoreRefusalTable : public testing::TestWithParam<CoreRefusalRow> {};

TEST_P(CoreRefusalTable, Refuses) {
    const auto core = CalculateCoreFigures(GetParam().cell);
    // The streamed message is evaluated only if the assertion fails, which is when the cell was
    // accepted and has a core age to print.
    ASSERT_FALSE(core.Ok()) << "core age " << core->CoreAgeYears;
    // One side is made a std::string so that the characters are compared; with two const char*
    // operands EXPECT_EQ would compare addresses.
    EXPECT_EQ(RefusalName(core.Why()), std::string(RefusalName(GetParam().expected)));
}

// The out-of-range rows overflow at successive steps. 32767.5 rounds to 32768, one too many for 16
// bits. 30000/1e38 has a width of 1e37 that fits a float, but a radius of 3e41 that does not.
// 500/2.5 has a radius of 125 and an area of about 49087, beyond 32767. 0/1.8e19 gets as far as an
// inner area of about 1e37 and fails only when that is multiplied by 100.
INSTANTIATE_TEST_SUITE_P(
    CoreCells, CoreRefusalTable,
    testing::Values(
        CoreRefusalRow{"NoSlash80", "80", Refusal::NoCoreSlash},
        CoreRefusalRow{"Empty", "", Refusal::NoCoreSlash},
        CoreRefusalRow{"Backslash80_2_5", "80\\2.5", Refusal::NoCoreSlash},
        CoreRefusalRow{"AgeBeyond16Bits32768", "32768/2.5", Refusal::OutOfRange},
        CoreRefusalRow{"AgeRoundsBeyond16Bits32767_5", "32767.5/0", Refusal::OutOfRange},
        CoreRefusalRow{"AgeBelow16BitsMinus32769", "-32769/2.5", Refusal::OutOfRange},
        CoreRefusalRow{"AgeBeyondDouble", "1e309/2.5", Refusal::OutOfRange},
        CoreRefusalRow{"WidthBeyondDouble", "80/1e309", Refusal::OutOfRange},
        CoreRefusalRow{"WidthBeyondSingle", "80/1e40", Refusal::OutOfRange},
        CoreRefusalRow{"CoreRadiusBeyondSingle", "30000/1e38", Refusal::OutOfRange},
        CoreRefusalRow{"CoreAreaBeyond16Bits500_2_5", "500/2.5", Refusal::OutOfRange},
        CoreRefusalRow{"InnerAreaBeyondSingle0_1e30", "0/1e30", Refusal::OutOfRange},
        CoreRefusalRow{"ScaledIncrementBeyondSingle0_1_8e19", "0/1.8e19", Refusal::OutOfRange}),
    RowName);

// ---- Girth ----

struct GirthRow {
    const char* name;
    const char* text;
    Unit unit;
    // Compared with EXPECT_EQ and no tolerance, so the conversion must arrive at this very float;
    // a change in the order or precision of the arithmetic can break a row.
    float girthCm;
    // The text rewritten in the unit it was typed in, not in centimetres: 0.5 metres gives 50 cm
    // but shows as ".5".
    const char* displayText;
};

class ConvertGirthTable : public testing::TestWithParam<GirthRow> {};

// Checks both halves of one result: the girth that the later calculations use and the text that
// replaces what was typed.
TEST_P(ConvertGirthTable, ConvertsAndNormalises) {
    const GirthRow& row = GetParam();
    const auto girth = ConvertGirth(row.text, row.unit);
    ASSERT_TRUE(girth.Ok()) << RefusalName(girth.Why());
    EXPECT_EQ(girth->GirthCm, row.girthCm);
    EXPECT_EQ(girth->DisplayText, row.displayText);
}

// In feet the first point separates feet from inches and is not a decimal point: 10.6 is 10 x 12 +
// 6 = 126 inches, or 320.04 cm, and 10.06 means the same. A second point belongs to the inches, so
// 10.6.5 is 126.5 inches. A minus sign applies to the feet alone: -1.6 is -12 + 6 = -6 inches, or
// -15.24 cm. No size limit applies at this step, so 19.99, 3000.01 and negative girths convert.
// Letters read as 0.
INSTANTIATE_TEST_SUITE_P(
    Girths, ConvertGirthTable,
    testing::Values(GirthRow{"Cm300", "300", Unit::Centimetres, 300.0f, "300"},
                    GirthRow{"Cm300_50", "300.50", Unit::Centimetres, 300.5f, "300.5"},
                    GirthRow{"CmBlanksInside", " 3 0 0 ", Unit::Centimetres, 300.0f, "300"},
                    GirthRow{"CmLetters", "abc", Unit::Centimetres, 0.0f, "0"},
                    GirthRow{"CmComma4c2", "4,2", Unit::Centimetres, 4.0f, "4"},
                    GirthRow{"CmMinusHalf", "-0.5", Unit::Centimetres, -0.5f, "-.5"},
                    GirthRow{"Cm19_99", "19.99", Unit::Centimetres, 19.99f, "19.99"},
                    GirthRow{"Cm3000_01", "3000.01", Unit::Centimetres, 3000.01f, "3000.01"},
                    GirthRow{"Cm51_83624", "51.83624", Unit::Centimetres, 51.83624f, "51.83624"},
                    // The text shows the number read, to 15 digits, not the single-precision girth.
                    GirthRow{"CmManyDigits", "300.123456789012345", Unit::Centimetres,
                             300.123456789012345f, "300.123456789012"},
                    GirthRow{"CmBelowSingleRange1eMinus50", "1e-50", Unit::Centimetres, 0.0f,
                             "1E-50"},
                    GirthRow{"Meters0_5", "0.5", Unit::Metres, 50.0f, ".5"},
                    GirthRow{"Meters30_01", "30.01", Unit::Metres, 3001.0f, "30.01"},
                    GirthRow{"MM200", "200", Unit::Millimetres, 20.0f, "200"},
                    GirthRow{"In10", "10", Unit::Inches, 25.4f, "10"},
                    GirthRow{"Feet10_6", "10.6", Unit::Feet, 320.04f, "10.6"},
                    GirthRow{"Feet10", "10", Unit::Feet, 304.8f, "10.0"},
                    GirthRow{"Feet10_06", "10.06", Unit::Feet, 320.04f, "10.6"},
                    GirthRow{"Feet0_8", "0.8", Unit::Feet, 20.32f, "0.8"},
                    GirthRow{"FeetPointOnly", ".6", Unit::Feet, 15.24f, "0.6"},
                    GirthRow{"FeetInchesWithPoint10_6_5", "10.6.5", Unit::Feet, 321.31f, "10.6.5"},
                    GirthRow{"FeetMinus1_6", "-1.6", Unit::Feet, -15.24f, "-1.6"},
                    GirthRow{"FeetLetters", "abc", Unit::Feet, 0.0f, "0.0"}),
    RowName);

struct GirthRefusalRow {
    const char* name;
    const char* text;
    Unit unit;
    Refusal expected;
};

// Kept apart from the accepted girths because a refused result has neither a girth nor a text to
// compare.
class GirthRefusalTable : public testing::TestWithParam<GirthRefusalRow> {};

TEST_P(GirthRefusalTable, Refuses) {
    const auto girth = ConvertGirth(GetParam().text, GetParam().unit);
    ASSERT_FALSE(girth.Ok()) << girth->DisplayText;
    EXPECT_EQ(RefusalName(girth.Why()), std::string(RefusalName(GetParam().expected)));
}

INSTANTIATE_TEST_SUITE_P(
    Girths, GirthRefusalTable,
    testing::Values(
        GirthRefusalRow{"CmBeyondDouble", "1e309", Unit::Centimetres, Refusal::OutOfRange},
        GirthRefusalRow{"CmBeyondSingle", "1e39", Unit::Centimetres, Refusal::OutOfRange},
        GirthRefusalRow{"MMBeyondSingleBeforeDividing", "1e39", Unit::Millimetres,
                        Refusal::OutOfRange},
        GirthRefusalRow{"MetersProductBeyondSingle", "1e37", Unit::Metres, Refusal::OutOfRange},
        GirthRefusalRow{"InProductBeyondSingle", "1.5e38", Unit::Inches, Refusal::OutOfRange},
        GirthRefusalRow{"FeetBeyondSingle", "1e39.0", Unit::Feet, Refusal::OutOfRange},
        GirthRefusalRow{"FeetInchesBeyondDouble", "10.1e309", Unit::Feet, Refusal::OutOfRange},
        GirthRefusalRow{"FeetTimesTwelveBeyondSingle", "3e37", Unit::Feet, Refusal::OutOfRange},
        GirthRefusalRow{"FeetSumBeyondSingle", "25e36.1e38", Unit::Feet, Refusal::OutOfRange},
        GirthRefusalRow{"FeetCentimetresBeyondSingle", "16e36.0", Unit::Feet, Refusal::OutOfRange}),
    RowName);

// ---- A whole estimate: core cell, girth, outer figures, age ----

struct EstimateRow {
    const char* name;
    const char* cell;
    const char* girthText;
    Unit unit;
    // Goes only into the total age; the rows Cm300 and Cm300Decline20 differ in nothing but 265
    // and 285.
    std::int16_t declineYears;
    // Rounded to a whole number before the radius is taken: 300 cm / pi is 95.49, stored as 95,
    // hence a radius of 47.5 and not 47.75.
    std::int16_t diameter;
    const char* radius; // short real forms, as shown
    const char* totalArea;
    const char* basalMinusCore;
    // Negative when the stem is smaller than the core. That is accepted, and it lowers the total
    // age below the core age.
    std::int16_t outerAge;
    std::int16_t totalAge;
};

class WholeEstimateTable : public testing::TestWithParam<EstimateRow> {};

// Chains the calculations, each fed with the stored result of the one before, so rounding carries
// through. For Cm300 the area 7088.213 less the core's 1257 is 5831.213; divided by the increment
// 31.58 that is 184.65, so 185 outer years, and with 80 core years the total is 265.
TEST_P(WholeEstimateTable, MatchesToTheLastDigit) {
    const EstimateRow& row = GetParam();
    const auto core = CalculateCoreFigures(row.cell);
    ASSERT_TRUE(core.Ok()) << RefusalName(core.Why());
    const auto girth = ConvertGirth(row.girthText, row.unit);
    ASSERT_TRUE(girth.Ok()) << RefusalName(girth.Why());
    const auto outer = CalculateOuterFigures(girth->GirthCm, *core);
    ASSERT_TRUE(outer.Ok()) << RefusalName(outer.Why());
    EXPECT_EQ(outer->DiameterCm, row.diameter);
    EXPECT_EQ(ShortRealForm(outer->RadiusCm), row.radius);
    EXPECT_EQ(ShortRealForm(outer->TotalAreaSqCm), row.totalArea);
    EXPECT_EQ(ShortRealForm(outer->BasalMinusCoreSqCm), row.basalMinusCore);
    EXPECT_EQ(outer->OuterAgeYears, row.outerAge);
    const auto age = CalculateTotalAge(outer->OuterAgeYears, core->CoreAgeYears, row.declineYears);
    ASSERT_TRUE(age.Ok());
    EXPECT_EQ(*age, row.totalAge);
}

INSTANTIATE_TEST_SUITE_P(
    Estimates, WholeEstimateTable,
    testing::Values(EstimateRow{"Cm300", "80/2.5", "300", Unit::Centimetres, 0, 95, "47.5",
                                "7088.213", "5831.213", 185, 265},
                    EstimateRow{"Cm300Decline20", "80/2.5", "300", Unit::Centimetres, 20, 95,
                                "47.5", "7088.213", "5831.213", 185, 285},
                    EstimateRow{"Feet10_6", "80/2.5", "10.6", Unit::Feet, 0, 102, "51", "8171.276",
                                "6914.276", 219, 299},
                    EstimateRow{"Cm60SmallerThanCore", "80/2.5", "60", Unit::Centimetres, 0, 19,
                                "9.5", "283.5285", "-973.4715", -31, 49},
                    EstimateRow{"Cm300Cell100_1_8", "100/1.8", "300", Unit::Centimetres, 0, 95,
                                "47.5", "7088.213", "6070.213", 298, 398},
                    // The single-precision quotient is exactly 16.5 and goes to even; in double it
                    // is just above 16.5 and would give 17.
                    EstimateRow{"Cm51_83624", "80/2.5", "51.83624", Unit::Centimetres, 0, 16, "8",
                                "201.0618", "-1055.938", -33, 47},
                    // Here the single quotient is exactly 119.5 and goes up to even; in double it
                    // is just below and would give 119.
                    EstimateRow{"Cm375_42", "80/2.5", "375.42", Unit::Centimetres, 0, 120, "60",
                                "11309.72", "10052.72", 318, 398},
                    EstimateRow{"Meters0_5", "80/2.5", "0.5", Unit::Metres, 0, 16, "8", "201.0618",
                                "-1055.938", -33, 47},
                    EstimateRow{"CmLetters", "80/2.5", "abc", Unit::Centimetres, 0, 0, "0", "0",
                                "-1257", -40, 40}),
    RowName);

struct OuterRefusalRow {
    const char* name;
    float girthCm;
    // Given directly and not calculated from a cell, so that a row can hold an increment such as
    // NaN or -0.
    CoreFigures core;
    Refusal expected;
};

class OuterRefusalTable : public testing::TestWithParam<OuterRefusalRow> {};

TEST_P(OuterRefusalTable, Refuses) {
    const auto outer = CalculateOuterFigures(GetParam().girthCm, GetParam().core);
    ASSERT_FALSE(outer.Ok()) << "outer age " << outer->OuterAgeYears;
    EXPECT_EQ(RefusalName(outer.Why()), std::string(RefusalName(GetParam().expected)));
}

// The figures that the cell 80/2.5 gives, in the order core age, ring width, core area, annual
// increment. Rows that use it are refused because of their girth alone.
constexpr CoreFigures Core80 = {80, 0.25f, 1257, 31.58f};
constexpr float Infinity = std::numeric_limits<float>::infinity();
// Comparisons with NaN are false, so a check that only asks whether a value is below the minimum
// or above the maximum would let it through.
constexpr float NaN = std::numeric_limits<float>::quiet_NaN();

// Negative zero equals zero and so counts as ZeroIncrement, while NaN does not and ends as
// OutOfRange. A girth of 1e6 gives a diameter of about 318310, beyond 16 bits. With a girth of
// 3000 the diameter is 955 and the area about 716300: divided by 0.01 that is too large for a
// 16-bit age, and divided by 1e-38 it no longer fits a float.
INSTANTIATE_TEST_SUITE_P(
    OuterFigures, OuterRefusalTable,
    testing::Values(
        OuterRefusalRow{
            "ZeroIncrementFromCell1_1", 300.0f, {1, 0.1f, 0, 0.0f}, Refusal::ZeroIncrement},
        OuterRefusalRow{
            "NegativeZeroIncrement", 300.0f, {80, 0.25f, 1257, -0.0f}, Refusal::ZeroIncrement},
        OuterRefusalRow{"NaNIncrement", 300.0f, {80, 0.25f, 1257, NaN}, Refusal::OutOfRange},
        OuterRefusalRow{"DiameterBeyond16Bits", 1e6f, Core80, Refusal::OutOfRange},
        OuterRefusalRow{"DiameterBelow16Bits", -1e6f, Core80, Refusal::OutOfRange},
        OuterRefusalRow{"InfiniteGirth", Infinity, Core80, Refusal::OutOfRange},
        OuterRefusalRow{"NaNGirth", NaN, Core80, Refusal::OutOfRange},
        OuterRefusalRow{"OuterAgeBeyond16Bits", 3000.0f, {1, 0.1f, 0, 0.01f}, Refusal::OutOfRange},
        OuterRefusalRow{
            "OuterAgeBeyondSingle", 3000.0f, {1, 0.1f, 0, 1e-38f}, Refusal::OutOfRange}),
    RowName);

// The cells whose increment is 0 pass the category step; the girth step then refuses.
TEST(WholeEstimate, CoreWithoutIncrementIsRefusedAtTheGirth) {
    // Three ways to an increment of 0. 1/1 has a core area of 0.03, stored as 0, and an inner
    // radius of 0; 80/0 has no ring width; "/" has neither age nor width. An ASSERT that fails
    // leaves the whole test, so the cells after it are not tried.
    for (const char* cell : {"1/1", "80/0", "/"}) {
        const auto core = CalculateCoreFigures(cell);
        ASSERT_TRUE(core.Ok()) << cell;
        const auto outer = CalculateOuterFigures(300.0f, *core);
        ASSERT_FALSE(outer.Ok()) << cell;
        EXPECT_EQ(RefusalName(outer.Why()), std::string("ZeroIncrement")) << cell;
    }
}

// ---- Age and planting year ----

struct TotalAgeRow {
    const char* name;
    std::int16_t outerAge;
    std::int16_t coreAge;
    std::int16_t declineYears;
    // Empty where the sum must be refused. The row states no reason, unlike the refusal tables
    // above.
    std::optional<std::int16_t> expected;
};

class TotalAgeTable : public testing::TestWithParam<TotalAgeRow> {};

// Each part fits 16 bits by its type, but the sum need not, so the range has to be checked on the
// wider sum before it is stored.
TEST_P(TotalAgeTable, AddsWithin16Bits) {
    const TotalAgeRow& row = GetParam();
    const auto age = CalculateTotalAge(row.outerAge, row.coreAge, row.declineYears);
    EXPECT_TRUE(testsupport::IsExpected(age, row.expected));
}

// The limits are tested from both sides: 32000 + 267 + 500 is exactly 32767 and is accepted, one
// core year more is refused, and -32768 - 1 is refused at the lower end. A negative total within
// the range, such as -300 + 80 = -220, is a valid result.
INSTANTIATE_TEST_SUITE_P(
    Ages, TotalAgeTable,
    testing::Values(TotalAgeRow{"Outer185Core80", 185, 80, 0, 265},
                    TotalAgeRow{"Outer185Core80Decline20", 185, 80, 20, 285},
                    TotalAgeRow{"NegativeOuterMinus31Core80", -31, 80, 0, 49},
                    TotalAgeRow{"NegativeTotal", -300, 80, 0, -220},
                    TotalAgeRow{"Largest", 32000, 267, 500, 32767},
                    TotalAgeRow{"JustBeyond16Bits", 32000, 268, 500, std::nullopt},
                    TotalAgeRow{"AllLargest", 32767, 32767, 32767, std::nullopt},
                    TotalAgeRow{"BelowSmallest", -32768, -1, 0, std::nullopt}),
    RowName);

struct PlantingYearRow {
    const char* name;
    // A full int, unlike the 16-bit result, so a year far outside the 16-bit range can be passed
    // in and has to be refused, not cut down.
    int currentYear;
    std::int16_t totalAge;
    std::optional<std::int16_t> expected;
};

class PlantingYearTable : public testing::TestWithParam<PlantingYearRow> {};

// The year is the current year less the total age, so a negative age leads to a later year: 2024 +
// 49 is 2073.
TEST_P(PlantingYearTable, SubtractsWithin16Bits) {
    const PlantingYearRow& row = GetParam();
    const auto year = CalculatePlantingYear(row.currentYear, row.totalAge);
    EXPECT_TRUE(testsupport::IsExpected(year, row.expected));
}

// Years before zero are accepted down to -1 - 32767 = -32768. INT_MIN less 32767 does not even fit
// an int, where signed overflow is undefined, so that row needs a subtraction in a wider type or a
// check made beforehand.
INSTANTIATE_TEST_SUITE_P(
    Years, PlantingYearTable,
    testing::Values(PlantingYearRow{"Year2024Age285", 2024, 285, 1739},
                    PlantingYearRow{"Year2024NegativeAge", 2024, -49, 2073},
                    PlantingYearRow{"BeforeYearZero", 2024, 3000, -976},
                    PlantingYearRow{"Smallest", -1, 32767, -32768},
                    PlantingYearRow{"BelowSmallest", -2, 32767, std::nullopt},
                    PlantingYearRow{"BeyondLargest", 32767, -1, std::nullopt},
                    PlantingYearRow{"LargestIntYear", INT_MAX, 0, std::nullopt},
                    PlantingYearRow{"SmallestIntYear", INT_MIN, 32767, std::nullopt}),
    RowName);

} // namespace
