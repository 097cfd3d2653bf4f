// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/MainForm.h"

#include "calc/Estimate.h"
#include "calc/Unit.h"
#include "ui/FixedValues.h"

#include <initializer_list>
#include <utility>

namespace ui {

// The members attach their handlers as they are built; the species data is filled later and
// read by reference.
MainForm::MainForm(WindowModel& model)
    : m_model(model), m_messages(model), m_steps(model, m_species, m_topic, m_messages),
      m_size(model, m_topic), m_menus(model),
      m_records(model, m_steps.Entry(), m_species, m_topic) {}

// Puts the main window into its state before any species data is there. The Load comes first, so
// that whatever a Load handler writes is overwritten by the lines below, not the reverse.
void MainForm::StartNeutral() {
    Form1Window& f = m_model.Form1;
    m_topic.Set(AboutTopic);

    m_model.Load(f);
    f.Height = CompactHeight;

    f.VersionLevel.Caption = VersionText;
    m_model.Load(m_model.AboutVeltrum);
    m_model.AboutVeltrum.VersionLevel.Caption = VersionText;

    // The design leaves Species, TotalAge and PlantingYear white. Finished wants a white
    // background on the last two, so they have to be grey until DeclineStep paints them.
    for (Control* c : std::initializer_list<Control*>{
             &f.Location, &f.GridRef, &f.MeasureDate, &f.TreeCategory, &f.UnitsOfMeasurement,
             &f.StemGirth, &f.DeclineYears, &f.MiscNotes, &f.Species, &f.TotalAge, &f.PlantingYear,
             &f.TreePicture})
        c->BackColor = InactiveBack;

    f.TotalAge.Caption = "0";
    f.PlantingYear.Caption = CurrentYearText();
}

// Close returns early when the main window was never loaded, so the program is ended explicitly as
// well; a second EndProgram does nothing.
void MainForm::EndWithFault(const std::string& title, const std::string& text) {
    m_model.MessageBox(title, text, MessageIcon::Critical);
    m_model.Close(m_model.Form1);
    m_model.EndProgram();
}

void MainForm::UseSpeciesData(data::SpeciesData species) {
    m_species = std::move(species);
    m_messages.SetDefaultNotes(m_species.DefaultNotes);
    const data::SpeciesData& s = m_species;
    Form1Window& f = m_model.Form1;

    f.TreeType.Clear();
    // Row order is meaningful: TreeTypeStep uses the row number as the index into SpeciesNames and
    // PictureFiles.
    for (const std::string& name : s.TreeTypeNames)
        f.TreeType.AddItem(name);
    // The default tree type counts from one and the list from zero: type 1 selects row 0.
    f.TreeType.Select(s.DefaultTreeType - 1);

    f.UnitsOfMeasurement.Clear();
    // UnitStep looks the chosen row up in calc::Units, so the rows must keep the order of that
    // table.
    for (const calc::UnitRow& unit : calc::Units)
        f.UnitsOfMeasurement.AddItem(std::string(unit.name));

    f.TreeCategory.Clear();
    for (const std::string& name : s.CategoryNames)
        f.TreeCategory.AddItem(name);

    f.Location.Text = s.DefaultLocation;
    f.GridRef.Text = s.DefaultGridRef;
    f.MeasureDate.Text = s.DefaultDate;
    f.MiscNotes.Text = s.DefaultNotes;
}

void MainForm::Show() {
    m_model.Show(m_model.Form1);
}

int MainForm::CurrentYear() const {
    return ui::CurrentYear(m_model.Services());
}

std::string MainForm::CurrentYearText() const {
    return ui::CurrentYearText(m_model.Services());
}

} // namespace ui
