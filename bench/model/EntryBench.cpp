// SPDX-License-Identifier: GPL-3.0-or-later
// The model's share of start-up and of the key presses of one estimate, on the sample data, with
// help off and with help on as shipped (every focus change then reads "Veltrum.TXT" from disk).

#include "bench/model/BenchFiles.h"
#include "bench/model/BenchProgram.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <string>

namespace {

enum class Help { Off, AsShipped };

// The sample folder, or a copy of its two text files with help switched off.
const std::filesystem::path& DataFolder(Help help) {
    if (help == Help::AsShipped)
        return bench::SampleFolder();
    return bench::ScratchFolders::Get().Folder("sample-help-off", "Trees.dat",
                                               bench::SampleTreesDatWithHelpOff);
}

void StartUp(benchmark::State& state, Help help) {
    const bench::WorkIn workIn(DataFolder(help));
    for (auto _ : state) {
        bench::BenchProgram program;
        if (!program.Start())
            state.SkipWithError("start-up failed on the sample data");
        benchmark::DoNotOptimize(program.f.TreeType.ListIndex);
    }
}

// From the double-click on the tree type to the notes: nine accepting events and the focus
// changes they cause.
void WholeEstimate(benchmark::State& state, Help help) {
    const bench::WorkIn workIn(DataFolder(help));
    bench::BenchProgram program;
    program.Start();
    for (auto _ : state) {
        program.WholeEstimate();
        benchmark::ClobberMemory();
    }
    if (!program.EstimateFinished())
        state.SkipWithError("the estimate did not reach the notes");
}

// One Enter in a text box, timed alone: the focus is put back into the box and its text typed
// beforehand, outside the timing. Checks that the focus then went on to `next`.
void TimedEnter(benchmark::State& state, Help help, ui::TextBox ui::Form1Window::*box,
                const char* text, ui::TextBox ui::Form1Window::*next) {
    const bench::WorkIn workIn(DataFolder(help));
    bench::BenchProgram program;
    program.Start();
    program.WholeEstimate();
    ui::TextBox& field = program.f.*box;
    for (auto _ : state) {
        program.model.UserFocus(field);
        field.Text = text;
        const auto start = std::chrono::steady_clock::now();
        program.Enter(field);
        const auto stop = std::chrono::steady_clock::now();
        state.SetIterationTime(std::chrono::duration<double>(stop - start).count());
    }
    if (program.model.Focused() != &(program.f.*next) || program.model.BeepCount() != 0)
        state.SkipWithError("the Enter did not move on to the next field");
}

// The key press that finishes an estimate: Enter in the decline years gives the age and the
// planting year and opens the notes.
void FinishingKeyPress(benchmark::State& state, Help help) {
    TimedEnter(state, help, &ui::Form1Window::DeclineYears, "10", &ui::Form1Window::MiscNotes);
}

// Enter in the girth: the five outer figures, then the decline field opens.
void GirthKeyPress(benchmark::State& state, Help help) {
    TimedEnter(state, help, &ui::Form1Window::StemGirth, "300", &ui::Form1Window::DeclineYears);
}

// A character typed into the girth: the handler looks at the key and lets it through.
void TypedCharacter(benchmark::State& state, Help help) {
    const bench::WorkIn workIn(DataFolder(help));
    bench::BenchProgram program;
    program.Start();
    program.WholeEstimate();
    program.model.UserFocus(program.f.StemGirth);
    for (auto _ : state) {
        int key = '5';
        program.model.UserKeyPress(program.f.StemGirth, key);
        benchmark::DoNotOptimize(key);
    }
}

BENCHMARK_CAPTURE(StartUp, help_off, Help::Off)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(StartUp, help_on, Help::AsShipped)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(WholeEstimate, help_off, Help::Off)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(WholeEstimate, help_on, Help::AsShipped)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(FinishingKeyPress, help_off, Help::Off)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(FinishingKeyPress, help_on, Help::AsShipped)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(GirthKeyPress, help_off, Help::Off)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(GirthKeyPress, help_on, Help::AsShipped)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(TypedCharacter, help_off, Help::Off)->Unit(benchmark::kMicrosecond);

} // namespace
