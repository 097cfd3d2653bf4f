// SPDX-License-Identifier: GPL-3.0-or-later
// Loading "Trees.dat" from disk: the shipped sample, a file at capacity (100 tree types, 10
// categories), and files whose comment lines grow to 100,000, to show that the loader's cost
// grows with the bytes read and no faster.

#include "bench/model/BenchFiles.h"
#include "data/FileSystem.h"
#include "data/LineReader.h"
#include "data/SpeciesLoader.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <variant>

namespace {

void Load(benchmark::State& state, const std::filesystem::path& folder, int treeTypes) {
    const bench::WorkIn workIn(folder);
    const auto bytes =
        static_cast<std::int64_t>(std::filesystem::file_size(folder / data::SpeciesFileName));
    data::FolderFiles files;
    data::LineReader reader;
    bool loaded = true;
    for (auto _ : state) {
        auto result = data::LoadSpeciesData(files, reader, [](const std::string&) {});
        const auto* species = std::get_if<data::SpeciesData>(&result);
        loaded = loaded && species && species->TreeTypeCount == treeTypes;
        benchmark::DoNotOptimize(result);
    }
    if (!loaded)
        state.SkipWithError("the file did not load");
    state.SetBytesProcessed(state.iterations() * bytes);
    state.SetComplexityN(bytes);
    state.counters["file_bytes"] = static_cast<double>(bytes);
}

void Shipped(benchmark::State& state) {
    Load(state, bench::SampleFolder(), 3);
}

void AtCapacity(benchmark::State& state) {
    const std::filesystem::path& folder =
        bench::ScratchFolders::Get().Folder("trees-capacity", data::SpeciesFileName, [] {
            return bench::TreesDat(data::MaxTreeTypes, data::MaxCategories, 0);
        });
    Load(state, folder, data::MaxTreeTypes);
}

// At capacity, with the given number of comment lines spread over the file.
void CommentLines(benchmark::State& state) {
    const auto comments = static_cast<int>(state.range(0));
    const std::filesystem::path& folder = bench::ScratchFolders::Get().Folder(
        "trees-comments-" + std::to_string(comments), data::SpeciesFileName,
        [comments] { return bench::TreesDat(data::MaxTreeTypes, data::MaxCategories, comments); });
    Load(state, folder, data::MaxTreeTypes);
}

BENCHMARK(Shipped)->Unit(benchmark::kMicrosecond);
BENCHMARK(AtCapacity)->Unit(benchmark::kMicrosecond);
BENCHMARK(CommentLines)
    ->Arg(10'000)
    ->Arg(30'000)
    ->Arg(100'000)
    ->Complexity(benchmark::oN)
    ->Unit(benchmark::kMillisecond);

} // namespace
