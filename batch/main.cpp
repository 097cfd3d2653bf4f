// SPDX-License-Identifier: GPL-3.0-or-later
// veltrum-batch: the estimates of a whole survey table at once, with the window's figures.

#include "batch/CsvTable.h"
#include "batch/Describe.h"
#include "batch/LayerRows.h"
#include "batch/Options.h"
#include "batch/OutputFile.h"
#include "batch/Run.h"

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
    batch::RemoveStagingOnEndingSignals(folder);
    if (reportsStaging && !folder.empty() && folder.find_first_of("\r\n") == std::string::npos)
        std::cerr << "staging " << folder << std::endl;
}

} // namespace

int main(int argc, char** argv) {
    batch::Options options;
    if (const std::optional<int> status =
            batch::ParseOptions(argc, argv, options, std::cout, std::cerr))
        return *status;
    if (options.describe)
        return batch::Describe(options, std::cout);

    batch::HandleEndingSignals();
    if (batch::RunsOverLayers(options)) {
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
        const batch::LayerRun run = layers->Rows(options, WatchStaging);
        return batch::Run(options, *run.source, *run.sink, std::cerr);
    }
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
    batch::CsvSource source(inFd, !fromStdin, fromStdin ? "standard input" : options.input,
                            options.delimiter);
    batch::OutputFile output(options.output);
    if (!output.Ok()) {
        std::cerr << batch::ProgramName << ": " << output.Error() << "\n";
        return 2;
    }
    batch::CsvSink sink(output, options.delimiter);
    return batch::Run(options, source, sink, std::cerr);
}
