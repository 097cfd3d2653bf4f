// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The main window's menus, the About box and the end of the program. The Help > Help toggle is
// the help library's.

#include "ui/WindowModel.h"

namespace ui {

class Menus {
public:
    // Attaches the handlers of File > Exit, Help > About, the About box and the main window's
    // closing.
    explicit Menus(WindowModel& model);
    Menus(const Menus&) = delete;
    Menus& operator=(const Menus&) = delete;

private:
    WindowModel& m_model;

    void ShowAbout();
};

} // namespace ui
