// SPDX-License-Identifier: GPL-3.0-or-later
// The range beside an age: the same girth and decline with the neighbouring categories of the
// tree type that have figures, and the cautions of an estimate.

#include "calc/Estimate.h"

#include "tests/support/TestRows.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace {

using calc::Unit;
using testsupport::PrintTo;
using testsupport::RowName;

constexpr int Year = 2026;

struct RangeRow {
    const char* name;
    std::vector<std::string> cells; // the tree type's cells, category 1 first
    std::int16_t category;
    const char* girth;
    const char* decline;
    std::optional<std::int16_t> low; // none: no range
    std::optional<std::int16_t> high;
};

class Range : public testing::TestWithParam<RangeRow> {};

// Ages of the worked examples: '80/2.5' at 300 cm is 265 years, '100/1.8' 398; at 60 cm, 49 and
// 64 (the outer ages -31 and -36).
TEST_P(Range, SpansTheAgeAndItsNeighboursAges) {
    const RangeRow& row = GetParam();
    const std::string* own = &row.cells[static_cast<std::size_t>(row.category - 1)];
    const calc::CoreEntry core = calc::ReadCoreCell(own, "0/0");
    ASSERT_TRUE(core.figures);
    const calc::GirthEntry girth =
        calc::ReadGirthEntry(row.girth, Unit::Centimetres, *core.figures, '.');
    ASSERT_EQ(girth.refusal, calc::EntryRefusal::None);
    const calc::DeclineEntry age =
        calc::ReadDeclineEntry(row.decline, *core.figures, girth.outer, Year, '.');
    ASSERT_EQ(age.refusal, calc::EntryRefusal::None);

    const calc::NeighbourCores neighbours = calc::NeighboursOf(
        row.category, static_cast<std::int16_t>(row.cells.size()),
        [&](std::int16_t c) -> const std::string* {
            return c >= 1 && static_cast<std::size_t>(c) <= row.cells.size()
                       ? &row.cells[static_cast<std::size_t>(c - 1)]
                       : nullptr;
        },
        "0/0");
    const calc::AgeRange range = calc::RangeOfAge(girth.outer, age, neighbours, Year);
    EXPECT_EQ(range.ageLow, row.low);
    EXPECT_EQ(range.ageHigh, row.high);
    if (row.low) {
        EXPECT_LE(*range.ageLow, age.age);
        EXPECT_GE(*range.ageHigh, age.age);
        EXPECT_EQ(range.plantedLow, Year - *row.high);
        EXPECT_EQ(range.plantedHigh, Year - *row.low);
    } else {
        EXPECT_TRUE(range.Empty());
        EXPECT_FALSE(range.plantedLow);
        EXPECT_FALSE(range.plantedHigh);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Entries, Range,
    testing::Values(
        RangeRow{"WorseNeighbourOnly", {"80/2.5", "100/1.8"}, 1, "300", "0", 265, 398},
        RangeRow{"BetterNeighbourOnly", {"80/2.5", "100/1.8"}, 2, "300", "0", 265, 398},
        RangeRow{"BothSides", {"100/1.8", "80/2.5", "100/1.8"}, 2, "300", "0", 265, 398},
        RangeRow{"DeclineAsEntered", {"80/2.5", "100/1.8"}, 1, "300", "20", 285, 418},
        RangeRow{"NoDataPassedOver", {"80/2.5", "0/0", "0/0", "100/1.8"}, 1, "300", "0", 265, 398},
        RangeRow{"CellThatCannotBeCalculatedPassedOver",
                 {"80/2.5", "abc", "100/1.8"},
                 1,
                 "300",
                 "0",
                 265,
                 398},
        RangeRow{"SameCellBothSides", {"80/2.5", "80/2.5", "80/2.5"}, 2, "300", "0", 265, 265},
        RangeRow{"WithinTheCore", {"80/2.5", "100/1.8"}, 1, "60", "0", 49, 64},
        RangeRow{"NoNeighbourWithFigures", {"0/0", "80/2.5", "0/0"}, 2, "300", "0", {}, {}},
        RangeRow{"OnlyCategory", {"80/2.5"}, 1, "300", "0", {}, {}},
        // A core whose increment is nothing refuses the girth: that side gives no age.
        RangeRow{"NeighbourRefusesTheGirth", {"80/2.5", "1/0.1"}, 1, "300", "0", {}, {}},
        RangeRow{"OneSideRefusedTheOtherGives",
                 {"100/1.8", "80/2.5", "1/0.1"},
                 2,
                 "300",
                 "0",
                 265,
                 398}),
    RowName);

TEST(Range, NoneBesideARefusedAge) {
    calc::DeclineEntry refused;
    refused.refusal = calc::EntryRefusal::TooLarge;
    const std::string cell = "80/2.5";
    calc::NeighbourCores neighbours;
    neighbours.worse = calc::ReadCoreCell(&cell, "0/0").figures;
    EXPECT_TRUE(calc::RangeOfAge(calc::OuterFigures{95, 47.5f, 7088.213f, 5831.213f, 185}, refused,
                                 neighbours, Year)
                    .Empty());
}

TEST(Cautions, NameTheGirthWithinTheCoreAndTheCategoryOfTheWholeRun) {
    calc::OuterFigures outer;
    outer.OuterAgeYears = 0;
    EXPECT_EQ(calc::CautionsText(calc::CautionsOf(outer)), "");
    outer.OuterAgeYears = -31;
    calc::Cautions cautions = calc::CautionsOf(outer);
    EXPECT_EQ(calc::CautionsText(cautions), calc::WithinTheCoreCaution);
    cautions.categoryForAll = true;
    EXPECT_EQ(calc::CautionsText(cautions), std::string(calc::WithinTheCoreCaution) + "; " +
                                                std::string(calc::CategoryForAllCaution));
    cautions = {};
    cautions.genusLine = "tree type reached through a genus line: Quercus rubra -> Oak";
    EXPECT_EQ(calc::CautionsText(cautions), cautions.genusLine);
    cautions = {};
    cautions.girthEstimated = true;
    cautions.pollardOrSeveralStems = true;
    EXPECT_EQ(calc::CautionsText(cautions),
              std::string(calc::EstimatedGirthCaution) + "; " + std::string(calc::PollardCaution));
}

} // namespace
