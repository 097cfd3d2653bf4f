// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The start-up sequence: fixed values, the main window in its neutral state, the data file,
// the lists and default texts, the main window shown and the help setting applied.

#include "data/FileSystem.h"
#include "data/LineReader.h"
#include "help/HelpSystem.h"
#include "ui/MainForm.h"

namespace app {

// False when "Trees.dat" was faulty: the critical box has been shown and the program has ended
// without showing the main window.
bool StartUp(ui::MainForm& form, help::HelpSystem& help, data::FileSystem& files,
             data::LineReader& reader);

} // namespace app
