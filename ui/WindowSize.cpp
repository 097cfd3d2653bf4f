// The size toggle, the menus, the About box and the end of the program.

#include "ui/FixedValues.h"
#include "ui/MainForm.h"

#include <algorithm>
#include <cctype>

namespace ui {

namespace {
std::string Lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}
} // namespace

void MainForm::AttachWindowHandlers() {
    Form1Window& f = Form();
    m_model.On(f).Load = [this] {
        HelpTopic = 16;
        IsHelpOn();
        ClearTopFour();
        ClearRemainder();
    };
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
    Form1Window& f = Form();
    if (f.PageSize.Caption == "More") {
        HelpTopic = 18;
        IsHelpOn();
        f.Height = ExpandedHeight;
        f.PageSize.Caption = "Less";
        f.Logo.Visible = false;
    } else if (f.PageSize.Caption == "Less") {
        HelpTopic = 13;
        IsHelpOn();
        f.Height = CompactHeight;
        f.PageSize.Caption = "More";
        f.Logo.Visible = true;
    }
}

void MainForm::ApplyDisplaySetting(const std::string& setting) {
    Form1Window& f = Form();
    const std::string s = Lower(setting);
    if (s == "more") {
        HelpTopic = 18;
        f.Height = ExpandedHeight;
        f.PageSize.Caption = "Less";
        f.Logo.Visible = false;
    } else if (s == "less") {
        HelpTopic = 13;
        f.Height = CompactHeight;
        f.PageSize.Caption = "More";
        f.Logo.Visible = true;
    }
}

void MainForm::ShowAbout() {
    m_model.Show(m_model.AboutVeltrum);
}

} // namespace ui
