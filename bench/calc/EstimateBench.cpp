// SPDX-License-Identifier: GPL-3.0-or-later
#include "calc/AgeCalculation.h"
#include "calc/NumberText.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <optional>
#include <string>

namespace {

struct Estimate {
    calc::CoreFigures core;
    calc::Girth girth;
    calc::OuterFigures outer;
    std::int16_t age;
};

// The work behind the category, girth and decline steps: cell text to total age.
Estimate Compute(const char* cell, const char* girthText, calc::Unit unit) {
    const auto core = calc::CalculateCoreFigures(cell);
    const auto girth = calc::ConvertGirth(girthText, unit);
    const auto outer = calc::CalculateOuterFigures(girth->GirthCm, *core);
    const std::optional<std::int16_t> decline = calc::RoundTo16(*calc::ReadNumber("20"));
    const auto age = calc::CalculateTotalAge(outer->OuterAgeYears, core->CoreAgeYears, *decline);
    return {*core, *girth, *outer, *age};
}

void WholeEstimate(benchmark::State& state, const char* cell, const char* girthText,
                   calc::Unit unit) {
    for (auto _ : state)
        benchmark::DoNotOptimize(Compute(cell, girthText, unit).age);
}

// The same, with every figure written as the window shows it.
void WholeEstimateShown(benchmark::State& state, const char* cell, const char* girthText,
                        calc::Unit unit) {
    for (auto _ : state) {
        const Estimate e = Compute(cell, girthText, unit);
        std::string shown = calc::WholeNumberForm(e.core.CoreAgeYears);
        shown += calc::ShortRealForm(e.core.RingWidthCm);
        shown += calc::WholeNumberForm(e.core.CoreAreaSqCm);
        shown += calc::ShortRealForm(e.core.AnnualIncrement);
        shown += e.girth.DisplayText;
        shown += calc::WholeNumberForm(e.outer.DiameterCm);
        shown += calc::ShortRealForm(e.outer.RadiusCm);
        shown += calc::ShortRealForm(e.outer.TotalAreaSqCm);
        shown += calc::ShortRealForm(e.outer.BasalMinusCoreSqCm);
        shown += calc::WholeNumberForm(e.outer.OuterAgeYears);
        shown += calc::WholeNumberForm(e.age);
        shown += calc::WholeNumberForm(*calc::CalculatePlantingYear(2024, e.age));
        benchmark::DoNotOptimize(shown.data());
    }
}

BENCHMARK_CAPTURE(WholeEstimate, Cm300, "80/2.5", "300", calc::Unit::Centimetres);
BENCHMARK_CAPTURE(WholeEstimate, Feet10_6, "80/2.5", "10.6", calc::Unit::Feet);
BENCHMARK_CAPTURE(WholeEstimateShown, Cm300, "80/2.5", "300", calc::Unit::Centimetres);
BENCHMARK_CAPTURE(WholeEstimateShown, Feet10_6, "80/2.5", "10.6", calc::Unit::Feet);

} // namespace
