// SPDX-License-Identifier: GPL-3.0-or-later
// The shared reading of a core cell and of a typed number, as the window's steps and the
// survey program use them.

#include "calc/Estimate.h"

#include "tests/support/TestRows.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using testsupport::PrintTo;
using testsupport::RowName;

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

} // namespace
