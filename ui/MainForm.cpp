#include "ui/MainForm.h"

#include "calc/NumberText.h"

namespace ui {

MainForm::MainForm(WindowModel& model) : m_model(model) {
    AttachListHandlers();
    AttachPlaceAndDateHandlers();
    AttachGirthAndDeclineHandlers();
    AttachWindowHandlers();
}

void MainForm::DisableField(Control& control) {
    control.BackColor = InactiveBack;
    control.Enabled = false;
}

void MainForm::DisableFields(std::initializer_list<Control*> controls) {
    for (Control* c : controls)
        DisableField(*c);
}

void MainForm::ResetAgeAndYear(AgeReset how) {
    for (Label* l : {&Form().TotalAge, &Form().PlantingYear}) {
        l->ForeColor = NormalText;
        if (how != AgeReset::Blacken)
            l->BackColor = InactiveBack;
        if (how == AgeReset::GreyAndClose)
            l->Enabled = false;
    }
    Form().TotalAge.Caption = "0";
    Form().PlantingYear.Caption = CurrentYearText();
}

void MainForm::ClearTopFour() {
    Form1Window& f = Form();
    for (Label* l : {&f.CoreAge, &f.CoreArea, &f.CoreRingWidth, &f.AnnualGrowth})
        l->BackColor = InactiveBack;
}

void MainForm::ShowTopFour() {
    Form1Window& f = Form();
    for (Label* l : {&f.CoreAge, &f.CoreArea, &f.CoreRingWidth, &f.AnnualGrowth})
        l->BackColor = ActiveBack;
}

void MainForm::ClearRemainder() {
    Form1Window& f = Form();
    for (Label* l : {&f.BasalMinusCore, &f.OuterAge, &f.StemDiameter, &f.StemRadius, &f.TotalBasal})
        l->BackColor = InactiveBack;
}

void MainForm::SetResultButtons(bool active) {
    for (CommandButton* b : {&Form().PrintData, &Form().DataBase}) {
        b->font.bold = active;
        b->Enabled = active;
    }
}

void MainForm::IsHelpOn() {
    if (m_help)
        m_help->IsHelpOn();
}

int MainForm::CurrentYear() const {
    const Clock* clock = m_model.Services().clock;
    return clock ? clock->Today().year : 0;
}

std::string MainForm::CurrentYearText() const {
    return calc::WholeNumberForm(CurrentYear());
}

std::string MainForm::CurrentShortDate() const {
    const Platform& p = m_model.Services();
    if (!p.clock || !p.locale)
        return {};
    return p.locale->ShortDate(p.clock->Today());
}

} // namespace ui
