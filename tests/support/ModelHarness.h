// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The whole program on the window model, without a screen: the program as it is assembled, on
// fakes for the platform and files in memory.

#include "app/Program.h"
#include "help/HelpSystem.h"
#include "tests/support/FakePlatform.h"
#include "tests/support/MemoryFiles.h"
#include "tests/support/SampleTreesDat.h"
#include "ui/MainForm.h"
#include "ui/WindowModel.h"

#include <string>

namespace testsupport {

struct ModelHarness {
    explicit ModelHarness(std::string treesDat = SampleTreesDat()) {
        files.files["Trees.dat"] = std::move(treesDat);
        platform.images.existing = {"oak.png"};
    }

    // Start-up, then the focus the shown main window waits for, as after the first event.
    bool Start() {
        started = program.Start();
        return started;
    }
    // Start-up alone, before the main window's first event gives the focus to TreeType.
    bool StartUpOnly() {
        started = program.StartUp();
        return started;
    }

    FakePlatform platform;
    MemoryFiles files;
    app::Program program{platform.Get(), files};
    data::LineReader& reader = program.reader;
    ui::WindowModel& model = program.model;
    ui::MainForm& form = program.form;
    help::HelpSystem& help = program.help;
    ui::Form1Window& f = model.Form1;
    bool started = false;

    // A user's Enter in a text box: the field's KeyPress with code 13.
    void Enter(ui::Control& c) { model.UserKeyPress(c, int{ui::KeyEnter}); }
    void Type(ui::TextBox& box, const std::string& text) { box.Text = text; }
    void TypeAndEnter(ui::TextBox& box, const std::string& text) {
        box.Text = text;
        Enter(box);
    }
    // Choosing a list item with a double-click.
    void Choose(ui::ListBox& list, int index) {
        list.Select(index);
        model.UserDblClick(list);
    }
};

} // namespace testsupport
