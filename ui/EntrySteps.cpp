// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/EntrySteps.h"

#include "calc/NumberText.h"
#include "ui/FixedValues.h"

#include <algorithm>
#include <utility>

namespace ui {

std::array<Control*, 9> EntryFields(Form1Window& f) {
    return {&f.TreeType,           &f.Location,  &f.GridRef,      &f.MeasureDate, &f.TreeCategory,
            &f.UnitsOfMeasurement, &f.StemGirth, &f.DeclineYears, &f.MiscNotes};
}

std::int16_t TopicOf(Form1Window& f, const Control& field) {
    const std::array<Control*, 9> fields = EntryFields(f);
    return static_cast<std::int16_t>(std::find(fields.begin(), fields.end(), &field) -
                                     fields.begin() + 1);
}

namespace {

// The labels of the two figure groups.
std::array<Label*, 4> CoreFigures(Form1Window& f) {
    return {&f.CoreAge, &f.CoreArea, &f.CoreRingWidth, &f.AnnualGrowth};
}
std::array<Label*, 5> OuterFigures(Form1Window& f) {
    return {&f.BasalMinusCore, &f.OuterAge, &f.StemDiameter, &f.StemRadius, &f.TotalBasal};
}

} // namespace

int CurrentYear(const Platform& platform) {
    return platform.clock ? platform.clock->Today().year : 0;
}

std::string CurrentYearText(const Platform& platform) {
    return calc::WholeNumberForm(CurrentYear(platform));
}

EntrySteps::EntrySteps(WindowModel& model, const data::SpeciesData& species, CurrentTopic& topic,
                       MessageArea& messages)
    : m_model(model), m_species(species), m_topic(topic), m_messages(messages) {
    AttachHandlers();
}

void EntrySteps::AttachHandlers() {
    Form1Window& f = Form();
    // A field that gains the focus opens: enabled and white, with its help topic shown and the
    // figures that depend on it greyed.
    struct Opener {
        Control* field;
        Greys greys;
        // What else the field does as it opens, before its topic is shown.
        void (*also)(EntrySteps&);
    };
    const Opener openers[] = {
        {&f.Location, Greys::AllFigures, nullptr},
        {&f.GridRef, Greys::Nothing, nullptr},
        {&f.MeasureDate, Greys::AllFigures, nullptr},
        // A category chosen earlier is not remembered; a default beyond the list selects none.
        {&f.TreeCategory, Greys::AllFigures,
         [](EntrySteps& steps) {
             steps.Form().TreeCategory.Select(steps.m_species.DefaultCategory - 1);
         }},
        // 0-based, unlike the default category.
        {&f.UnitsOfMeasurement, Greys::OuterFigures,
         [](EntrySteps& steps) {
             steps.Form().UnitsOfMeasurement.Select(steps.m_species.DefaultUnit);
         }},
        {&f.StemGirth, Greys::OuterFigures, nullptr},
        {&f.DeclineYears, Greys::Nothing, nullptr},
        // Reached by the decline step, and by a click into an open error message.
        {&f.MiscNotes, Greys::Nothing, [](EntrySteps& steps) { steps.SetResultButtons(true); }},
    };
    for (const Opener& o : openers) {
        m_model.On(*o.field).GotFocus = [this, o, topic = TopicOf(f, *o.field)] {
            o.field->Enabled = true;
            o.field->BackColor = ActiveBack;
            if (o.also)
                o.also(*this);
            ShowHelpTopic(topic, o.greys);
        };
    }
    m_model.On(f.TreeType).GotFocus = [this] {
        ShowHelpTopic(TopicOf(Form(), Form().TreeType), Greys::AllFigures);
    };

    // Each step runs on Enter in its field; a list's also on the space bar and a double-click.
    using Step = void (EntrySteps::*)();
    const std::pair<Control*, Step> textSteps[] = {{&f.Location, &EntrySteps::LocationStep},
                                                   {&f.GridRef, &EntrySteps::GridStep},
                                                   {&f.MeasureDate, &EntrySteps::DateStep},
                                                   {&f.StemGirth, &EntrySteps::GirthStep},
                                                   {&f.DeclineYears, &EntrySteps::DeclineStep}};
    for (const auto& [field, step] : textSteps) {
        m_model.On(*field).KeyPress = [this, step = step](int& keyCode) {
            if (keyCode == KeyEnter)
                (this->*step)();
        };
    }
    const std::pair<Control*, Step> listSteps[] = {{&f.TreeType, &EntrySteps::TreeTypeStep},
                                                   {&f.TreeCategory, &EntrySteps::CategoryStep},
                                                   {&f.UnitsOfMeasurement, &EntrySteps::UnitStep}};
    for (const auto& [list, step] : listSteps) {
        m_model.On(*list).KeyPress = [this, step = step](int& keyCode) {
            if (keyCode == KeyEnter || keyCode == KeySpace)
                (this->*step)();
        };
        m_model.On(*list).DblClick = [this, step = step] { (this->*step)(); };
    }

    // A click greys the figures; gaining the focus leaves them as they are.
    m_model.On(f.GridRef).Click = [this] {
        ShowHelpTopic(TopicOf(Form(), Form().GridRef), Greys::AllFigures);
    };
    // "Print results" and "DataBase" are the record's (ui/Record.h).

    m_model.On(f).Load = [this] { ShowHelpTopic(AboutTopic, Greys::AllFigures); };
}

void EntrySteps::ShowHelpTopic(std::int16_t topic, Greys greys) {
    m_topic.Show(topic);
    if (greys == Greys::AllFigures)
        GreyCoreFigures();
    if (greys != Greys::Nothing)
        GreyOuterFigures();
}

void EntrySteps::DisableField(Control& control) {
    control.BackColor = InactiveBack;
    control.Enabled = false;
}

void EntrySteps::DisableFields(std::initializer_list<Control*> controls) {
    for (Control* c : controls)
        DisableField(*c);
}

void EntrySteps::MoveOn(std::initializer_list<Control*> later, Control& next) {
    DisableFields(later);
    m_messages.ClearError();
    ResetAgeAndYear(AgeReset::Blacken);
    SetResultButtons(false);
    next.Enabled = true;
    m_model.SetFocus(next);
}

void EntrySteps::ResetAgeAndYear(AgeReset how) {
    for (Label* l : {&Form().TotalAge, &Form().PlantingYear}) {
        l->ForeColor = NormalText;
        if (how != AgeReset::Blacken)
            l->BackColor = InactiveBack;
        if (how == AgeReset::GreyAndClose)
            l->Enabled = false;
    }
    Form().TotalAge.Caption = "0";
    Form().AgeRange.Caption.clear();
    Form().PlantingYear.Caption = CurrentYearText(m_model.Services());
}

void EntrySteps::GreyCoreFigures() {
    for (Label* l : CoreFigures(Form()))
        l->BackColor = InactiveBack;
}

void EntrySteps::ShowCoreFigures() {
    for (Label* l : CoreFigures(Form()))
        l->BackColor = ActiveBack;
}

void EntrySteps::GreyOuterFigures() {
    for (Label* l : OuterFigures(Form()))
        l->BackColor = InactiveBack;
}

void EntrySteps::SetResultButtons(bool active) {
    for (CommandButton* b : {&Form().PrintData, &Form().DataBase}) {
        b->font.bold = active;
        b->Enabled = active;
    }
}

char EntrySteps::DecimalSeparator() const {
    const Locale* locale = m_model.Services().locale;
    return locale ? locale->DecimalSeparator() : '.';
}

std::string EntrySteps::CurrentShortDate() const {
    const Platform& p = m_model.Services();
    if (!p.clock || !p.locale)
        return {};
    return p.locale->ShortDate(p.clock->Today());
}

} // namespace ui
