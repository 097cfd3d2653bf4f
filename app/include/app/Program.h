// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The program assembled from its services: the window model over the platform, the main
// window's handlers, the help system over the files and the line reader that both text files
// share, and the start-up sequence. The program, the tests, the fuzz targets and the benchmarks
// all wire it here; they differ only in the platform and the files they pass in.

#include "data/FileSystem.h"
#include "data/LineReader.h"
#include "help/HelpSystem.h"
#include "ui/MainForm.h"
#include "ui/Platform.h"
#include "ui/WindowModel.h"

namespace app {

struct Program {
    // The platform's services and the files must outlive the program.
    Program(ui::Platform platform, data::FileSystem& files);
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    // The start-up sequence. False when "Trees.dat" was faulty: the critical box has been
    // shown and the program has ended without showing the main window.
    bool StartUp();
    // Start-up, then the focus the shown main window waits for, as after the first event.
    bool Start();

    data::FileSystem& files;
    data::LineReader reader;
    ui::WindowModel model;
    ui::MainForm form;
    help::HelpSystem help;
};

} // namespace app
