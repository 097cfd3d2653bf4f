// SPDX-License-Identifier: GPL-3.0-or-later
// The size toggle, the menus, the About box and the end of the program.

#include "calc/TextCase.h"
#include "ui/FixedValues.h"
#include "ui/MainForm.h"

namespace ui {

namespace {

// The two sizes of the main window: expanded shows the intermediate figures where the compact
// view has the logo. The button offers the other size.
struct View {
    std::int16_t topic;
    std::int16_t height;
    const char* pageSize;
    bool logo;
};
constexpr View Expanded{ExpandedViewTopic, ExpandedHeight, "Less", false};
constexpr View Compact{CompactViewTopic, CompactHeight, "More", true};

void SetView(MainForm& form, const View& view) {
    Form1Window& f = form.Form();
    form.HelpTopic = view.topic;
    f.Height = view.height;
    f.PageSize.Caption = view.pageSize;
    f.Logo.Visible = view.logo;
}

} // namespace

void MainForm::AttachWindowHandlers() {
    Form1Window& f = Form();
    m_model.On(f).Load = [this] { ShowHelpTopic(AboutTopic, Greys::AllFigures); };
    // Closing the main window ends the program at once, whatever else is open; nothing is saved.
    m_model.On(f).Unload = [this] { m_model.EndProgram(); };
    m_model.On(f.PageSize).Click = [this] { PageSizeClick(); };
    m_model.OnClick(f.MenuFileExit) = [this] { m_model.Close(Form()); };
    m_model.OnClick(f.MenuHelpAbout) = [this] { ShowAbout(); };

    AboutVeltrumWindow& a = m_model.AboutVeltrum;
    m_model.On(a).Load = [this] { m_model.AboutVeltrum.VersionLevel.Caption = VersionText; };
    m_model.On(a.Ok).Click = [this] { m_model.Close(m_model.AboutVeltrum); };
}

void MainForm::PageSizeClick() {
    const std::string& caption = Form().PageSize.Caption;
    const View* view = caption == "More" ? &Expanded : caption == "Less" ? &Compact : nullptr;
    if (!view)
        return;
    SetView(*this, *view);
    // The topic of the new size; the lookup touches nothing of the main window's size.
    IsHelpOn();
}

void MainForm::ApplyDisplaySetting(const std::string& setting) {
    const std::string s = calc::FoldedCase(setting);
    if (s == "more")
        SetView(*this, Expanded);
    else if (s == "less")
        SetView(*this, Compact);
}

void MainForm::ShowAbout() {
    m_model.Show(m_model.AboutVeltrum);
}

} // namespace ui
