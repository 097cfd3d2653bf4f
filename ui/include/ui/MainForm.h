// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The procedures and event handlers of the main window. Each step of the entry sequence reads
// and sets control records of the window model and moves the focus; nothing here draws.
//
// The sequence: TreeType, Location, GridRef, MeasureDate, TreeCategory, UnitsOfMeasurement,
// StemGirth, DeclineYears, MiscNotes. Accepting a field opens the next and greys and closes all
// later ones. MiscNotes doubles as the message area for refusals.
//
// The steps are private: the rest of the program reaches them only as the user does, through
// the events of the window model.

#include "data/SpeciesData.h"
#include "ui/EntryState.h"
#include "ui/FixedValues.h"
#include "ui/WindowModel.h"

#include <array>
#include <cstdint>
#include <initializer_list>
#include <string>

namespace ui {

// Shows the current help topic while help is on; the help library provides it.
class HelpHook {
public:
    virtual ~HelpHook() = default;
    virtual void IsHelpOn() = 0;
};

// The fields of the entry in their order; help topic n is that of the n-th.
std::array<Control*, 9> EntryFields(Form1Window& f);
// The help topic of one of the entry fields.
std::int16_t TopicOf(Form1Window& f, const Control& field);

class MainForm {
public:
    explicit MainForm(WindowModel& model);
    MainForm(const MainForm&) = delete;
    MainForm& operator=(const MainForm&) = delete;

    WindowModel& Model() { return m_model; }
    Form1Window& Form() { return m_model.Form1; }

    // Run-time values.
    data::SpeciesData Species; // filled once at start-up
    EntryState Entry;
    std::int16_t HelpTopic = AboutTopic;
    std::string PendingMessage;
    void SetHelpHook(HelpHook* hook) { m_help = hook; }

    void IsHelpOn();
    // The display setting of the data file: "more" or "less" in any case, else no change.
    void ApplyDisplaySetting(const std::string& setting);

    int CurrentYear() const;
    std::string CurrentYearText() const;

private:
    WindowModel& m_model;
    HelpHook* m_help = nullptr;

    // The locale's decimal separator, in which the window shows its figures and may be typed.
    char DecimalSeparator() const;

    // The handlers of the entry fields and their buttons; those of the window, its size toggle,
    // menus and About box.
    void AttachEntryHandlers();
    void AttachWindowHandlers();

    // Which result labels showing a help topic greys: none, those the girth gives, or all.
    enum class Greys { Nothing, Remainder, AllFigures };
    void ShowHelpTopic(std::int16_t topic, Greys greys = Greys::Nothing);

    // Shared procedures.
    void DisableField(Control& control);
    void ClearTopFour();
    void ShowTopFour();
    void ClearRemainder();
    void DisableFields(std::initializer_list<Control*> controls);
    // The end of an accepted place or tree type: the later fields close, the notes and the age
    // go back to their normal look, and the next field opens with the focus.
    void MoveOn(std::initializer_list<Control*> later, Control& next);
    // "Print results" and "DataBase" are bold and active only while the notes are open.
    void SetResultButtons(bool active);
    // How far accepting a step takes back the age and planting year: every such step shows
    // "0" and the current year in black; some also grey them, and some also close them.
    enum class AgeReset { Blacken, Grey, GreyAndClose };
    void ResetAgeAndYear(AgeReset how);
    std::string CurrentShortDate() const;

    // The message area.
    void ErrorMessageSet();
    void ErrorMessageReset();

    // The list steps.
    void TestSelectedTreeType();
    void TestTreeCategory();
    void TestUnitsOfMeasurement();

    // Location, grid reference and date.
    void LocationStep();
    void GridStep();
    void DateStep();
    void MeasureSetUp();

    // Girth and decline years.
    void GirthStep();
    void DeclineStep();

    // Window size, menus and the About box.
    void PageSizeClick();
    void ShowAbout();
};

} // namespace ui
