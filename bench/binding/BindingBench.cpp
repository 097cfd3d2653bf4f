// SPDX-License-Identifier: GPL-3.0-or-later
// One key press through the whole program: the model's event and the binding's sync onto the
// Qt widgets, timed together and reported apart (model_us, sync_us), on the sample data with
// help off and with help on as shipped. Between key presses the event loop runs, as it does in
// the program, so the model works with caches that the toolkit has just used.
// The real platform services are used: choosing a tree type decodes its picture.
// And the window built over a megabyte line without a blank (HugeLineLayout).

#include "app/Program.h"
#include "bench/model/BenchFiles.h"
#include "data/FileSystem.h"
#include "desktop/Binding.h"
#include "desktop/QtPlatform.h"
#include "ui/WindowModel.h"

#include <QApplication>
#include <QWidget>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>

namespace {

enum class Help { Off, AsShipped };

const std::filesystem::path& DataFolder(Help help) {
    if (help == Help::AsShipped)
        return bench::SampleFolder();
    const std::filesystem::path& folder = bench::ScratchFolders::Get().Folder(
        "binding-help-off", "Trees.dat", bench::SampleTreesDatWithHelpOff);
    // The picture of the first tree type, so that choosing it decodes a file as it does
    // in the sample folder.
    std::filesystem::copy_file(bench::SampleFolder() / "oak.png", folder / "oak.png",
                               std::filesystem::copy_options::skip_existing);
    return folder;
}

// The program assembled as main() assembles it, started, with the first focus given and synced.
struct Program {
    desktop::QtPlatform platform;
    data::FolderFiles files;
    app::Program program{platform.Get(), files};
    ui::WindowModel& model = program.model;
    std::unique_ptr<desktop::Binding> binding;
    ui::Form1Window& f = model.Form1;

    bool Start() {
        desktop::SubstituteDesignFonts();
        if (!program.StartUp())
            return false;
        binding = std::make_unique<desktop::Binding>(model);
        model.RunPendingFocus();
        Settle();
        return true;
    }
    // The sync after an event, and the window-system events it causes, as the event loop runs
    // them.
    void Settle() {
        binding->Sync();
        QApplication::processEvents();
    }
    void Enter(ui::Control& c) { model.UserKeyPress(c, int{ui::KeyEnter}); }
    void Choose(ui::ListBox& list, int index) {
        model.UserFocus(list);
        Settle();
        list.Select(index);
        model.UserDblClick(list);
        Settle();
    }
    // Up to the notes, as in the model benchmarks.
    void WholeEstimate() {
        Choose(f.TreeType, 0);
        for (ui::TextBox* box : {&f.Location, &f.GridRef, &f.MeasureDate}) {
            Enter(*box);
            Settle();
        }
        Choose(f.TreeCategory, program.form.Species().DefaultCategory - 1);
        Choose(f.UnitsOfMeasurement, 2);
        f.StemGirth.Text = "300";
        Enter(f.StemGirth);
        Settle();
        f.DeclineYears.Text = "10";
        Enter(f.DeclineYears);
        Settle();
    }
};

// Each iteration: `prepare` and its sync untimed, then `event` and its sync timed.
void KeyPress(benchmark::State& state, Help help, const std::function<void(Program&)>& prepare,
              const std::function<void(Program&)>& event) {
    const bench::WorkIn workIn(DataFolder(help));
    Program program;
    if (!program.Start()) {
        state.SkipWithError("start-up failed on the sample data");
        return;
    }
    program.WholeEstimate();
    double modelSeconds = 0;
    double syncSeconds = 0;
    for (auto _ : state) {
        prepare(program);
        program.Settle();
        const auto start = std::chrono::steady_clock::now();
        event(program);
        const auto handled = std::chrono::steady_clock::now();
        program.binding->Sync();
        const auto stop = std::chrono::steady_clock::now();
        QApplication::processEvents();
        modelSeconds += std::chrono::duration<double>(handled - start).count();
        syncSeconds += std::chrono::duration<double>(stop - handled).count();
        state.SetIterationTime(std::chrono::duration<double>(stop - start).count());
    }
    // The two shares of the timed work, in microseconds per key press.
    state.counters["model_us"] =
        benchmark::Counter(modelSeconds * 1e6, benchmark::Counter::kAvgIterations);
    state.counters["sync_us"] =
        benchmark::Counter(syncSeconds * 1e6, benchmark::Counter::kAvgIterations);
    if (program.model.BeepCount() != 0)
        state.SkipWithError("an entry was refused");
}

void IdleSync(benchmark::State& state, Help help) {
    KeyPress(
        state, help, [](Program&) {}, [](Program&) {});
}

void TypedCharacter(benchmark::State& state, Help help) {
    KeyPress(
        state, help, [](Program& p) { p.model.UserFocus(p.f.StemGirth); },
        [](Program& p) {
            int key = '5';
            p.model.UserKeyPress(p.f.StemGirth, key);
        });
}

// Enter in the decline years: the age and planting year, then the notes open.
void FinishingKeyPress(benchmark::State& state, Help help) {
    KeyPress(
        state, help,
        [](Program& p) {
            p.model.UserFocus(p.f.DeclineYears);
            p.f.DeclineYears.Text = "10";
        },
        [](Program& p) { p.Enter(p.f.DeclineYears); });
}

// Enter in the girth: the five outer figures, then the decline field opens.
void GirthKeyPress(benchmark::State& state, Help help) {
    KeyPress(
        state, help,
        [](Program& p) {
            p.model.UserFocus(p.f.StemGirth);
            p.f.StemGirth.Text = "300";
        },
        [](Program& p) { p.Enter(p.f.StemGirth); });
}

// A double-click on the first tree type: species and picture shown, later fields closed.
void TreeTypeDoubleClick(benchmark::State& state, Help help) {
    KeyPress(
        state, help,
        [](Program& p) {
            p.model.UserFocus(p.f.TreeType);
            p.f.TreeType.Select(0);
        },
        [](Program& p) { p.model.UserDblClick(p.f.TreeType); });
}

// 1 MiB of letters without a blank, which Qt's line layout takes minutes over as it is.
std::string Letters() {
    std::string text(std::size_t{1} << 20, 'x');
    for (std::size_t i = 0; i < text.size(); i += 26)
        text[i] = static_cast<char>('a' + i / 26 % 26);
    return text;
}

// The sample data with that line as the notes' default and as the body of the help topic that
// the start-up shows.
const std::filesystem::path& HugeLineFolder() {
    const std::filesystem::path& folder =
        bench::ScratchFolders::Get().Folder("binding-huge-line", "Trees.dat", [] {
            std::string text = bench::ReadWholeFile(bench::SampleFolder() / "Trees.dat");
            const std::string notes = "Notes about this tree";
            text.replace(text.find(notes), notes.size(), Letters());
            return text;
        });
    std::ofstream(folder / "Veltrum.TXT", std::ios::binary)
        << "[1]Tree type\r\n" + Letters() + "\r\n[END]\r\n";
    return folder;
}

// Each iteration builds the windows over the model started on HugeLineFolder, shows them and
// paints the two boxes that hold the line. The widgets are given a bounded text
// (desktop::MaxDisplayTextBytes, which tests/robustness holds); this is the time it buys.
void HugeLineLayout(benchmark::State& state) {
    const bench::WorkIn workIn(HugeLineFolder());
    desktop::QtPlatform platform;
    data::FolderFiles files;
    app::Program program{platform.Get(), files};
    desktop::SubstituteDesignFonts();
    if (!program.StartUp() || program.model.Form1.MiscNotes.Text.size() < (std::size_t{1} << 20)) {
        state.SkipWithError("start-up failed on the data with the huge line");
        return;
    }
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        {
            desktop::Binding binding(program.model);
            QApplication::processEvents();
            binding.WidgetOf(program.model.Form1.MiscNotes)->repaint();
            binding.WidgetOf(program.model.HelpVeltrum.TopicBody)->repaint();
            QApplication::processEvents();
        }
        const auto stop = std::chrono::steady_clock::now();
        state.SetIterationTime(std::chrono::duration<double>(stop - start).count());
    }
}

BENCHMARK(HugeLineLayout)->UseManualTime()->Unit(benchmark::kMillisecond);

#define VELTRUM_BINDING_BENCH(name)                                                                \
    BENCHMARK_CAPTURE(name, help_off, Help::Off)->UseManualTime()->Unit(benchmark::kMicrosecond);  \
    BENCHMARK_CAPTURE(name, help_on, Help::AsShipped)                                              \
        ->UseManualTime()                                                                          \
        ->Unit(benchmark::kMicrosecond)

VELTRUM_BINDING_BENCH(IdleSync);
VELTRUM_BINDING_BENCH(TypedCharacter);
VELTRUM_BINDING_BENCH(FinishingKeyPress);
VELTRUM_BINDING_BENCH(GirthKeyPress);
VELTRUM_BINDING_BENCH(TreeTypeDoubleClick);

} // namespace

int main(int argc, char* argv[]) {
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The offscreen platform warns on every raise(); only errors go through to the report.
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& text) {
        if (type == QtCriticalMsg || type == QtFatalMsg)
            std::fprintf(stderr, "%s\n", qPrintable(text));
    });
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
