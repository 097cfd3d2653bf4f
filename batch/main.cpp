// SPDX-License-Identifier: GPL-3.0-or-later
// veltrum-batch: the estimates of a whole survey table at once, with the window's figures.

#include "batch/CommandLine.h"
#include "batch/CsvPump.h"
#include "batch/CsvTable.h"
#include "batch/Describe.h"
#include "batch/LayerMapping.h"
#include "batch/LayerModule.h"
#include "batch/LayerPump.h"
#include "batch/Options.h"
#include "batch/OutputFile.h"
#include "batch/Run.h"
#include "filesafety/EndingSignals.h"

#include <cerrno>
#include <cstring>
#include <iostream>

#include <fcntl.h>
#include <unistd.h>

namespace {

bool reportsStaging = false;

// The staging folder of a layer's output, removed on an ending signal, and named on a line of
// its own in the progress form for programs, so that a program that ends the run may remove
// what a run ended before its handler was set left behind, and nothing else.
void WatchStaging(const std::string& folder) {
    static std::string reported;
    filesafety::RemoveFolderOnEndingSignal(folder);
    if (reportsStaging && !folder.empty() && folder != reported &&
        folder.find_first_of("\r\n") == std::string::npos) {
        std::cerr << "staging " << folder << std::endl;
        reported = folder;
    }
}

// A run over a CSV table: a file read in pieces on several threads, or a stream row by row.
// In a run over layers (layers given), the table is read by the program's own reader all the
// same, its fields mapped by the options, and GDAL writes the output unless it is a table too.
int RunOverTable(const batch::Options& options, const batch::LayerRows* layers = nullptr) {
    const bool fromStdin = options.input.empty() || options.input == "-";
    int inFd = STDIN_FILENO;
    if (!fromStdin) {
        inFd = open(options.input.c_str(), O_RDONLY | O_CLOEXEC);
        if (inFd < 0) {
            std::cerr << batch::ProgramName << ": cannot read " << options.input << ": "
                      << std::strerror(errno) << "\n";
            return 2;
        }
    }
    const char delimiter = layers ? batch::TableDelimiter(options, inFd) : options.delimiter;
    batch::CsvSource source(inFd, !fromStdin, fromStdin ? "standard input" : options.input,
                            delimiter);
    if (layers && !batch::WritesTableItself(options)) {
        const std::unique_ptr<batch::RowSink> sink = layers->TableSink(options, WatchStaging);
        batch::FieldMappedPump pump(source, *sink);
        return batch::Run(options, pump, std::cerr);
    }
    batch::OutputFile output(options.output);
    if (!output.Ok()) {
        std::cerr << batch::ProgramName << ": " << output.Error() << "\n";
        return 2;
    }
    batch::CsvSink sink(output, delimiter);
    if (layers) {
        batch::FieldMappedPump pump(source, sink);
        return batch::Run(options, pump, std::cerr);
    }
    if (options.Jobs() > 1) {
        batch::ParallelCsvPump pump(source, sink, options.Jobs());
        return batch::Run(options, pump, std::cerr);
    }
    batch::CsvPump pump(source, sink);
    return batch::Run(options, pump, std::cerr);
}

// A run over GIS layers, through the layer module.
int RunOverLayers(const batch::Options& options) {
    if (const std::string fault = batch::LayerOptionsFault(options); !fault.empty()) {
        std::cerr << batch::ProgramName << ": " << fault << "\n";
        return 2;
    }
    std::string unopened;
    const batch::LayerRows* layers = batch::OpenLayerRows(unopened);
    if (layers == nullptr) {
        std::cerr << batch::ProgramName << ": " << unopened << "\n";
        return 2;
    }
    reportsStaging = options.progress == batch::Options::Progress::Machine;
    if (!options.layers.srs.empty() && !batch::ReadsTableItself(options)) {
        std::cerr << batch::ProgramName << ": --srs names the coordinate system of a table's "
                  << "coordinates; " << (options.input.empty() ? "-" : options.input)
                  << " is a layer, which has its own\n";
        return 2;
    }
    if (batch::ReadsTableItself(options)) {
        if (const std::string fault = batch::TableOptionsFault(options); !fault.empty()) {
            std::cerr << batch::ProgramName << ": " << fault << "\n";
            return 2;
        }
        return RunOverTable(options, layers);
    }
    batch::LayerPump pump(layers->Rows(options, WatchStaging));
    return batch::Run(options, pump, std::cerr);
}

} // namespace

int main(int argc, char** argv) {
    batch::Options options;
    if (const std::optional<int> status =
            batch::ParseOptions(argc, argv, options, std::cout, std::cerr))
        return *status;
    if (options.describe)
        return batch::Describe(options, std::cout);

    filesafety::HandleEndingSignals();
    return batch::RunsOverLayers(options) ? RunOverLayers(options) : RunOverTable(options);
}
