// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/Menus.h"

namespace ui {

Menus::Menus(WindowModel& model) : m_model(model) {
    Form1Window& f = m_model.Form1;
    // Closing the main window ends the program at once, whatever else is open; nothing is saved.
    m_model.On(f).Unload = [this] { m_model.EndProgram(); };
    m_model.OnClick(f.MenuFileExit) = [this] { m_model.Close(m_model.Form1); };
    m_model.OnClick(f.MenuHelpAbout) = [this] { ShowAbout(); };

    AboutVeltrumWindow& a = m_model.AboutVeltrum;
    m_model.On(a).Load = [this] { m_model.AboutVeltrum.VersionLevel.Caption = VersionText; };
    m_model.On(a.Ok).Click = [this] { m_model.Close(m_model.AboutVeltrum); };
}

void Menus::ShowAbout() {
    m_model.Show(m_model.AboutVeltrum);
}

} // namespace ui
