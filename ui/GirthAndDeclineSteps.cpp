// SPDX-License-Identifier: GPL-3.0-or-later
// The last fields of the entry: the girth gives the outer figures, the decline years the age and
// the planting year; then the notes open and the two buttons become active.

#include "calc/Estimate.h"
#include "calc/NumberText.h"
#include "ui/EntrySteps.h"
#include "ui/FixedValues.h"

#include <string>
#include <utility>

namespace ui {

std::string AgeRangeCaption(const calc::AgeRange& range) {
    if (range.Empty())
        return "no range";
    return calc::WholeNumberForm(*range.ageLow) + " to " + calc::WholeNumberForm(*range.ageHigh);
}

void EntrySteps::GirthStep() {
    Form1Window& f = Form();
    const char separator = DecimalSeparator();
    // Computed before anything is shown, so that a refusal leaves the window as it was.
    const calc::GirthEntry girth = calc::ReadGirthEntry(f.StemGirth.Text, m_entry.SelectedUnit,
                                                        m_entry.CoreFigures, separator);
    if (girth.girthCm)
        m_entry.GirthCm = *girth.girthCm;
    if (girth.refusal != calc::EntryRefusal::None) {
        // The message area is not used for the girth.
        m_model.Beep();
        f.StemGirth.Text = std::string(calc::FieldText(girth.refusal));
        f.StemGirth.BackColor = ErrorBack;
        return;
    }

    f.StemGirth.BackColor = ActiveBack;
    f.StemGirth.Text = girth.shown;

    m_entry.OuterFigures = girth.outer;
    calc::OuterCaptions captions = calc::CaptionsOf(girth.outer, separator);
    auto show = [](Label& label, std::string& caption) {
        label.Caption = std::move(caption);
        label.BackColor = ActiveBack;
    };
    show(f.StemDiameter, captions.StemDiameter);
    show(f.StemRadius, captions.StemRadius);
    show(f.TotalBasal, captions.TotalBasal);
    show(f.BasalMinusCore, captions.BasalMinusCore);
    show(f.OuterAge, captions.OuterAge);

    // Only greyed and closed: a message shown earlier stays readable.
    DisableField(f.MiscNotes);

    ResetAgeAndYear(AgeReset::GreyAndClose);

    SetResultButtons(false);

    f.DeclineYears.Enabled = true;
    m_model.SetFocus(f.DeclineYears);
}

void EntrySteps::DeclineStep() {
    Form1Window& f = Form();
    const calc::DeclineEntry decline =
        calc::ReadDeclineEntry(f.DeclineYears.Text, m_entry.CoreFigures, m_entry.OuterFigures,
                               CurrentYear(), DecimalSeparator());
    if (decline.declineYears)
        m_entry.DeclineYearsValue = *decline.declineYears;
    if (decline.refusal != calc::EntryRefusal::None) {
        // Three beeps in all for a refused decline, ShowError sounding the third.
        m_model.Beep();
        f.DeclineYears.Text = std::string(calc::FieldText(decline.refusal));
        f.DeclineYears.BackColor = ErrorBack;
        m_model.Beep();
        m_messages.ShowError(calc::DeclineLimitText(decline.refusal));
        return;
    }

    m_messages.ClearError();

    f.DeclineYears.BackColor = ActiveBack;
    f.DeclineYears.Text = calc::WholeNumberForm(*decline.declineYears);

    f.TotalAge.Caption = calc::WholeNumberForm(decline.age);
    f.TotalAge.Enabled = true;
    f.TotalAge.ForeColor = ResultText;
    f.TotalAge.BackColor = ActiveBack;

    f.PlantingYear.Caption = calc::WholeNumberForm(decline.planted);
    f.PlantingYear.Enabled = true;
    f.PlantingYear.ForeColor = ResultText;
    f.PlantingYear.BackColor = ActiveBack;

    // The range: the same girth and decline with the neighbouring categories of the tree type.
    const calc::NeighbourCores neighbours = calc::NeighboursOf(
        m_entry.SelectedCategory, static_cast<std::int16_t>(m_species.CategoryNames.size()),
        [this](std::int16_t category) {
            return data::CoreCellOf(m_species, m_entry.SelectedTreeType, category);
        },
        data::NoDataCell);
    m_entry.AgeRange = calc::RangeOfAge(m_entry.OuterFigures, decline, neighbours, CurrentYear());
    m_entry.Cautions = calc::CautionsText(calc::CautionsOf(m_entry.OuterFigures));
    f.AgeRange.Caption = AgeRangeCaption(m_entry.AgeRange);

    SetResultButtons(false);

    f.MiscNotes.Enabled = true;
    m_model.SetFocus(f.MiscNotes);
}

} // namespace ui
