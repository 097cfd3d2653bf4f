#include "calc/AgeCalculation.h"
#include "calc/NumberText.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <optional>
#include <string>

namespace {

// The work behind the category, girth and decline steps: cell text to total age.
void WholeEstimate(benchmark::State& state, const char* cell, const char* girthText,
                   const char* unit) {
    for (auto _ : state) {
        const auto core = calc::CalculateCoreFigures(cell);
        const auto girth = calc::ConvertGirth(girthText, unit);
        const auto outer = calc::CalculateOuterFigures(girth->GirthCm, *core);
        const std::optional<std::int16_t> decline = calc::RoundTo16(*calc::ReadNumber("20"));
        const auto age =
            calc::CalculateTotalAge(outer->OuterAgeYears, core->CoreAgeYears, *decline);
        benchmark::DoNotOptimize(*age);
    }
}

// The same, with every figure written as the window shows it.
void WholeEstimateShown(benchmark::State& state, const char* cell, const char* girthText,
                        const char* unit) {
    for (auto _ : state) {
        const auto core = calc::CalculateCoreFigures(cell);
        const auto girth = calc::ConvertGirth(girthText, unit);
        const auto outer = calc::CalculateOuterFigures(girth->GirthCm, *core);
        const std::optional<std::int16_t> decline = calc::RoundTo16(*calc::ReadNumber("20"));
        const auto age =
            calc::CalculateTotalAge(outer->OuterAgeYears, core->CoreAgeYears, *decline);
        std::string shown = calc::WholeNumberForm(core->CoreAgeYears);
        shown += calc::ShortRealForm(core->RingWidthCm);
        shown += calc::WholeNumberForm(core->CoreAreaSqCm);
        shown += calc::ShortRealForm(core->AnnualIncrement);
        shown += girth->DisplayText;
        shown += calc::WholeNumberForm(outer->DiameterCm);
        shown += calc::ShortRealForm(outer->RadiusCm);
        shown += calc::ShortRealForm(outer->TotalAreaSqCm);
        shown += calc::ShortRealForm(outer->BasalMinusCoreSqCm);
        shown += calc::WholeNumberForm(outer->OuterAgeYears);
        shown += calc::WholeNumberForm(*age);
        shown += calc::WholeNumberForm(*calc::CalculatePlantingYear(2024, *age));
        benchmark::DoNotOptimize(shown.data());
    }
}

BENCHMARK_CAPTURE(WholeEstimate, Cm300, "80/2.5", "300", "Cm");
BENCHMARK_CAPTURE(WholeEstimate, Feet10_6, "80/2.5", "10.6", "Feet");
BENCHMARK_CAPTURE(WholeEstimateShown, Cm300, "80/2.5", "300", "Cm");
BENCHMARK_CAPTURE(WholeEstimateShown, Feet10_6, "80/2.5", "10.6", "Feet");

} // namespace
