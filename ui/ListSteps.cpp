// SPDX-License-Identifier: GPL-3.0-or-later
// The three list steps: the tree type (species and picture), the category (the core figures)
// and the unit of the girth.

#include "calc/Estimate.h"
#include "data/SpeciesData.h"
#include "ui/EntrySteps.h"
#include "ui/FixedValues.h"

namespace ui {

namespace {

std::size_t Position(std::int16_t oneBased) {
    return static_cast<std::size_t>(oneBased - 1);
}

} // namespace

void EntrySteps::TreeTypeStep() {
    Form1Window& f = Form();
    if (!f.TreeType.HasSelection() ||
        static_cast<std::size_t>(f.TreeType.ListIndex) >= m_species.SpeciesNames.size()) {
        m_model.Beep();
        return;
    }
    m_entry.SelectedTreeType = static_cast<std::int16_t>(f.TreeType.ListIndex + 1);
    const std::size_t tree = Position(m_entry.SelectedTreeType);

    f.TreePicture.Enabled = true;
    const std::string& pictureFile = m_species.PictureFiles[tree];
    if (pictureFile != data::NoPictureFile) {
        // A missing or unreadable file leaves the box empty; the step goes on.
        ImageLoader* images = m_model.Services().images;
        f.TreePicture.Picture = images ? images->Load(pictureFile) : nullptr;
        f.TreePicture.Visible = true;
    } else {
        // The old image stays in the box, unseen.
        f.TreePicture.Visible = false;
    }

    f.Species.Enabled = true;
    f.Species.BackColor = ActiveBack;
    f.Species.font.italic = true;
    f.Species.font.bold = true;
    f.Species.font.size = 10;
    f.Species.ForeColor = ResultText;
    f.Species.Caption = m_species.SpeciesNames[tree];

    MoveOn({&f.GridRef, &f.MeasureDate, &f.TreeCategory, &f.UnitsOfMeasurement, &f.StemGirth,
            &f.DeclineYears},
           f.Location);
}

void EntrySteps::CategoryStep() {
    Form1Window& f = Form();
    if (!f.TreeCategory.HasSelection()) {
        m_model.Beep();
        return;
    }
    m_entry.SelectedCategory = static_cast<std::int16_t>(f.TreeCategory.ListIndex + 1);

    const calc::CoreEntry core = calc::ReadCoreCell(
        data::CoreCellOf(m_species, m_entry.SelectedTreeType, m_entry.SelectedCategory),
        data::NoDataCell);
    if (!core.figures) {
        // Two beeps in all for a refused core cell, ShowError sounding the second.
        m_model.Beep();
        m_messages.ShowError(std::string(core.refusal));
        return;
    }

    m_messages.ClearError();

    m_entry.CoreFigures = *core.figures;
    calc::CoreCaptions captions = calc::CaptionsOf(*core.figures, DecimalSeparator());
    f.CoreAge.Caption = std::move(captions.CoreAge);
    f.CoreArea.Caption = std::move(captions.CoreArea);
    f.CoreRingWidth.Caption = std::move(captions.CoreRingWidth);
    f.AnnualGrowth.Caption = std::move(captions.AnnualGrowth);

    DisableFields({&f.StemGirth, &f.DeclineYears, &f.MiscNotes});

    ResetAgeAndYear(AgeReset::GreyAndClose);

    SetResultButtons(false);

    f.UnitsOfMeasurement.Enabled = true;
    m_model.SetFocus(f.UnitsOfMeasurement);

    ShowCoreFigures();
}

void EntrySteps::UnitStep() {
    Form1Window& f = Form();
    if (!f.UnitsOfMeasurement.HasSelection() ||
        static_cast<std::size_t>(f.UnitsOfMeasurement.ListIndex) >= calc::Units.size()) {
        m_model.Beep();
        return;
    }
    m_entry.SelectedUnit =
        calc::Units[static_cast<std::size_t>(f.UnitsOfMeasurement.ListIndex)].unit;

    DisableField(f.DeclineYears);
    // Only greyed and closed: a message shown earlier stays readable.
    DisableField(f.MiscNotes);

    ResetAgeAndYear(AgeReset::Grey);

    SetResultButtons(false);

    f.StemGirth.Enabled = true;
    m_model.SetFocus(f.StemGirth);
}

} // namespace ui
