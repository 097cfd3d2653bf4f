// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/WindowModel.h"

#include <climits>

namespace ui {

namespace {
// Keeps the state of the three windows apart from any toolkit: which are loaded and shown, which
// control has the focus, and which handlers belong to what. The User methods bring in what the
// user does, check that the target can receive it, run the handler and then carry out a focus
// change left pending by Show. Handlers in turn call SetFocus, Show, Close or EndProgram on the
// same model, so flags are set before a handler runs where a nested call depends on them. Once the
// program has ended, no control receives events.
std::size_t Slot(WindowId id) {
    return static_cast<std::size_t>(id);
}
} // namespace

WindowModel::WindowModel(Platform platform) : m_platform(platform) {}

// Handlers are found by the control's address, and asking for a control with none yet creates an
// empty set. Controls must therefore never move.
ControlHandlers& WindowModel::On(const Control& control) {
    return m_controlHandlers[&control];
}
WindowHandlers& WindowModel::On(const Window& window) {
    return m_windowHandlers[&window];
}
std::function<void()>& WindowModel::OnClick(const MenuItem& item) {
    return m_menuHandlers[&item];
}

Window& WindowModel::WindowOf(WindowId id) {
    switch (id) {
    case WindowId::HelpVeltrum:
        return HelpVeltrum;
    case WindowId::AboutVeltrum:
        return AboutVeltrum;
    case WindowId::Form1:
        break;
    }
    return Form1;
}

// Both the control and its window must be enabled and visible; a disabled window shuts out its
// controls.
bool WindowModel::Receives(const Control& control) {
    const Window& w = WindowOf(control);
    return control.Enabled && control.Visible && w.shown && w.Enabled && !m_ended;
}

bool WindowModel::SetFocus(Control& control) {
    if (!control.TakesFocus() || !Receives(control))
        return false;
    // The window becomes active even if the control already has its focus; in that case GotFocus
    // does not run again.
    m_active = control.owner;
    Control*& current = m_focus[Slot(control.owner)];
    if (current == &control)
        return true;
    // Stored before GotFocus runs, so that a handler which moves the focus on has the last word.
    current = &control;
    // An explicit focus replaces the one that Show left waiting for the same window.
    if (m_pendingFocus && m_pendingFocus->owner == control.owner)
        m_pendingFocus = nullptr;
    if (auto it = m_controlHandlers.find(&control);
        it != m_controlHandlers.end() && it->second.GotFocus)
        it->second.GotFocus();
    return true;
}

Control* WindowModel::Focused() const {
    return m_focus[Slot(m_active)];
}
Control* WindowModel::FocusedIn(WindowId id) const {
    return m_focus[Slot(id)];
}

void WindowModel::Load(Window& window) {
    if (window.loaded)
        return;
    // Set before the handler, so that a Load or Show from within it does not run it a second time.
    window.loaded = true;
    if (auto it = m_windowHandlers.find(&window); it != m_windowHandlers.end() && it->second.Load)
        it->second.Load();
}

// The lowest tabIndex wins, and on a tie the control visited first. Null means that nothing in the
// window can take the focus.
Control* WindowModel::FirstFocusable(Window& window) {
    Control* first = nullptr;
    int best = INT_MAX;
    auto consider = [&](Control& c) {
        if (c.TakesFocus() && c.Enabled && c.Visible && c.tabIndex < best) {
            best = c.tabIndex;
            first = &c;
        }
    };
    switch (window.id) {
    case WindowId::Form1:
        Form1.ForEachControl(consider);
        break;
    case WindowId::HelpVeltrum:
        HelpVeltrum.ForEachControl(consider);
        break;
    case WindowId::AboutVeltrum:
        AboutVeltrum.ForEachControl(consider);
        break;
    }
    return first;
}

void WindowModel::Show(Window& window, bool activate) {
    Load(window);
    // The Load handler may have ended the program, and then the window must not appear.
    if (m_ended)
        return;
    window.shown = true;
    if (!activate)
        return;
    m_active = window.id;
    // The focus waits until the current event is over, so GotFocus does not run in the middle of
    // the handler that called Show. A window that already has a focused control keeps it.
    if (!m_focus[Slot(window.id)])
        m_pendingFocus = FirstFocusable(window);
}

void WindowModel::Hide(Window& window) {
    window.shown = false;
    if (m_pendingFocus && m_pendingFocus->owner == window.id)
        m_pendingFocus = nullptr;
    if (m_active == window.id && window.id != WindowId::Form1)
        m_active = WindowId::Form1;
}

// Assigns into the existing object, so addresses stay the same and the handlers registered for the
// controls still apply.
void WindowModel::ResetToDesign(Window& window) {
    switch (window.id) {
    case WindowId::Form1:
        Form1 = Form1Window{};
        break;
    case WindowId::HelpVeltrum:
        HelpVeltrum = HelpVeltrumWindow{};
        break;
    case WindowId::AboutVeltrum:
        AboutVeltrum = AboutVeltrumWindow{};
        break;
    }
}

void WindowModel::Close(Window& window) {
    if (!window.loaded)
        return;
    // Unload runs while the window is still loaded and its controls are intact. A Close of the
    // same window from within this handler would run it again.
    if (auto it = m_windowHandlers.find(&window); it != m_windowHandlers.end() && it->second.Unload)
        it->second.Unload();
    Hide(window);
    m_focus[Slot(window.id)] = nullptr;
    // The main window's controls stay readable until the program ends; the others are created
    // afresh the next time they are shown.
    if (window.id != WindowId::Form1)
        ResetToDesign(window);
    window.loaded = false;
}

void WindowModel::Beep() {
    ++m_beeps;
    if (m_platform.beeper)
        m_platform.beeper->Beep();
}

void WindowModel::MessageBox(const std::string& title, const std::string& text, MessageIcon icon) {
    if (m_platform.messageBoxes)
        m_platform.messageBoxes->Show(title, text, icon);
}

// Hides the windows without running their Unload handlers. The main window's own Unload calls this
// method, and the guard makes further calls harmless.
void WindowModel::EndProgram() {
    if (m_ended)
        return;
    m_ended = true;
    m_pendingFocus = nullptr;
    ForEachWindow([](Window& w) { w.shown = false; });
}

void WindowModel::RunPendingFocus() {
    if (Control* c = m_pendingFocus) {
        // Cleared first, because GotFocus may show a window and leave a new pending focus, which
        // must not be lost. If the control can no longer receive, the request is simply dropped.
        m_pendingFocus = nullptr;
        SetFocus(*c);
    }
}

void WindowModel::UserFocus(Control& control) {
    SetFocus(control);
    RunPendingFocus();
}

// An event for a control that cannot receive it is dropped, but a pending focus is still carried
// out. Arguments go by reference, so a KeyPress handler can change the key code its caller sees.
template <class Handler, class... Args>
void WindowModel::Deliver(Control& control, Handler ControlHandlers::*handler, Args&... args) {
    if (Receives(control))
        if (auto it = m_controlHandlers.find(&control);
            it != m_controlHandlers.end() && it->second.*handler)
            (it->second.*handler)(args...);
    RunPendingFocus();
}

void WindowModel::UserKeyPress(Control& control, int& keyCode) {
    Deliver(control, &ControlHandlers::KeyPress, keyCode);
}

void WindowModel::UserClick(Control& control) {
    Deliver(control, &ControlHandlers::Click);
}

void WindowModel::UserDblClick(Control& control) {
    Deliver(control, &ControlHandlers::DblClick);
}

void WindowModel::UserMenu(MenuItem& item) {
    if (item.Enabled && item.Visible && Form1.shown && !m_ended)
        if (auto it = m_menuHandlers.find(&item); it != m_menuHandlers.end() && it->second)
            it->second();
    RunPendingFocus();
}

void WindowModel::UserClose(Window& window) {
    // After the end the other windows are hidden but still loaded: they must not unload now.
    if (m_ended)
        return;
    Close(window);
    RunPendingFocus();
}

void WindowModel::UserContextHelp() {
    // A help number of 0 means that the control has no topic, as with the tree picture.
    Control* c = Focused();
    if (c && c->helpContextId > 0 && m_platform.helpViewer)
        m_platform.helpViewer->ShowContext(PlatformHelpFile, c->helpContextId);
}

} // namespace ui
