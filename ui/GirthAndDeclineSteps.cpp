// The last fields of the entry: the girth gives the outer figures, the decline years the age and
// the planting year; then the notes open and the two buttons become active.

#include "calc/AgeCalculation.h"
#include "calc/NumberText.h"
#include "ui/FixedValues.h"
#include "ui/MainForm.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <optional>
#include <string_view>

namespace ui {

namespace {

constexpr const char* TooSmall = "Too small !";
constexpr const char* TooLarge = "Too large !";

// The number read in a text; a number beyond double range keeps only its sign.
double ReadOrInfinite(std::string_view text) {
    if (const std::optional<double> n = calc::ReadNumber(text))
        return *n;
    const std::size_t first = text.find_first_not_of(" \t\n");
    const bool negative = first != std::string_view::npos && text[first] == '-';
    return negative ? -std::numeric_limits<double>::infinity()
                    : std::numeric_limits<double>::infinity();
}

// Whether a girth the arithmetic could not convert lies below zero; feet and inches are read
// apart, as the conversion reads them.
bool NegativeGirth(std::string_view text, std::string_view unit) {
    double n = 0;
    const std::size_t point = text.find('.');
    if (unit == "Feet" && point != std::string_view::npos)
        n = ReadOrInfinite(text.substr(0, point)) * 12 + ReadOrInfinite(text.substr(point + 1));
    else
        n = ReadOrInfinite(text);
    return n < 0;
}

// Whether an outer age beyond 16 bits lies below zero: a stem smaller than the core, or a core
// whose rounded area leaves a negative increment.
bool NegativeOuterAge(float girthCm, const calc::CoreFigures& core) {
    const double radius = std::nearbyint(girthCm / calc::PiValue) / 2;
    const double basalMinusCore = radius * radius * calc::PiValue - core.CoreAreaSqCm;
    return (basalMinusCore < 0) != (core.AnnualIncrement < 0);
}

} // namespace

void MainForm::GirthStep() {
    Form1Window& f = Form();
    auto refuse = [&](const char* refusal) {
        m_model.Beep();
        f.StemGirth.Text = refusal;
        f.StemGirth.BackColor = ErrorBack;
    };

    const calc::Result<calc::Girth> girth =
        calc::ConvertGirth(f.StemGirth.Text, Entry.SelectedUnit);
    if (!girth) {
        refuse(NegativeGirth(f.StemGirth.Text, Entry.SelectedUnit) ? TooSmall : TooLarge);
        return;
    }
    Entry.GirthCm = girth->GirthCm;
    if (Entry.GirthCm < MinGirthCm) {
        refuse(TooSmall);
        return;
    }
    if (Entry.GirthCm > MaxGirthCm) {
        refuse(TooLarge);
        return;
    }
    // Computed before anything is shown, so that a refusal leaves the window as it was.
    const calc::Result<calc::OuterFigures> outer =
        calc::CalculateOuterFigures(Entry.GirthCm, Entry.CoreFigures);
    if (!outer) {
        const bool negative = outer.Why() == calc::Refusal::OutOfRange &&
                              NegativeOuterAge(Entry.GirthCm, Entry.CoreFigures);
        refuse(negative ? TooSmall : TooLarge);
        return;
    }

    f.StemGirth.BackColor = ActiveBack;
    const std::string& shown = girth->DisplayText;
    f.StemGirth.Text = shown.substr(std::min(shown.find_first_not_of(' '), shown.size()));

    Entry.OuterFigures = *outer;
    const char separator =
        m_model.Services().locale ? m_model.Services().locale->DecimalSeparator() : '.';
    auto show = [](Label& label, std::string caption) {
        label.Caption = std::move(caption);
        label.BackColor = ActiveBack;
    };
    show(f.StemDiameter, calc::WholeNumberForm(outer->DiameterCm));
    show(f.StemRadius, calc::ShortRealForm(outer->RadiusCm, separator));
    show(f.TotalBasal, calc::ShortRealForm(outer->TotalAreaSqCm, separator));
    show(f.BasalMinusCore, calc::ShortRealForm(outer->BasalMinusCoreSqCm, separator));
    show(f.OuterAge, calc::WholeNumberForm(outer->OuterAgeYears));

    // Only greyed and closed: a message shown earlier stays readable.
    DisableField(f.MiscNotes);

    ResetAgeAndYear(AgeReset::GreyAndClose);

    SetResultButtons(false);

    f.DeclineYears.Enabled = true;
    m_model.SetFocus(f.DeclineYears);
}

void MainForm::DeclineStep() {
    Form1Window& f = Form();
    // Three beeps in all, ErrorMessageSet sounding the third: the refusal has always sounded so.
    auto refuse = [&](bool tooSmall) {
        m_model.Beep();
        f.DeclineYears.Text = tooSmall ? TooSmall : TooLarge;
        f.DeclineYears.BackColor = ErrorBack;
        m_model.Beep();
        PendingMessage = tooSmall ? "Must be >= " + calc::SignedNumberForm(MinDeclineYears)
                                  : "Must be =< " + calc::SignedNumberForm(MaxDeclineYears);
        ErrorMessageSet();
    };

    // A number beyond 16 bits is refused by its sign, as one beyond the limits is.
    const double read = ReadOrInfinite(f.DeclineYears.Text);
    const std::optional<std::int16_t> rounded = calc::RoundTo16(read);
    if (!rounded) {
        refuse(read < 0);
        return;
    }
    const std::int16_t d = *rounded;
    Entry.DeclineYearsValue = d;
    if (d < MinDeclineYears) {
        refuse(true);
        return;
    }
    if (d > MaxDeclineYears) {
        refuse(false);
        return;
    }
    // An age or planting year beyond 16 bits is refused before anything is shown.
    const calc::Result<std::int16_t> age = calc::CalculateTotalAge(
        Entry.OuterFigures.OuterAgeYears, Entry.CoreFigures.CoreAgeYears, d);
    const calc::Result<std::int16_t> planted =
        age ? calc::CalculatePlantingYear(CurrentYear(), *age)
            : calc::Result<std::int16_t>(calc::Refusal::OutOfRange);
    if (!planted) {
        refuse(false);
        return;
    }

    ErrorMessageReset();

    f.DeclineYears.BackColor = ActiveBack;
    f.DeclineYears.Text = calc::WholeNumberForm(d);

    f.TotalAge.Caption = calc::WholeNumberForm(*age);
    f.TotalAge.Enabled = true;
    f.TotalAge.ForeColor = ResultText;
    f.TotalAge.BackColor = ActiveBack;

    f.PlantingYear.Caption = calc::WholeNumberForm(*planted);
    f.PlantingYear.Enabled = true;
    f.PlantingYear.ForeColor = ResultText;
    f.PlantingYear.BackColor = ActiveBack;

    SetResultButtons(false);

    f.MiscNotes.Enabled = true;
    m_model.SetFocus(f.MiscNotes);
}

} // namespace ui
