// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The arithmetic of the estimate: core figures from a core cell, the girth in centimetres, the
// outer figures, the age and the planting year. Pure functions; no window is touched here.
//
// Number types are part of the result: 16-bit values are rounded (halves to even) when stored
// and single-precision values are rounded to float when stored, so the figures match those of
// the method's tables and of the estimates already on record, to the last digit.

#include "calc/Result.h"
#include "calc/Unit.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace calc {

// Pi in single precision, as the method's figures are computed: not the full-precision value.
inline constexpr float PiValue = 3.14159f;
inline constexpr std::int16_t RoundingFactor = 100;

struct CoreFigures {
    std::int16_t CoreAgeYears = 0;
    float RingWidthCm = 0; // mean ring width over the core, cm
    std::int16_t CoreAreaSqCm = 0;
    float AnnualIncrement = 0; // area of the core's last ring (CAI), sq cm, two decimals
};

struct OuterFigures {
    std::int16_t DiameterCm = 0; // whole centimetres
    float RadiusCm = 0;
    float TotalAreaSqCm = 0; // basal area of the stem
    float BasalMinusCoreSqCm = 0;
    std::int16_t OuterAgeYears = 0; // negative when the stem is smaller than the core
};

struct Girth {
    float GirthCm = 0;
    std::string DisplayText; // the entry normalised, e.g. "10.6" (10 ft 6 in) or "300.5"
};

// cell: core age, "/", mean ring width in mm, e.g. "80/2.5".
Result<CoreFigures> CalculateCoreFigures(std::string_view cell);

// Feet read the text as feet.inches.
Result<Girth> ConvertGirth(std::string_view girthText, Unit unit);

Result<OuterFigures> CalculateOuterFigures(float girthCm, const CoreFigures& core);
// The same from the whole-centimetre diameter that the girth gives, which is all of the girth
// that the outer figures depend on.
Result<OuterFigures> CalculateOuterFiguresOfDiameter(std::int16_t diameterCm,
                                                     const CoreFigures& core);

// OuterAgeYears + CoreAgeYears + decline years, refused beyond 16 bits.
Result<std::int16_t> CalculateTotalAge(std::int16_t outerAgeYears, std::int16_t coreAgeYears,
                                       std::int16_t declineYears);

// The current year less the total age, refused beyond 16 bits.
Result<std::int16_t> CalculatePlantingYear(int currentYear, std::int16_t totalAge);

} // namespace calc
