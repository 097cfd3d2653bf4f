// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The whole program on the window model, assembled as the program is, reading its files from the
// working directory; clock, locale, images and message boxes are stand-ins that cost next to
// nothing, so the figures are the model's own work.

#include "app/Program.h"
#include "data/FileSystem.h"
#include "ui/DateText.h"
#include "ui/Platform.h"

#include <charconv>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace bench {

// 20 December 2026, written and read day/month/year.
struct BenchPlatform : ui::Clock, ui::Locale, ui::ImageLoader, ui::MessageBoxes {
    struct Picture : ui::Image {
        int WidthPixels() const override { return 97; }
        int HeightPixels() const override { return 137; }
    };
    std::shared_ptr<const ui::Image> picture = std::make_shared<Picture>();
    int messageBoxes = 0;

    ui::CivilDate Today() const override { return {2026, 12, 20}; }
    std::string ShortDate(const ui::CivilDate& d) const override {
        char text[16] = "00/00/";
        std::to_chars(text + (d.day < 10 ? 1 : 0), text + 2, d.day);
        std::to_chars(text + (d.month < 10 ? 4 : 3), text + 5, d.month);
        const auto end = std::to_chars(text + 6, text + sizeof text, d.year).ptr;
        return {text, end};
    }
    std::optional<ui::CivilDate> ToDate(std::string_view text,
                                        std::string_view delimiters) const override {
        return ui::ParseDateText(text, ui::DateOrder::DayMonthYear, delimiters);
    }
    char DecimalSeparator() const override { return '.'; }
    std::shared_ptr<const ui::Image> Load(const std::string&) override { return picture; }
    void Show(const std::string&, const std::string&, ui::MessageIcon) override { ++messageBoxes; }
    ui::Platform Get() { return {this, this, this, nullptr, this, nullptr}; }
};

struct BenchProgram {
    BenchPlatform platform;
    data::FolderFiles files;
    app::Program program{platform.Get(), files};
    ui::WindowModel& model = program.model;
    ui::MainForm& form = program.form;
    help::HelpSystem& help = program.help;
    ui::Form1Window& f = model.Form1;

    // Start-up, then the focus the shown main window waits for, as after the first event.
    bool Start() { return program.Start(); }

    void Enter(ui::Control& c) { model.UserKeyPress(c, int{ui::KeyEnter}); }
    void Choose(ui::ListBox& list, int index) {
        model.UserFocus(list);
        list.Select(index);
        model.UserDblClick(list);
    }

    // One whole estimate on the sample data, the way a user goes: the first tree type, the
    // default place, grid reference and date, the default category, centimetres, a girth of
    // 300 and 10 decline years. Ends with the focus in the notes.
    void WholeEstimate() {
        Choose(f.TreeType, 0);
        Enter(f.Location);
        Enter(f.GridRef);
        Enter(f.MeasureDate);
        Choose(f.TreeCategory, form.Species().DefaultCategory - 1);
        Choose(f.UnitsOfMeasurement, 2);
        f.StemGirth.Text = "300";
        Enter(f.StemGirth);
        f.DeclineYears.Text = "10";
        Enter(f.DeclineYears);
    }

    // Whether the last estimate ended as it should: age shown, focus in the notes, no beep.
    bool EstimateFinished() const {
        return model.Focused() == &f.MiscNotes && f.TotalAge.Caption != "0" &&
               model.BeepCount() == 0;
    }
};

} // namespace bench
