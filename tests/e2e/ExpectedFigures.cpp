// SPDX-License-Identifier: GPL-3.0-or-later
// Prints the figures an estimate shows, computed by the calc library, one "Control=text" a line,
// so the end-to-end test compares the screen with the arithmetic the program is built on.
//
// usage: veltrum_expected_figures CELL GIRTH UNIT DECLINE CURRENTYEAR

#include "calc/AgeCalculation.h"
#include "calc/NumberText.h"

#include <charconv>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

namespace {

// Turns five command-line arguments into the figures of one estimate, each calculation taking the
// results of those before it: the cell gives the core, the core and the converted girth give the
// outer figures, and both ages with the decline years give the total age and the planting year.
// Printing starts after the last calculation has succeeded, so standard output holds the whole set
// or nothing. The exit code is 2 for unusable arguments or an unknown unit and 1 for a refused
// calculation. ToNumber takes a text only when the number uses up all of it, so "20x" is refused.
template <class T> bool ToNumber(std::string_view text, T& value) {
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc{} && end == text.data() + text.size();
}

void Print(const char* control, const std::string& text) {
    std::printf("%s=%s\n", control, text.c_str());
}

} // namespace

int main(int argc, char* argv[]) {
    std::int16_t decline = 0;
    int currentYear = 0;
    // The count is tested first because argv[4] and argv[5] are read in the same condition.
    // Decline years beyond 16 bits, such as 40000, also end here.
    if (argc != 6 || !ToNumber(std::string_view(argv[4]), decline) ||
        !ToNumber(std::string_view(argv[5]), currentYear)) {
        std::fprintf(stderr, "usage: %s CELL GIRTH UNIT DECLINE CURRENTYEAR\n", argv[0]);
        return 2;
    }
    const std::optional<calc::Unit> unit = calc::UnitNamed(argv[3]);
    if (!unit) {
        std::fprintf(stderr, "no unit is named %s\n", argv[3]);
        return 2;
    }
    const auto core = calc::CalculateCoreFigures(argv[1]);
    const auto girth = calc::ConvertGirth(argv[2], *unit);
    if (!core || !girth) {
        std::fprintf(stderr, "the cell or the girth is refused\n");
        return 1;
    }
    const auto outer = calc::CalculateOuterFigures(girth->GirthCm, *core);
    if (!outer) {
        std::fprintf(stderr, "the outer figures are refused\n");
        return 1;
    }
    const auto age = calc::CalculateTotalAge(outer->OuterAgeYears, core->CoreAgeYears, decline);
    // A missing age is passed on as a refused planting year, so the one test below covers both
    // results and *age can be read when printing.
    const auto planted = age ? calc::CalculatePlantingYear(currentYear, *age)
                             : calc::Result<std::int16_t>(calc::Refusal::OutOfRange);
    if (!planted) {
        std::fprintf(stderr, "the age is refused\n");
        return 1;
    }

    Print("CoreAge", calc::WholeNumberForm(core->CoreAgeYears));
    Print("CoreRingWidth", calc::ShortRealForm(core->RingWidthCm));
    Print("CoreArea", calc::WholeNumberForm(core->CoreAreaSqCm));
    Print("AnnualGrowth", calc::ShortRealForm(core->AnnualIncrement));
    Print("StemGirth", girth->DisplayText);
    Print("StemDiameter", calc::WholeNumberForm(outer->DiameterCm));
    Print("StemRadius", calc::ShortRealForm(outer->RadiusCm));
    Print("TotalBasal", calc::ShortRealForm(outer->TotalAreaSqCm));
    Print("BasalMinusCore", calc::ShortRealForm(outer->BasalMinusCoreSqCm));
    Print("OuterAge", calc::WholeNumberForm(outer->OuterAgeYears));
    Print("TotalAge", calc::WholeNumberForm(*age));
    Print("PlantingYear", calc::WholeNumberForm(*planted));
    return 0;
}
