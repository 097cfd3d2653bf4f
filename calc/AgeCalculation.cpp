// SPDX-License-Identifier: GPL-3.0-or-later
#include "calc/AgeCalculation.h"

#include "calc/NumberText.h"

#include <cfloat>
#include <cmath>
#include <optional>

namespace calc {

namespace {

// Each single-precision step is computed in double and then stored as float: for one +, -, x
// or / of two floats the double result rounds to exactly the float result, and a double is
// wide enough to see when the value lies beyond float range.

// The value stored in single precision; empty beyond float range (and for NaN).
std::optional<float> ToSingle(double value) {
    // Halfway between FLT_MAX and 2^128: anything below still rounds to FLT_MAX.
    constexpr double OverflowFrom = 0x1.ffffffp+127;
    const double magnitude = std::fabs(value);
    if (!(magnitude < OverflowFrom)) {
        return std::nullopt;
    }
    if (magnitude > FLT_MAX) {
        return value < 0 ? -FLT_MAX : FLT_MAX;
    }
    return static_cast<float>(value);
}

// A chain of single-precision steps: each value is stored as float, and once one lies beyond
// float range the whole chain is refused. A step after such a value computes on a stand-in 0
// and is not used.
class SingleSteps {
public:
    float operator()(double value) {
        const std::optional<float> single = ToSingle(value);
        if (!single) {
            m_beyondRange = true;
            return 0;
        }
        return *single;
    }
    bool BeyondRange() const { return m_beyondRange; }

private:
    bool m_beyondRange = false;
};

// The signed number form as the girth field shows it: without the blank before the value.
std::string WithoutLeadingBlank(std::string text) {
    if (!text.empty() && text.front() == ' ') {
        text.erase(0, 1);
    }
    return text;
}

Result<Girth> ConvertFeetAndInches(std::string_view girthText) {
    // "10.6" is 10 ft 6 in, not 10.6 ft.
    std::optional<double> feetRead;
    std::optional<double> inchesRead = 0.0;
    const std::size_t point = girthText.find('.');
    if (point != std::string_view::npos) {
        feetRead = ReadNumber(girthText.substr(0, point));
        inchesRead = ReadNumber(girthText.substr(point + 1));
    } else {
        feetRead = ReadNumber(girthText);
    }
    if (!feetRead || !inchesRead) {
        return Refusal::OutOfRange;
    }
    SingleSteps single;
    const float feet = single(*feetRead);
    const float inches = single(*inchesRead);
    const UnitRow& inch = RowOf(Unit::Inches);
    const float feetAsInches = single(static_cast<double>(feet) * InchesPerFoot);
    const float totalInches = single(static_cast<double>(feetAsInches) + inches);
    const float girthCm = single(static_cast<double>(totalInches) * inch.multiply / inch.divide);
    if (single.BeyondRange()) {
        return Refusal::OutOfRange;
    }
    return Girth{girthCm, WithoutLeadingBlank(SignedNumberForm(feet)) + "." +
                              WithoutLeadingBlank(SignedNumberForm(inches))};
}

} // namespace

Result<CoreFigures> CalculateCoreFigures(std::string_view cell) {
    const std::size_t slash = cell.find('/');
    if (slash == std::string_view::npos) {
        return Refusal::NoCoreSlash;
    }
    const std::optional<double> ageRead = ReadNumber(cell.substr(0, slash));
    const std::optional<double> widthReadMm = ReadNumber(cell.substr(slash + 1));
    if (!ageRead || !widthReadMm) {
        return Refusal::OutOfRange;
    }
    const std::optional<std::int16_t> coreAge = RoundTo16(*ageRead);
    SingleSteps single;
    const float ringWidth = single(*widthReadMm / 10);
    if (!coreAge || single.BeyondRange()) {
        return Refusal::OutOfRange;
    }
    const double radius = single(static_cast<double>(*coreAge) * ringWidth);
    if (single.BeyondRange()) {
        return Refusal::OutOfRange;
    }
    const std::optional<std::int16_t> coreArea = RoundTo16(radius * radius * PiValue);
    if (!coreArea) {
        return Refusal::OutOfRange;
    }
    // The area inside the last ring, taken from the whole-number core area, not the exact one.
    const double inner = single(radius - ringWidth);
    const float innerArea = single(inner * inner * PiValue);
    const float lastRing = single(static_cast<double>(*coreArea) - innerArea);
    // Two decimals, halves upward; the scaling is a single-precision product.
    const float scaled = single(static_cast<double>(lastRing) * RoundingFactor);
    const float increment = single(std::floor(static_cast<double>(scaled) + 0.5) / RoundingFactor);
    if (single.BeyondRange()) {
        return Refusal::OutOfRange;
    }
    return CoreFigures{*coreAge, ringWidth, *coreArea, increment};
}

Result<Girth> ConvertGirth(std::string_view girthText, Unit unit) {
    if (unit == Unit::Feet) {
        return ConvertFeetAndInches(girthText);
    }
    const std::optional<double> n = ReadNumber(girthText);
    if (!n) {
        return Refusal::OutOfRange;
    }
    const UnitRow& row = RowOf(unit);
    SingleSteps single;
    const double entered = single(*n);
    const float girthCm = single(entered * row.multiply / row.divide);
    if (single.BeyondRange()) {
        return Refusal::OutOfRange;
    }
    return Girth{girthCm, WithoutLeadingBlank(SignedNumberForm(*n))};
}

Result<OuterFigures> CalculateOuterFigures(float girthCm, const CoreFigures& core) {
    SingleSteps single;
    const float diameterQuotient =
        single(static_cast<double>(girthCm) / static_cast<double>(PiValue));
    if (single.BeyondRange()) {
        return Refusal::OutOfRange;
    }
    // Whole centimetres before anything is derived from the diameter.
    const std::optional<std::int16_t> diameter = RoundTo16(diameterQuotient);
    if (!diameter) {
        return Refusal::OutOfRange;
    }
    return CalculateOuterFiguresOfDiameter(*diameter, core);
}

Result<OuterFigures> CalculateOuterFiguresOfDiameter(std::int16_t diameterCm,
                                                     const CoreFigures& core) {
    SingleSteps single;
    const float radius = static_cast<float>(diameterCm) / 2;
    const double radiusD = radius;
    const float totalArea = single(radiusD * radiusD * PiValue);
    const float basalMinusCore =
        single(static_cast<double>(totalArea) - static_cast<double>(core.CoreAreaSqCm));
    if (single.BeyondRange()) {
        return Refusal::OutOfRange;
    }
    if (core.AnnualIncrement == 0) {
        return Refusal::ZeroIncrement;
    }
    const float outerYears =
        single(static_cast<double>(basalMinusCore) / static_cast<double>(core.AnnualIncrement));
    if (single.BeyondRange()) {
        return Refusal::OutOfRange;
    }
    const std::optional<std::int16_t> outerAge = RoundTo16(outerYears);
    if (!outerAge) {
        return Refusal::OutOfRange;
    }
    return OuterFigures{diameterCm, radius, totalArea, basalMinusCore, *outerAge};
}

Result<std::int16_t> CalculateTotalAge(std::int16_t outerAgeYears, std::int16_t coreAgeYears,
                                       std::int16_t declineYears) {
    const int sum = outerAgeYears + coreAgeYears + declineYears;
    if (sum < INT16_MIN || sum > INT16_MAX) {
        return Refusal::OutOfRange;
    }
    return static_cast<std::int16_t>(sum);
}

Result<std::int16_t> CalculatePlantingYear(int currentYear, std::int16_t totalAge) {
    const long long year = static_cast<long long>(currentYear) - totalAge;
    if (year < INT16_MIN || year > INT16_MAX) {
        return Refusal::OutOfRange;
    }
    return static_cast<std::int16_t>(year);
}

} // namespace calc
