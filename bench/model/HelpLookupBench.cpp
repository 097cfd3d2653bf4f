// SPDX-License-Identifier: GPL-3.0-or-later
// One help lookup with help on: "Veltrum.TXT" opened, read up to the wanted topic, the topic's
// text assembled and shown, the file closed. On the shipped file and on generated ones whose
// size grows, to show that the cost grows with the bytes read and no faster.

#include "bench/model/BenchFiles.h"
#include "bench/model/BenchProgram.h"
#include "help/HelpSystem.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <filesystem>
#include <string>

namespace {

// The topic of the notes field: it gives the focus back to a field, as a lookup from a
// focus change does.
constexpr std::int16_t WantedTopic = 9;

void LookUp(benchmark::State& state, const std::filesystem::path& folder, std::int16_t topic,
            const std::string& expectedTitle) {
    const bench::WorkIn workIn(folder);
    const auto bytes =
        static_cast<std::int64_t>(std::filesystem::file_size(folder / help::HelpFileName));
    bench::BenchProgram program;
    program.help.HelpOn = true;
    program.form.SetHelpTopic(topic);
    for (auto _ : state) {
        program.help.ShowCurrentTopic();
        benchmark::DoNotOptimize(program.model.HelpVeltrum.TopicBody.Text.data());
    }
    if (program.model.HelpVeltrum.Title.Caption != expectedTitle)
        state.SkipWithError("the lookup did not find the topic");
    state.SetBytesProcessed(state.iterations() * bytes);
    state.SetComplexityN(bytes);
    state.counters["file_bytes"] = static_cast<double>(bytes);
}

// The first, a middle and the last topic of the shipped file; the last is read through to the
// end of the file.
void ShippedFile(benchmark::State& state) {
    const auto topic = static_cast<std::int16_t>(state.range(0));
    const char* titles[] = {
        "", "Tree type",    "", "", "", "", "", "", "", "Notes", "", "", "", "", "", "", "",
        "", "Expanded view"};
    LookUp(state, bench::SampleFolder(), topic, titles[topic]);
}

// The wanted topic last, after filler topics of the given total size.
void WantedTopicLast(benchmark::State& state) {
    const auto bytes = static_cast<std::size_t>(state.range(0));
    const std::filesystem::path& folder = bench::ScratchFolders::Get().Folder(
        "help-last-" + std::to_string(bytes), help::HelpFileName,
        [bytes] { return bench::HelpFileWithWantedTopicLast(bytes, WantedTopic); });
    LookUp(state, folder, WantedTopic, "Wanted topic");
}

// The wanted topic first, its body the whole file: the cost of assembling the help text.
void LongTopic(benchmark::State& state) {
    const auto bytes = static_cast<std::size_t>(state.range(0));
    const std::filesystem::path& folder = bench::ScratchFolders::Get().Folder(
        "help-long-" + std::to_string(bytes), help::HelpFileName,
        [bytes] { return bench::HelpFileWithLongTopic(bytes, WantedTopic); });
    LookUp(state, folder, WantedTopic, "Long topic");
}

constexpr std::int64_t MiB = 1 << 20;

BENCHMARK(ShippedFile)->Arg(1)->Arg(9)->Arg(18)->Unit(benchmark::kMicrosecond);
BENCHMARK(WantedTopicLast)
    ->Arg(MiB)
    ->Arg(3 * MiB)
    ->Arg(10 * MiB)
    ->Complexity(benchmark::oN)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(LongTopic)
    ->Arg(MiB)
    ->Arg(3 * MiB)
    ->Arg(10 * MiB)
    ->Complexity(benchmark::oN)
    ->Unit(benchmark::kMillisecond);

} // namespace
