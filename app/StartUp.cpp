// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/StartUp.h"

#include "calc/Unit.h"
#include "data/SpeciesLoader.h"
#include "ui/FixedValues.h"

#include <initializer_list>
#include <variant>

namespace app {

bool StartUp(ui::MainForm& form, help::HelpSystem& help, data::FileSystem& files,
             data::LineReader& reader) {
    ui::WindowModel& model = form.Model();
    ui::Form1Window& f = form.Form();

    form.HelpTopic = ui::AboutTopic;
    help.HelpOn = false;

    model.Load(f);
    f.Height = ui::CompactHeight;

    f.VersionLevel.Caption = ui::VersionText;
    model.Load(model.AboutVeltrum);
    model.AboutVeltrum.VersionLevel.Caption = ui::VersionText;

    for (ui::Control* c : std::initializer_list<ui::Control*>{
             &f.Location, &f.GridRef, &f.MeasureDate, &f.TreeCategory, &f.UnitsOfMeasurement,
             &f.StemGirth, &f.DeclineYears, &f.MiscNotes, &f.Species, &f.TotalAge, &f.PlantingYear,
             &f.Picture1})
        c->BackColor = ui::InactiveBack;

    f.TotalAge.Caption = "0";
    f.PlantingYear.Caption = form.CurrentYearText();

    auto loaded = data::LoadSpeciesData(
        files, reader, [&form](const std::string& setting) { form.ApplyDisplaySetting(setting); });
    if (const auto* fault = std::get_if<data::DataFileError>(&loaded)) {
        model.MessageBox(data::DataFileErrorTitle, data::DataFileErrorText(*fault, ui::LineBreak),
                         ui::MessageIcon::Critical);
        model.Close(f);
        model.EndProgram();
        return false;
    }
    form.Species = std::move(std::get<data::SpeciesData>(loaded));
    const data::SpeciesData& s = form.Species;

    f.TreeType.Clear();
    for (const std::string& name : s.TreeTypeNames)
        f.TreeType.AddItem(name);
    f.TreeType.Select(s.DefaultTreeType - 1);

    f.UnitsOfMeasurement.Clear();
    for (const calc::UnitRow& unit : calc::Units)
        f.UnitsOfMeasurement.AddItem(std::string(unit.name));

    f.TreeCategory.Clear();
    for (const std::string& name : s.CategoryNames)
        f.TreeCategory.AddItem(name);

    f.Location.Text = s.DefaultLocation;
    f.GridRef.Text = s.DefaultGridRef;
    f.MeasureDate.Text = s.DefaultDate;
    f.MiscNotes.Text = s.DefaultNotes;

    model.Show(f);
    help.StartUpHelp(s.HelpSetting);
    return true;
}

} // namespace app
