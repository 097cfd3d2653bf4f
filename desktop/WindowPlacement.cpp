// SPDX-License-Identifier: GPL-3.0-or-later
// The windows' sizes and places: each window's widget follows its record's caption, height,
// enabled state and visibility, and is placed where the screen has room on its first show.

#include "desktop/WindowPlacement.h"

#include "ShownText.h"
#include "desktop/Binding.h"

#include <QMenuBar>
#include <QScreen>
#include <QWidget>

#include <algorithm>
#include <utility>

namespace desktop {

QPoint PlaceOnScreen(const QRect& design, const QRect& mainWindow, const QRect& available) {
    // The gap the design leaves between the main window and the help window.
    constexpr int Gap = 8;
    const auto within = [&available](QPoint at, QSize size) {
        const int x = std::clamp(at.x(), available.left(),
                                 std::max(available.left(), available.right() + 1 - size.width()));
        const int y = std::clamp(at.y(), available.top(),
                                 std::max(available.top(), available.bottom() + 1 - size.height()));
        return QPoint(x, y);
    };
    if (available.contains(design))
        return design.topLeft();
    if (!mainWindow.isNull()) {
        const int y = within(design.topLeft(), design.size()).y();
        for (const int x : {mainWindow.right() + 1 + Gap, mainWindow.left() - Gap - design.width()})
            if (const QRect beside({x, y}, design.size()); available.contains(beside))
                return beside.topLeft();
    }
    return within(design.topLeft(), design.size());
}

void Binding::ApplyWindow(WindowPair& pair) {
    ui::Window& w = *pair.window;
    if (pair.caption != w.Caption || pair.height < 0) {
        pair.widget->setWindowTitle(Q(w.Caption));
        pair.caption = w.Caption;
    }
    if (pair.height != w.Height) {
        const bool main = w.id == ui::WindowId::Form1;
        const int width = Px(w.width - BorderTwips);
        const int clientHeight = Px(w.Height - (main ? MainWindowFrameTwips : DialogFrameTwips));
        if (main) {
            pair.client->setFixedSize(width, clientHeight);
            m_main->setFixedSize(width, clientHeight + m_menuBar->sizeHint().height());
        } else {
            pair.widget->setFixedSize(width, clientHeight);
        }
        pair.height = w.Height;
    }
    if (pair.enabled != w.Enabled) {
        pair.widget->setEnabled(w.Enabled);
        pair.enabled = w.Enabled;
    }
    if (pair.shown != w.shown) {
        if (w.shown && !std::exchange(pair.placed, true))
            Place(pair);
        if (w.shown && m_model.ActiveWindow() != w.id)
            ExpectActive(m_model.ActiveWindow());
        pair.widget->setVisible(w.shown);
        pair.shown = w.shown;
    }
}

// The first show puts a window where the screen has room for it; later shows leave it where the
// user left it.
void Binding::Place(WindowPair& pair) {
    QWidget* top = pair.widget;
    const ui::Window& w = *pair.window;
    const QRect design(QPoint(Px(w.left), Px(w.top)), top->frameSize());
    const bool main = top == m_main;
    const QRect beside = main ? QRect() : m_main->frameGeometry();
    const QScreen* screen = (main ? top : m_main)->screen();
    if (!screen)
        return;
    top->move(PlaceOnScreen(design, beside, screen->availableGeometry()));
}

} // namespace desktop
