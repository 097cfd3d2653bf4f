// SPDX-License-Identifier: GPL-3.0-or-later
// The shared decisions of an estimate, as the window's steps and the survey program use them:
// the reading of a core cell, a typed number, a girth and a decline, the words of each refusal
// and the text of every figure.

#include "calc/Estimate.h"

#include "tests/support/TestRows.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>

namespace {

using calc::EntryRefusal;
using calc::Unit;
using testsupport::PrintTo;
using testsupport::RowName;

// A core that a cell of the species table gives, as the steps take it.
calc::CoreFigures CoreOf(const char* text) {
    const std::string cell = text;
    const calc::CoreEntry entry = calc::ReadCoreCell(&cell, "0/0");
    EXPECT_TRUE(entry.figures) << text;
    return entry.figures.value_or(calc::CoreFigures{});
}

struct CoreCellRow {
    const char* name;
    const char* cell;
    const char* refusal; // empty when the cell gives a core
};

class CoreCell : public testing::TestWithParam<CoreCellRow> {};

TEST_P(CoreCell, IsReadOrRefusedInTheWindowsWords) {
    const CoreCellRow& row = GetParam();
    const std::string cell = row.cell;
    const calc::CoreEntry entry = calc::ReadCoreCell(&cell, "0/0");
    EXPECT_EQ(entry.refusal, row.refusal);
    EXPECT_EQ(entry.figures.has_value(), *row.refusal == '\0');
}

constexpr const char* NoData = "No data available for this Tree and Category type";
constexpr const char* Cannot = "Cannot calculate from the data for this Tree and Category type";

INSTANTIATE_TEST_SUITE_P(Cells, CoreCell,
                         testing::Values(CoreCellRow{"Cell80_2_5", "80/2.5", ""},
                                         CoreCellRow{"NoData0_0", "0/0", NoData},
                                         CoreCellRow{"NoDataWithBlank0_0", "0/0 ", Cannot},
                                         CoreCellRow{"ZeroAgeAndWidth00_0", "00/0", Cannot},
                                         CoreCellRow{"NoCoreAge_5", "/5", Cannot},
                                         CoreCellRow{"ZeroCoreAge0_5", "0/5", Cannot},
                                         CoreCellRow{"NegativeCoreAge", "-80/2.5", Cannot},
                                         CoreCellRow{"ZeroRingWidth80_0", "80/0", Cannot},
                                         CoreCellRow{"NoRingWidth80_", "80/", Cannot},
                                         CoreCellRow{"NegativeRingWidth", "80/-2.5", Cannot},
                                         CoreCellRow{"HalfYearRoundsToZero", "0.5/3", Cannot},
                                         CoreCellRow{"WithoutSlash", "80", Cannot}),
                         RowName);

TEST(CoreCell, MissingCellCannotBeCalculated) {
    EXPECT_EQ(calc::ReadCoreCell(nullptr, "0/0").refusal, Cannot);
}

struct TypedRow {
    const char* name;
    const char* text;
    char separator;
    const char* read;
};

class TypedNumber : public testing::TestWithParam<TypedRow> {};

TEST_P(TypedNumber, ReadsTheLocalesSeparatorAsThePoint) {
    EXPECT_EQ(calc::AsTypedNumber(GetParam().text, GetParam().separator), GetParam().read);
}

INSTANTIATE_TEST_SUITE_P(Texts, TypedNumber,
                         testing::Values(TypedRow{"Comma300c5", "300,5", ',', "300.5"},
                                         TypedRow{"CommaKeepsPoint300_5", "300.5", ',', "300.5"},
                                         TypedRow{"CommaFeet10c6", "10,6", ',', "10.6"},
                                         TypedRow{"PointLeavesComma300c5", "300,5", '.', "300,5"},
                                         TypedRow{"TwoCommas1c000c5", "1,000,5", ',', "1.000.5"}),
                         RowName);

// ---- The words of a refusal ----

struct RefusalWordsRow {
    const char* name;
    EntryRefusal refusal;
    const char* field;
    const char* declineLimit;
};

class RefusalWords : public testing::TestWithParam<RefusalWordsRow> {};

TEST_P(RefusalWords, AreTheWindowsOwn) {
    const RefusalWordsRow& row = GetParam();
    EXPECT_EQ(calc::FieldText(row.refusal), row.field);
    EXPECT_EQ(calc::DeclineLimitText(row.refusal), row.declineLimit);
}

INSTANTIATE_TEST_SUITE_P(Refusals, RefusalWords,
                         testing::Values(RefusalWordsRow{"None", EntryRefusal::None, "", ""},
                                         RefusalWordsRow{"TooSmall", EntryRefusal::TooSmall,
                                                         "Too small !", "Must be >=  0"},
                                         RefusalWordsRow{"TooLarge", EntryRefusal::TooLarge,
                                                         "Too large !", "Must be =<  500"}),
                         RowName);

// ---- The girth ----

struct OuterTexts {
    const char* diameter;
    const char* radius;
    const char* totalBasal;
    const char* basalMinusCore;
    const char* outerAge;
};

struct GirthEntryRow {
    const char* name;
    const char* cell;
    const char* text;
    Unit unit;
    char separator;
    EntryRefusal refusal;
    std::optional<float> girthCm;
    const char* shown;  // the normalised entry; empty for a refusal
    OuterTexts outer{}; // for an accepted entry
};

class GirthEntry : public testing::TestWithParam<GirthEntryRow> {};

TEST_P(GirthEntry, IsBoundedAndGivesTheOuterFigures) {
    const GirthEntryRow& row = GetParam();
    const calc::GirthEntry entry =
        calc::ReadGirthEntry(row.text, row.unit, CoreOf(row.cell), row.separator);
    EXPECT_EQ(calc::FieldText(entry.refusal), calc::FieldText(row.refusal));
    EXPECT_EQ(entry.girthCm, row.girthCm);
    EXPECT_EQ(entry.shown, row.shown);
    if (row.refusal != EntryRefusal::None)
        return;
    const calc::OuterCaptions captions = calc::CaptionsOf(entry.outer, row.separator);
    EXPECT_EQ(captions.StemDiameter, row.outer.diameter);
    EXPECT_EQ(captions.StemRadius, row.outer.radius);
    EXPECT_EQ(captions.TotalBasal, row.outer.totalBasal);
    EXPECT_EQ(captions.BasalMinusCore, row.outer.basalMinusCore);
    EXPECT_EQ(captions.OuterAge, row.outer.outerAge);
}

constexpr const char* Oak = "80/2.5";
// Core age 32000, area 9, increment 0.45: a large stem's outer age passes 16 bits.
constexpr const char* OldCore = "32000/0.00051562";
// Core area 28, increment -0.27: a large stem's outer age passes 16 bits below zero.
constexpr const char* ShrinkingCore = "30000/0.001";
// Core area 0, increment 0: no outer age can be computed.
constexpr const char* FlatCore = "1/1";

constexpr EntryRefusal Small = EntryRefusal::TooSmall;
constexpr EntryRefusal Large = EntryRefusal::TooLarge;
constexpr EntryRefusal None = EntryRefusal::None;

INSTANTIATE_TEST_SUITE_P(
    Girths, GirthEntry,
    testing::Values(
        GirthEntryRow{"Cm300",
                      Oak,
                      "300",
                      Unit::Centimetres,
                      '.',
                      None,
                      300.0f,
                      "300",
                      {"95", "47.5", "7088.213", "5831.213", "185"}},
        GirthEntryRow{"Feet10_6",
                      Oak,
                      "10.6",
                      Unit::Feet,
                      '.',
                      None,
                      320.04f,
                      "10.6",
                      {"102", "51", "8171.276", "6914.276", "219"}},
        GirthEntryRow{"Meters0_5",
                      Oak,
                      "0.5",
                      Unit::Metres,
                      '.',
                      None,
                      50.0f,
                      ".5",
                      {"16", "8", "201.0618", "-1055.938", "-33"}},
        GirthEntryRow{"StemSmallerThanCoreCm60",
                      Oak,
                      " 60",
                      Unit::Centimetres,
                      '.',
                      None,
                      60.0f,
                      "60",
                      {"19", "9.5", "283.5285", "-973.4715", "-31"}},
        // The locale's comma is read as the point and shown in the figures.
        GirthEntryRow{"CommaLocaleCm300c5",
                      Oak,
                      "300,5",
                      Unit::Centimetres,
                      ',',
                      None,
                      300.5f,
                      "300.5",
                      {"96", "48", "7238,224", "5981,224", "189"}},
        GirthEntryRow{"CommaLocaleCm300",
                      Oak,
                      "300",
                      Unit::Centimetres,
                      ',',
                      None,
                      300.0f,
                      "300",
                      {"95", "47,5", "7088,213", "5831,213", "185"}},
        GirthEntryRow{"JustBelowTheLeastCm19_99", Oak, "19.99", Unit::Centimetres, '.', Small,
                      19.99f, ""},
        GirthEntryRow{"TheLeastMM200",
                      Oak,
                      "200",
                      Unit::Millimetres,
                      '.',
                      None,
                      20.0f,
                      "200",
                      {"6", "3", "28.27431", "-1228.726", "-39"}},
        GirthEntryRow{"JustAboveTheMostMeters30_01", Oak, "30.01", Unit::Metres, '.', Large,
                      3001.0f, ""},
        GirthEntryRow{"LettersReadAsZero", Oak, "abc", Unit::Centimetres, '.', Small, 0.0f, ""},
        GirthEntryRow{"BeyondSingle", Oak, "1e39", Unit::Centimetres, '.', Large, std::nullopt, ""},
        GirthEntryRow{"NegativeBeyondSingle", Oak, "-1e39", Unit::Centimetres, '.', Small,
                      std::nullopt, ""},
        GirthEntryRow{"InchesBeyondDouble", Oak, "1e400", Unit::Inches, '.', Large, std::nullopt,
                      ""},
        GirthEntryRow{"NegativeFeetBeyondSingle", Oak, "-1e39.0", Unit::Feet, '.', Small,
                      std::nullopt, ""},
        GirthEntryRow{"FeetInchesBeyondSingle", Oak, "10.1e39", Unit::Feet, '.', Large,
                      std::nullopt, ""},
        // Within the bounds, but the outer age cannot be held: refused by its sign.
        GirthEntryRow{"OuterAgeBeyond16Bits", OldCore, "3000", Unit::Centimetres, '.', Large,
                      3000.0f, ""},
        GirthEntryRow{"NegativeOuterAgeBeyond16Bits", ShrinkingCore, "3000", Unit::Centimetres, '.',
                      Small, 3000.0f, ""},
        GirthEntryRow{"ZeroIncrement", FlatCore, "3000", Unit::Centimetres, '.', Large, 3000.0f,
                      ""}),
    RowName);

// ---- The decline ----

struct DeclineEntryRow {
    const char* name;
    const char* cell;
    const char* girth; // in centimetres
    const char* text;
    char separator;
    int currentYear;
    EntryRefusal refusal;
    std::optional<std::int16_t> declineYears;
    std::int16_t age; // for an accepted entry
    std::int16_t planted;
};

class DeclineEntry : public testing::TestWithParam<DeclineEntryRow> {};

TEST_P(DeclineEntry, IsBoundedAndGivesTheAgeAndPlantingYear) {
    const DeclineEntryRow& row = GetParam();
    const calc::CoreFigures core = CoreOf(row.cell);
    const calc::GirthEntry girth = calc::ReadGirthEntry(row.girth, Unit::Centimetres, core, '.');
    ASSERT_EQ(girth.refusal, None) << row.girth;
    const calc::DeclineEntry entry =
        calc::ReadDeclineEntry(row.text, core, girth.outer, row.currentYear, row.separator);
    EXPECT_EQ(calc::FieldText(entry.refusal), calc::FieldText(row.refusal));
    EXPECT_EQ(entry.declineYears, row.declineYears);
    if (row.refusal != None)
        return;
    EXPECT_EQ(entry.age, row.age);
    EXPECT_EQ(entry.planted, row.planted);
}

// Outer age 185 and core age 80 for Oak at 300 cm; outer age 427 and core age 32000 for the old
// core at 50 cm.
INSTANTIATE_TEST_SUITE_P(
    Declines, DeclineEntry,
    testing::Values(
        DeclineEntryRow{"Empty", Oak, "300", "", '.', 2026, None, 0, 265, 1761},
        DeclineEntryRow{"Twenty", Oak, "300", "20", '.', 2026, None, 20, 285, 1741},
        DeclineEntryRow{"HalfDownToEven", Oak, "300", "12.5", '.', 2026, None, 12, 277, 1749},
        DeclineEntryRow{"HalfUpToEven", Oak, "300", "13.5", '.', 2026, None, 14, 279, 1747},
        DeclineEntryRow{"TheMost", Oak, "300", "500", '.', 2026, None, 500, 765, 1261},
        DeclineEntryRow{"CommaLocale13c5", Oak, "300", "13,5", ',', 2026, None, 14, 279, 1747},
        DeclineEntryRow{"PointLocaleComma13c5", Oak, "300", "13,5", '.', 2026, None, 13, 278, 1748},
        DeclineEntryRow{"MinusOne", Oak, "300", "-1", '.', 2026, Small, -1, 0, 0},
        DeclineEntryRow{"CommaLocaleMinusHalf", Oak, "300", "-0,6", ',', 2026, Small, -1, 0, 0},
        DeclineEntryRow{"FiveHundredAndOne", Oak, "300", "501", '.', 2026, Large, 501, 0, 0},
        DeclineEntryRow{"Beyond16Bits", Oak, "300", "40000", '.', 2026, Large, std::nullopt, 0, 0},
        DeclineEntryRow{"NegativeBeyond16Bits", Oak, "300", "-40000", '.', 2026, Small,
                        std::nullopt, 0, 0},
        DeclineEntryRow{"BeyondDouble", Oak, "300", "1e400", '.', 2026, Large, std::nullopt, 0, 0},
        DeclineEntryRow{"AgeBeyond16Bits", OldCore, "50", "500", '.', 2026, Large, 500, 0, 0},
        DeclineEntryRow{"AgeJustWithin16Bits", OldCore, "50", "0", '.', 2026, None, 0, 32427,
                        -30401},
        DeclineEntryRow{"PlantingYearBeyond16Bits", Oak, "300", "0", '.', 40000, Large, 0, 0, 0}),
    RowName);

// ---- The core figures ----

TEST(CoreCaptions, ShowEachFigureInItsForm) {
    const calc::CoreCaptions oak = calc::CaptionsOf(CoreOf(Oak), '.');
    EXPECT_EQ(oak.CoreAge, "80");
    EXPECT_EQ(oak.CoreArea, "1257");
    EXPECT_EQ(oak.CoreRingWidth, "0.25");
    EXPECT_EQ(oak.AnnualGrowth, "31.58");
    const calc::CoreCaptions comma = calc::CaptionsOf(CoreOf(Oak), ',');
    EXPECT_EQ(comma.CoreRingWidth, "0,25");
    EXPECT_EQ(comma.AnnualGrowth, "31,58");
    const calc::CoreCaptions shrinking = calc::CaptionsOf(CoreOf(ShrinkingCore), '.');
    EXPECT_EQ(shrinking.CoreAge, "30000");
    EXPECT_EQ(shrinking.CoreArea, "28");
    EXPECT_EQ(shrinking.AnnualGrowth, "-0.27");
}

} // namespace
