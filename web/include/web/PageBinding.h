// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The page's binding: the program assembled over the page's platform, its controls found by
// window and name, the page's keys, taps, focus and clicks turned into the model's events, and
// the model's records written out whole for the page to mirror on its elements after each
// event (the page compares and applies what changed, as the desktop binding's sync does).

#include "app/Program.h"
#include "web/PageSurvey.h"
#include "web/WebPlatform.h"

#include <map>
#include <memory>
#include <string>
#include <string_view>

namespace web {

struct PageSettings {
    ui::DateOrder dateOrder = ui::DateOrder::DayMonthYear;
    std::string dateSeparator = "/";
    char decimalSeparator = '.';
};

class PageBinding {
public:
    explicit PageBinding(const PageSettings& settings);
    PageBinding(const PageBinding&) = delete;
    PageBinding& operator=(const PageBinding&) = delete;

    // The files the program reads: "Trees.dat", "Veltrum.TXT" and the pictures.
    void PutFile(const std::string& name, std::string bytes);
    void SetToday(int year, int month, int day);
    // Start-up and the first focus; false when "Trees.dat" was faulty (the box is an event).
    bool Start();

    // The user's doings, by window and control name. An unknown name does nothing.
    // KeyPress returns the key code after the handler: the same code lets the element take
    // the key, 0 swallows it, another code is what the element receives instead.
    int KeyPress(const std::string& window, const std::string& control, int code);
    void TextChanged(const std::string& window, const std::string& control,
                     const std::string& text);
    void Selected(const std::string& window, const std::string& control, int index);
    void Focus(const std::string& window, const std::string& control);
    void Click(const std::string& window, const std::string& control);
    void DblClick(const std::string& window, const std::string& control);
    void Menu(const std::string& item);
    void Close(const std::string& window);
    void ContextHelp();

    // A tree that "DataBase" kept on an earlier visit, as its row of the survey table.
    void PutKeptRow(const std::string& row) { m_survey.PutKept(row); }
    // The kept trees as a survey table, for the survey program.
    std::string KeptCsv() const { return m_survey.Csv(); }
    std::string KeptGeoJson() const { return m_survey.GeoJson(); }

    // Every window, control and menu item as JSON, with the focus and the help topic.
    std::string State();
    // What the platform asked since the last call (beeps, boxes, help contexts), and the trees
    // "DataBase" has kept since, as JSON.
    std::string TakeEvents();

    ui::WindowModel& Model() { return m_program->model; }

private:
    ui::Window* FindWindow(const std::string& name);
    ui::Control* Find(const std::string& window, const std::string& control);

    PageClock m_clock;
    PageLocale m_locale;
    PageFiles m_files;
    PageImages m_images{m_files};
    PageSignals m_signals;
    PageSurvey m_survey;
    std::unique_ptr<app::Program> m_program;
    std::map<std::pair<std::string, std::string>, ui::Control*> m_controls;
    std::size_t m_lastStateSize = 0;
};

} // namespace web
