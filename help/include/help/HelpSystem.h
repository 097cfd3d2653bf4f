// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The help window that follows the user: topic numbers set by the entry steps, topic texts read
// afresh from "Veltrum.TXT" on every lookup, and the switching of help on and off.

#include "data/FileSystem.h"
#include "data/LineReader.h"
#include "ui/MainForm.h"
#include "ui/WindowModel.h"

#include <istream>
#include <string>
#include <string_view>

namespace help {

inline constexpr const char* HelpFileName = "Veltrum.TXT";

class HelpSystem : public ui::HelpHook {
public:
    // Attaches the help window's handlers and the clicks that show a topic.
    HelpSystem(ui::WindowModel& model, ui::MainForm& form, data::FileSystem& files,
               data::LineReader& reader);

    // Shows the form's current topic while help is on and gives the focus back to the topic's
    // field.
    void ShowCurrentTopic() override;
    // Adds one body line of a topic to HelpText, "{Cr}" becoming a line break.
    void AppendBodyLine(std::string_view line);
    // The Help > Help toggle.
    void ToggleHelp();
    // The help setting of the data file: "ON" shows help, "OFF" creates the window hidden.
    void ApplyHelpSetting(const std::string& helpSetting);

    bool HelpOn = false;
    std::string HelpText;

private:
    ui::WindowModel& m_model;
    ui::MainForm& m_form;
    data::FileSystem& m_files;
    data::LineReader& m_reader;

    // Finds the form's current topic in the opened file and shows it in the help window.
    void ShowTopicFrom(data::TextFile& file);
    void GiveFocusBack();
};

} // namespace help
