// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The binding of the window model to Qt widgets. It builds one widget per control, pairs them
// once by walking each window's typed members (each kind of control is mirrored by a type of
// its own, so the compiler knows what each control can be), applies the model's records to the
// widgets after each event, and turns widget events (focus in, key press, click, double-click,
// close, menu) into model events. Text and list selection flow both ways; every other property
// flows from the model to the screen. While the binding applies the model, the widget signals that
// this causes are not fed back as user events.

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
class QMainWindow;
class QWidget;

namespace desktop {

// Places and sizes: 15 twips to one logical pixel; Qt's high-DPI scaling does the rest.
inline constexpr int TwipsPerPixel = 15;
// The main window's Height includes caption, menu bar and borders: its client area shows the
// controls from top 0 down to Height less this.
inline constexpr int MainWindowFrameTwips = 750;
// The same for the help window and the About box, which have no menu bar.
inline constexpr int DialogFrameTwips = 150;
// A window's width includes its two borders.
inline constexpr int BorderTwips = 60;

// The window font names the design used, and the installed family that stands in for them.
void SubstituteDesignFonts();

// Where a window goes on first show: its design place when that lies wholly within the screen's
// available area; else beside the main window, right then left, at its design height; else the
// design place moved into the area, over the main window. The top-left corner stays on the
// screen even when the window is larger than the area. The main window passes no neighbour.
QPoint PlaceOnScreen(const QRect& design, const QRect& mainWindow, const QRect& available);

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
    QMainWindow* m_main = nullptr;
    bool m_applying = false;
    bool m_aboutBuilt = false;
    ui::WindowId m_lastActive = ui::WindowId::Form1;
    // The window that is to be active, for a moment after the binding asked for it or showed
    // another window without activating it; see FocusIn.
    ui::WindowId m_expectedActive = ui::WindowId::Form1;
    QElapsedTimer m_expectedSince;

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
