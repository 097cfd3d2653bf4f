// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The estimate being entered: what each accepted step has chosen or computed so far.

#include "calc/AgeCalculation.h"
#include "calc/Estimate.h"
#include "calc/Unit.h"

#include <cstdint>
#include <string>

namespace ui {

struct EntryState {
    std::int16_t SelectedTreeType = 0; // 1-based
    std::int16_t SelectedCategory = 0; // 1-based
    calc::CoreFigures CoreFigures;
    calc::Unit SelectedUnit = calc::Unit::Feet; // the girth step opens only once it is chosen
    float GirthCm = 0;
    calc::OuterFigures OuterFigures;
    std::int16_t DeclineYearsValue = 0;
    // Of the age shown: its range over the neighbouring categories, and what weakens it.
    calc::AgeRange AgeRange;
    std::string Cautions;
};

} // namespace ui
