// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The main window's handlers assembled: the entry steps, the message area, the size toggle and
// the menus over one window model, with the species data they read and the current help topic.
// The start-up and the help system reach the window through the operations named here; the
// steps themselves only through the events of the window model, as the user does.

#include "data/SpeciesData.h"
#include "ui/CurrentTopic.h"
#include "ui/EntryState.h"
#include "ui/EntrySteps.h"
#include "ui/Menus.h"
#include "ui/MessageArea.h"
#include "ui/Record.h"
#include "ui/WindowModel.h"
#include "ui/WindowSize.h"

#include <cstdint>
#include <string>

namespace ui {

class MainForm {
public:
    explicit MainForm(WindowModel& model);
    MainForm(const MainForm&) = delete;
    MainForm& operator=(const MainForm&) = delete;

    // Start-up: the main window created in its neutral state, before the data file is read.
    void StartNeutral();
    // Start-up: the data file's species data kept for the steps, its lists and default texts
    // filled in.
    void UseSpeciesData(data::SpeciesData species);
    // Start-up: a faulty data file shows the critical box, closes the main window and ends the
    // program.
    void EndWithFault(const std::string& title, const std::string& text);
    // Start-up: the main window shown.
    void Show();
    // The display setting of the data file: "more" or "less" in any case, else no change.
    void ApplyDisplaySetting(const std::string& setting) { m_size.ApplyDisplaySetting(setting); }

    // The help topic.
    void SetHelpHook(HelpHook* hook) { m_topic.SetHelpHook(hook); }
    std::int16_t HelpTopic() const { return m_topic.Number(); }
    void SetHelpTopic(std::int16_t topic) { m_topic.Set(topic); }
    void ShowCurrentTopic() { m_topic.ShowCurrentTopic(); }

    // What the window holds.
    const data::SpeciesData& Species() const { return m_species; }
    const EntryState& Entry() const { return m_steps.Entry(); }
    const std::string& LastMessage() const { return m_messages.Message(); }

    // The printer and the survey database behind "Print results" and "DataBase".
    void SetRecordServices(RecordServices services) { m_records.SetServices(services); }
    const std::string& SurveyFile() const { return m_records.SurveyFile(); }

    int CurrentYear() const;
    std::string CurrentYearText() const;

private:
    WindowModel& m_model;
    data::SpeciesData m_species; // filled once at start-up
    CurrentTopic m_topic;
    MessageArea m_messages;
    EntrySteps m_steps;
    WindowSize m_size;
    Menus m_menus;
    RecordKeeper m_records;
};

} // namespace ui
