// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The entry steps of the main window. Each step reads and sets control records of the window
// model and moves the focus; nothing here draws.
//
// The sequence: TreeType, Location, GridRef, MeasureDate, TreeCategory, UnitsOfMeasurement,
// StemGirth, DeclineYears, MiscNotes. Accepting a field opens the next and greys and closes all
// later ones. MiscNotes doubles as the message area for refusals.
//
// The steps are private: the rest of the program reaches them only as the user does, through
// the events of the window model.

#include "data/SpeciesData.h"
#include "ui/CurrentTopic.h"
#include "ui/EntryState.h"
#include "ui/MessageArea.h"
#include "ui/WindowModel.h"

#include <array>
#include <cstdint>
#include <initializer_list>
#include <string>

namespace ui {

// The fields of the entry in their order; help topic n is that of the n-th.
std::array<Control*, 9> EntryFields(Form1Window& f);
// The help topic of one of the entry fields.
std::int16_t TopicOf(Form1Window& f, const Control& field);

// The caption beside the age: "140 to 233", or "no range" where no neighbouring category gives
// an age.
std::string AgeRangeCaption(const calc::AgeRange& range);

// The year of the platform's clock; 0 without one.
int CurrentYear(const Platform& platform);
std::string CurrentYearText(const Platform& platform);

class EntrySteps {
public:
    // The species data is read as each step runs: it may be filled after the handlers attach.
    EntrySteps(WindowModel& model, const data::SpeciesData& species, CurrentTopic& topic,
               MessageArea& messages);
    EntrySteps(const EntrySteps&) = delete;
    EntrySteps& operator=(const EntrySteps&) = delete;

    const EntryState& Entry() const { return m_entry; }

private:
    WindowModel& m_model;
    const data::SpeciesData& m_species;
    CurrentTopic& m_topic;
    MessageArea& m_messages;
    EntryState m_entry;

    Form1Window& Form() { return m_model.Form1; }
    // The locale's decimal separator, in which the window shows its figures and may be typed.
    char DecimalSeparator() const;
    int CurrentYear() const { return ui::CurrentYear(m_model.Services()); }
    std::string CurrentShortDate() const;

    // The handlers of the entry fields and their buttons, and the window's first topic.
    void AttachHandlers();

    // Which figures showing a help topic greys: none, the outer figures that the girth gives, or
    // all, the core figures of the category too.
    enum class Greys { Nothing, OuterFigures, AllFigures };
    void ShowHelpTopic(std::int16_t topic, Greys greys = Greys::Nothing);

    // Shared procedures.
    void DisableField(Control& control);
    // The core figures are the category's: core age, core area, ring width and annual growth.
    void GreyCoreFigures();
    void ShowCoreFigures();
    // The outer figures are the girth's: basal area less core, outer age, stem diameter and
    // radius, and total basal area.
    void GreyOuterFigures();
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

    // The list steps.
    void TreeTypeStep();
    void CategoryStep();
    void UnitStep();

    // Location, grid reference and date.
    void LocationStep();
    void GridStep();
    void DateStep();
    // The end of an accepted date: the category list opens.
    void AcceptDate();

    // Girth and decline years.
    void GirthStep();
    void DeclineStep();
};

} // namespace ui
