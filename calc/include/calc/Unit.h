// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The units a girth is measured in: one table of each unit's name, as the list shows it and a
// survey table writes it, and its factor to centimetres. The arithmetic, the window's entry and
// the survey program all take a unit from here, so a unit is never told apart by its name.

#include <array>
#include <optional>
#include <string_view>

namespace calc {

enum class Unit { Feet, Inches, Centimetres, Millimetres, Metres };

// A girth in the unit is converted as girth * Multiply / Divide centimetres, each step in
// single precision. Feet are read as feet.inches and converted as inches, so their factor is
// that of an inch (12 inches to the foot).
struct UnitRow {
    Unit unit;
    std::string_view name;
    double multiply;
    double divide;
    // What the unit is, in words, for lists that offer it (veltrum-batch --describe).
    std::string_view label;
};

inline constexpr int InchesPerFoot = 12;

// In the order of the window's list.
inline constexpr std::array<UnitRow, 5> Units = {{
    {Unit::Feet, "Feet", 2.54, 1, "Feet (10.6 is 10 ft 6 in)"},
    {Unit::Inches, "In", 2.54, 1, "Inches"},
    {Unit::Centimetres, "Cm", 1, 1, "Centimetres"},
    {Unit::Millimetres, "MM", 1, 10, "Millimetres"},
    {Unit::Metres, "Meters", 100, 1, "Metres"},
}};

// The unit's row of the table.
constexpr const UnitRow& RowOf(Unit unit) {
    for (const UnitRow& row : Units)
        if (row.unit == unit)
            return row;
    return Units[0];
}

constexpr std::string_view NameOf(Unit unit) {
    return RowOf(unit).name;
}

// The unit of a name exactly as the table spells it; empty for any other text.
constexpr std::optional<Unit> UnitNamed(std::string_view name) {
    for (const UnitRow& row : Units)
        if (row.name == name)
            return row.unit;
    return std::nullopt;
}

} // namespace calc
