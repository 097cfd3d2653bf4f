// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The binding of the window model to Qt widgets. It builds one widget per control, pairs them
// once by walking each window's typed members (each kind of control is mirrored by a type of
// its own, so the compiler knows what each control can be), applies the model's records to the
// widgets after each event, and turns widget events (focus in, key press, click, double-click,
// close, menu) into model events. Text and list selection flow both ways; every other property
// flows from the model to the screen. While the binding applies the model, the widget signals that
// this causes are not fed back as user events.

#include "desktop/Look.h"
#include "desktop/WindowPlacement.h"
#include "ui/WindowModel.h"

#include <QElapsedTimer>
#include <QObject>
#include <QRect>
#include <QString>

#include <memory>
#include <unordered_map>
#include <vector>

class QAction;
class QKeyEvent;
class QMenuBar;
class QWidget;

namespace desktop {

class Binding : public QObject {
    Q_OBJECT
public:
    explicit Binding(ui::WindowModel& model);
    ~Binding() override;

    // Applies the model to the widgets, touching only what changed since the last sync; ends
    // the event loop once the program has ended.
    void Sync();

    // The About box is built the first time it is shown or one of these asks for it.
    QWidget* WidgetOf(const ui::Control& control);
    QWidget* WindowWidget(ui::WindowId id);
    QAction* ActionOf(const ui::MenuItem& item) const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // One control and its widget; MirrorOf<C> adds what a control of type C shows of its own.
    class Mirror;
    template <class C> class MirrorOf;
    struct WindowPair {
        ui::Window* window = nullptr;
        QWidget* widget = nullptr;
        QWidget* client = nullptr;
        // Pressed by the Escape key anywhere in the window.
        ui::CommandButton* cancel = nullptr;
        int height = -1;
        bool shown = false;
        bool placed = false;
        bool enabled = true;
        std::string caption;
    };
    struct AppliedMenu {
        std::string caption;
        bool enabled = true;
        bool visible = true;
    };

    ui::WindowModel& m_model;
    std::vector<std::unique_ptr<Mirror>> m_mirrors;
    std::unordered_map<const ui::Control*, Mirror*> m_byControl;
    std::unordered_map<const QObject*, Mirror*> m_byWidget;
    std::vector<WindowPair> m_windows;
    std::unordered_map<const ui::MenuItem*, QAction*> m_actions;
    std::unordered_map<const ui::MenuItem*, AppliedMenu> m_appliedMenus;
    QWidget* m_main = nullptr;
    QMenuBar* m_menuBar = nullptr;
    bool m_applying = false;
    bool m_aboutBuilt = false;
    ui::WindowId m_lastActive = ui::WindowId::Form1;
    // The window that is to be active, for a moment after the binding asked for it or showed
    // another window without activating it; see FocusIn.
    ui::WindowId m_expectedActive = ui::WindowId::Form1;
    QElapsedTimer m_expectedSince;

    // Makes the mirror of one control, its widget a child of the window's client area.
    template <class C> std::unique_ptr<Mirror> MakeMirror(C& control, QWidget* client);
    template <class W> void BuildWindow(W& window, QWidget* top, QWidget* client);
    void BuildMenus();
    void BuildAboutBox();
    // Runs a model event that the user caused, and shows its outcome; a widget signal that the
    // binding's own writes cause is not the user's.
    template <class F> void User(F&& event);
    void ApplyWindow(WindowPair& pair);
    void Place(WindowPair& pair);
    void ApplyFocus();
    Mirror* Find(const QObject* widget);
    WindowPair& WindowPairOf(ui::WindowId id);
    WindowPair* WindowPairOf(const QObject* widget);
    void ExpectActive(ui::WindowId id);
    void Activate(ui::WindowId id);
    void FocusIn(ui::Control& control, Qt::FocusReason reason);
    bool KeyPress(Mirror* mirror, ui::WindowId owner, QKeyEvent& key);
};

} // namespace desktop
