// SPDX-License-Identifier: GPL-3.0-or-later
// Where and when the tree was measured: the location, the grid reference and the date. None of
// them enters the calculation; accepting the date opens the category list.

#include "ui/DateText.h"
#include "ui/EntrySteps.h"
#include "ui/FixedValues.h"

#include <cstddef>
#include <string_view>

namespace ui {

namespace {

// The texts are UTF-8; a length limit counts characters, not bytes.
std::size_t CharacterCount(std::string_view text) {
    std::size_t count = 0;
    for (char c : text)
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80)
            ++count;
    return count;
}

bool HoldsADelimiter(std::string_view text, std::string_view delimiters) {
    for (std::size_t i = 0; i < delimiters.size();) {
        const std::size_t n = CharacterLength(delimiters, i);
        if (text.find(delimiters.substr(i, n)) != std::string_view::npos)
            return true;
        i += n;
    }
    return false;
}

bool EndsInDigit(std::string_view text) {
    return !text.empty() && text.back() >= '0' && text.back() <= '9';
}

} // namespace

void EntrySteps::LocationStep() {
    Form1Window& f = Form();
    if (CharacterCount(f.Location.Text) > static_cast<std::size_t>(MaxLocationLength)) {
        m_model.Beep();
        f.Location.Text = "Too long !";
        f.Location.BackColor = ErrorBack;
        return;
    }
    // The location's own background is left alone: pink after a refusal until it next gains
    // the focus.
    MoveOn({&f.MeasureDate, &f.TreeCategory, &f.UnitsOfMeasurement, &f.StemGirth, &f.DeclineYears},
           f.GridRef);
}

void EntrySteps::GridStep() {
    Form1Window& f = Form();
    MoveOn({&f.TreeCategory, &f.UnitsOfMeasurement, &f.StemGirth, &f.DeclineYears}, f.MeasureDate);
}

void EntrySteps::DateStep() {
    Form1Window& f = Form();
    const std::string text = f.MeasureDate.Text;

    // The keyword is case-sensitive: "today" goes on to the tests below.
    if (text.empty() || text == "Today") {
        f.MeasureDate.Text = CurrentShortDate();
        AcceptDate();
        return;
    }
    if (text == "Measurement-Date" || text == "Please enter a date") {
        m_model.Beep();
        f.MeasureDate.Text = "Please enter a date";
        f.MeasureDate.BackColor = ErrorBack;
        return;
    }

    std::string message;
    if (!HoldsADelimiter(text, m_species.DateDelimiters)) {
        message = "Incorrect date format";
    } else if (!EndsInDigit(text)) {
        message = "Incorrect YEAR format";
    } else {
        const Locale* locale = m_model.Services().locale;
        const std::optional<CivilDate> date =
            locale ? locale->ToDate(text, m_species.DateDelimiters) : std::nullopt;
        if (!date) {
            message = "Incorrect date format";
        } else if (date->year > CurrentYear()) {
            // Only the years count: a later day of this year is accepted.
            message = "You cannot have a measure date in the future!";
        } else {
            AcceptDate();
            return;
        }
    }
    // The field keeps its text and background, and the focus stays in it.
    m_messages.ShowError(message);
}

void EntrySteps::AcceptDate() {
    Form1Window& f = Form();
    f.MeasureDate.BackColor = ActiveBack;
    DisableFields({&f.UnitsOfMeasurement, &f.StemGirth, &f.DeclineYears});
    m_messages.ClearError();
    // The planting year keeps its caption here; it only turns black.
    f.TotalAge.Caption = "0";
    f.AgeRange.Caption.clear();
    f.TotalAge.ForeColor = NormalText;
    f.PlantingYear.ForeColor = NormalText;
    SetResultButtons(false);
    f.TreeCategory.Enabled = true;
    f.TreeCategory.Select(0);
    m_model.SetFocus(f.TreeCategory);
}

} // namespace ui
