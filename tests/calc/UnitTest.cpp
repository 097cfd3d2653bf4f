// SPDX-License-Identifier: GPL-3.0-or-later
#include "calc/Unit.h"

#include "tests/support/TestRows.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

using calc::Unit;
using testsupport::PrintTo;
using testsupport::RowName;

struct NameRow {
    const char* name;
    const char* text;
    std::optional<Unit> unit;
};

class UnitNamedTable : public testing::TestWithParam<NameRow> {};

// Only the name exactly as the list shows it names a unit: the survey program folds letter
// case and blanks itself before it looks a name up.
TEST_P(UnitNamedTable, TakesOnlyTheNameAsShown) {
    const NameRow& row = GetParam();
    EXPECT_EQ(calc::UnitNamed(row.text), row.unit);
    if (row.unit) {
        EXPECT_EQ(calc::NameOf(*row.unit), row.text);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Units, UnitNamedTable,
    testing::Values(NameRow{"Feet", "Feet", Unit::Feet}, NameRow{"In", "In", Unit::Inches},
                    NameRow{"Cm", "Cm", Unit::Centimetres}, NameRow{"MM", "MM", Unit::Millimetres},
                    NameRow{"Meters", "Meters", Unit::Metres},
                    NameRow{"LowercaseFeet", "feet", std::nullopt},
                    NameRow{"UppercaseCm", "CM", std::nullopt},
                    NameRow{"BlankAfterCm", "Cm ", std::nullopt},
                    NameRow{"Empty", "", std::nullopt}, NameRow{"Yards", "Yards", std::nullopt},
                    NameRow{"Metres", "Metres", std::nullopt}),
    RowName);

TEST(Units, AreListedInTheWindowsOrder) {
    std::string names;
    for (const calc::UnitRow& row : calc::Units)
        names += std::string(row.name) + ";";
    EXPECT_EQ(names, "Feet;In;Cm;MM;Meters;");
}

} // namespace
