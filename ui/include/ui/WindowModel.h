// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The window model: the three windows as records, the keyboard focus, the handlers attached per
// control and event, and the operations handlers use (focus, show, hide, close, beep, message
// box). It is the truth about the screen; the binding in desktop/ mirrors it.
//
// Focus follows the toolkit's rules: a SetFocus runs the target's GotFocus within the caller;
// the focus is marked before GotFocus runs, so a SetFocus on the control that already has the
// focus runs nothing. Each window remembers its own focused control, so coming back to a window
// does not run GotFocus again. A disabled or hidden control, or one in a hidden or disabled
// window, receives no events and refuses the focus.

#include "ui/Platform.h"
#include "ui/Windows.h"

#include <array>
#include <functional>
#include <string>
#include <unordered_map>

namespace ui {

// Key codes the handlers look at.
inline constexpr int KeyEnter = 13;
inline constexpr int KeySpace = 32;

// The platform help file that F1 opens.
inline constexpr const char* PlatformHelpFile = "Veltrum.hlp";

struct ControlHandlers {
    std::function<void()> GotFocus;
    // The key code may be replaced; a text box then receives the replaced character.
    std::function<void(int& keyCode)> KeyPress;
    std::function<void()> Click;
    std::function<void()> DblClick;
};

struct WindowHandlers {
    std::function<void()> Load;
    std::function<void()> Unload;
};

class WindowModel {
public:
    explicit WindowModel(Platform platform);
    WindowModel(const WindowModel&) = delete;
    WindowModel& operator=(const WindowModel&) = delete;

    Form1Window Form1;
    HelpVeltrumWindow HelpVeltrum;
    AboutVeltrumWindow AboutVeltrum;

    const Platform& Services() const { return m_platform; }

    // Attaching handlers.
    ControlHandlers& On(const Control& control);
    WindowHandlers& On(const Window& window);
    std::function<void()>& OnClick(const MenuItem& item);

    Window& WindowOf(WindowId id);
    Window& WindowOf(const Control& control) { return WindowOf(control.owner); }
    template <class F> void ForEachWindow(F&& f) { f(Form1), f(HelpVeltrum), f(AboutVeltrum); }

    // Operations of the handlers.
    bool SetFocus(Control& control);
    // The control with the keyboard focus in the active window, or null.
    Control* Focused() const;
    Control* FocusedIn(WindowId id) const;
    WindowId ActiveWindow() const { return m_active; }
    // Creates the window (its Load runs) the first time; later calls do nothing.
    void Load(Window& window);
    // Shows the window, creating it if needed. An activated window gets the keyboard focus on
    // its first enabled control once the current event is done (see RunPendingFocus).
    void Show(Window& window, bool activate = true);
    void Hide(Window& window);
    // Unloads the window: its Unload runs, and it returns to its design state, hidden.
    void Close(Window& window);
    void Beep();
    void MessageBox(const std::string& title, const std::string& text, MessageIcon icon);
    // Every window closes and the program is to end.
    void EndProgram();
    bool Ended() const { return m_ended; }

    // Events from the user; the binding and the tests call these. Each delivers a pending
    // focus once its handler is done.
    void UserFocus(Control& control);
    void UserKeyPress(Control& control, int& keyCode);
    void UserKeyPress(Control& control, int&& keyCode) { UserKeyPress(control, keyCode); }
    void UserClick(Control& control);
    void UserDblClick(Control& control);
    void UserMenu(MenuItem& item);
    void UserClose(Window& window);
    void UserContextHelp();
    // Gives the focus a shown window is waiting for; the program calls it once start-up is done.
    void RunPendingFocus();

    // A control that can receive events now.
    bool Receives(const Control& control);

    int BeepCount() const { return m_beeps; }

private:
    Platform m_platform;
    std::unordered_map<const Control*, ControlHandlers> m_controlHandlers;
    std::unordered_map<const Window*, WindowHandlers> m_windowHandlers;
    std::unordered_map<const MenuItem*, std::function<void()>> m_menuHandlers;
    std::array<Control*, 3> m_focus{};
    WindowId m_active = WindowId::Form1;
    Control* m_pendingFocus = nullptr;
    bool m_ended = false;
    int m_beeps = 0;

    // A user event on a control: its handler runs if the control receives events, then the
    // pending focus is given.
    template <class Handler, class... Args>
    void Deliver(Control& control, Handler ControlHandlers::*handler, Args&... args);
    Control* FirstFocusable(Window& window);
    void ResetToDesign(Window& window);
};

} // namespace ui
