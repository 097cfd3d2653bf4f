// SPDX-License-Identifier: GPL-3.0-or-later
#include "desktop/Binding.h"

#include "Mirror.h"
#include "ShownText.h"
#include "desktop/Look.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QVBoxLayout>

#include <algorithm>
#include <type_traits>
#include <utility>

namespace desktop {

namespace {

// How long the platform may take to deliver an activation the binding asked for.
constexpr qint64 ActivationMs = 500;

Qt::WindowFlags FixedBorderFlags(const ui::Window& w) {
    Qt::WindowFlags flags =
        Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint;
    flags |= (w.border == ui::BorderStyle::FixedDialog) ? Qt::Dialog : Qt::Window;
    if (w.minimiseButton)
        flags |= Qt::WindowMinimizeButtonHint;
    return flags;
}

// The character code a key press gives the model: Enter, or a printable ASCII character typed
// without Ctrl, Alt or Meta; 0 for any other key.
int KeyCode(const QKeyEvent& key) {
    if (key.modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
        return 0;
    if (key.key() == Qt::Key_Return || key.key() == Qt::Key_Enter)
        return ui::KeyEnter;
    const QString text = key.text();
    if (text.size() == 1 && text.at(0).unicode() >= 32 && text.at(0).unicode() < 127)
        return text.at(0).unicode();
    return 0;
}

// The windows are plain top-level widgets, which assistive tools would otherwise see as
// anonymous fillers: they are windows.
QAccessibleInterface* TopLevelAsWindow(const QString& className, QObject* object) {
    if (className != QLatin1String("QWidget") || !object || !object->isWidgetType())
        return nullptr;
    auto* widget = static_cast<QWidget*>(object);
    return widget->isWindow() ? new QAccessibleWidget(widget, QAccessible::Window) : nullptr;
}

} // namespace

Binding::Binding(ui::WindowModel& model) : m_model(model) {
    ApplyDesignLook();
    QApplication::setQuitOnLastWindowClosed(false);
    static const bool windowsNamed = (QAccessible::installFactory(TopLevelAsWindow), true);
    (void)windowsNamed;

    // The main window is its menu bar over its client area, laid out as a main window lays
    // them out; it has no docks, tool bars or status bar, so no main window is made for it.
    // It takes drops as a main window does.
    m_main = new QWidget(nullptr, FixedBorderFlags(model.Form1));
    m_main->setAcceptDrops(true);
    auto* mainClient = new QWidget(m_main);
    m_menuBar = new QMenuBar(m_main);
    auto* mainLayout = new QVBoxLayout(m_main);
    mainLayout->setContentsMargins(0, 0, 0, 0);
    mainLayout->setSpacing(0);
    mainLayout->setMenuBar(m_menuBar);
    mainLayout->addWidget(mainClient);
    BuildWindow(model.Form1, m_main, mainClient);
    BuildMenus();

    auto* help = new QWidget(m_main, FixedBorderFlags(model.HelpVeltrum));
    // Showing help must not take the keyboard focus from the field in use.
    help->setAttribute(Qt::WA_ShowWithoutActivating);
    BuildWindow(model.HelpVeltrum, help, help);

    // The About box is built when it is first shown or asked for.
    Sync();
}

Binding::~Binding() {
    // Widgets going away move the focus; none of that is the user's doing.
    m_applying = true;
    delete m_main;
}

template <class W> void Binding::BuildWindow(W& window, QWidget* top, QWidget* client) {
    top->setObjectName(Q(window.name));
    top->move(Px(window.left), Px(window.top));
    top->installEventFilter(this);
    WindowPair& pair = m_windows.emplace_back();
    pair.window = &window;
    pair.widget = top;
    pair.client = client;
    std::vector<std::pair<int, QWidget*>> tabOrder;
    window.ForEachControl([&]<class C>(C& c) {
        auto& mirror = m_mirrors.emplace_back(MakeMirror(c, client));
        m_byControl[&c] = mirror.get();
        m_byWidget[mirror->Widget()] = mirror.get();
        if (c.TakesFocus())
            tabOrder.emplace_back(c.tabIndex, mirror->Widget());
        if constexpr (std::is_same_v<C, ui::CommandButton>)
            if (c.cancel)
                pair.cancel = &c;
    });
    std::sort(tabOrder.begin(), tabOrder.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });
    for (std::size_t i = 1; i < tabOrder.size(); ++i)
        QWidget::setTabOrder(tabOrder[i - 1].second, tabOrder[i].second);
}

void Binding::BuildMenus() {
    QMenu* current = nullptr;
    m_model.Form1.ForEachMenuItem([&](ui::MenuItem& item) {
        QAction* action = nullptr;
        if (item.topLevel) {
            current = m_menuBar->addMenu(Q(item.Caption));
            current->setObjectName(Q(item.name));
            action = current->menuAction();
        } else {
            action = current->addAction(Q(item.Caption));
            connect(action, &QAction::triggered, this,
                    [this, &item] { User([&item](ui::WindowModel& m) { m.UserMenu(item); }); });
        }
        action->setObjectName(Q(item.name));
        m_actions[&item] = action;
        m_appliedMenus[&item] = {item.Caption, true, true};
    });
}

Binding::Mirror* Binding::Find(const QObject* widget) {
    // A viewport stands for its list or text box.
    for (const QObject* o = widget;
         o && !(o->isWidgetType() && static_cast<const QWidget*>(o)->isWindow()); o = o->parent()) {
        if (auto it = m_byWidget.find(o); it != m_byWidget.end())
            return it->second;
    }
    return nullptr;
}

Binding::WindowPair& Binding::WindowPairOf(ui::WindowId id) {
    return *std::find_if(m_windows.begin(), m_windows.end(),
                         [id](const WindowPair& w) { return w.window->id == id; });
}

Binding::WindowPair* Binding::WindowPairOf(const QObject* widget) {
    for (WindowPair& w : m_windows)
        if (w.widget == widget)
            return &w;
    return nullptr;
}

void Binding::BuildAboutBox() {
    if (m_aboutBuilt)
        return;
    m_aboutBuilt = true;
    const bool applying = std::exchange(m_applying, true);
    const std::size_t first = m_mirrors.size();
    auto* about = new QWidget(m_main, FixedBorderFlags(m_model.AboutVeltrum));
    BuildWindow(m_model.AboutVeltrum, about, about);
    // Shown, it is applied by the sync that shows it, in turn with the other windows.
    if (!m_model.AboutVeltrum.shown) {
        for (std::size_t i = first; i < m_mirrors.size(); ++i)
            m_mirrors[i]->Apply();
        ApplyWindow(m_windows.back());
    }
    m_applying = applying;
}

QWidget* Binding::WidgetOf(const ui::Control& control) {
    if (control.owner == ui::WindowId::AboutVeltrum)
        BuildAboutBox();
    auto it = m_byControl.find(&control);
    return it == m_byControl.end() ? nullptr : it->second->Widget();
}

QWidget* Binding::WindowWidget(ui::WindowId id) {
    if (id == ui::WindowId::AboutVeltrum)
        BuildAboutBox();
    for (const WindowPair& w : m_windows)
        if (w.window->id == id)
            return w.widget;
    return nullptr;
}

QAction* Binding::ActionOf(const ui::MenuItem& item) const {
    auto it = m_actions.find(&item);
    return it == m_actions.end() ? nullptr : it->second;
}

bool Binding::eventFilter(QObject* watched, QEvent* event) {
    if (m_applying)
        return false;
    if (WindowPair* w = WindowPairOf(watched)) {
        if (event->type() == QEvent::Close) {
            event->ignore();
            m_model.UserClose(*w->window);
            Sync();
            return true;
        }
        if (event->type() == QEvent::KeyPress)
            return KeyPress(nullptr, w->window->id, *static_cast<QKeyEvent*>(event));
        return false;
    }
    Mirror* m = Find(watched);
    if (!m)
        return false;
    ui::Control& c = m->Control();
    switch (event->type()) {
    case QEvent::FocusIn:
        if (watched == m->Widget())
            FocusIn(c, static_cast<QFocusEvent*>(event)->reason());
        return false;
    case QEvent::KeyPress:
        return KeyPress(m, c.owner, *static_cast<QKeyEvent*>(event));
    case QEvent::MouseButtonDblClick:
        m->inDoubleClick = true;
        return false;
    case QEvent::MouseButtonRelease: {
        const bool endsDoubleClick = std::exchange(m->inDoubleClick, false);
        auto* mouse = static_cast<QMouseEvent*>(event);
        auto* w = static_cast<QWidget*>(watched);
        if (!endsDoubleClick && m->TakesClicks() && mouse->button() == Qt::LeftButton &&
            w->rect().contains(mouse->position().toPoint())) {
            m_model.UserClick(c);
            Sync();
        }
        return false;
    }
    default:
        return false;
    }
}

void Binding::ExpectActive(ui::WindowId id) {
    m_expectedActive = id;
    m_expectedSince.start();
}

void Binding::Activate(ui::WindowId id) {
    QWidget* top = WindowWidget(id);
    if (!top->isVisible() || QApplication::activeWindow() == top)
        return;
    ExpectActive(id);
    top->raise();
    top->activateWindow();
}

// Activations arrive late, and the offscreen platform and some compositors activate every window
// shown, even one shown without activation. A focus-in that an activation brings into another
// window than the expected one, while that one is on its way, is stale: the model does not
// follow it, and the expected window is asked for again.
void Binding::FocusIn(ui::Control& control, Qt::FocusReason reason) {
    if (m_expectedSince.isValid()) {
        const bool byActivation =
            reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason;
        if (control.owner == m_expectedActive || m_expectedSince.elapsed() >= ActivationMs) {
            m_expectedSince.invalidate();
        } else if (byActivation) {
            Activate(m_expectedActive);
            return;
        }
    }
    m_model.UserFocus(control);
    Sync();
}

bool Binding::KeyPress(Mirror* mirror, ui::WindowId owner, QKeyEvent& key) {
    if (key.key() == Qt::Key_F1) {
        m_model.UserContextHelp();
        Sync();
        return true;
    }
    if (key.key() == Qt::Key_Escape && key.modifiers() == Qt::NoModifier) {
        ui::CommandButton* cancel = WindowPairOf(owner).cancel;
        if (!cancel)
            return false;
        m_model.UserClick(*cancel);
        Sync();
        return true;
    }
    int code = mirror ? KeyCode(key) : 0;
    if (code == 0)
        return false;
    const int sent = code;
    m_model.UserKeyPress(mirror->Control(), code);
    Sync();
    if (code == sent)
        return mirror->UsedKey(code);
    // The handler replaced the key: the control receives the replacement, 0 swallows it.
    if (code != 0)
        mirror->Receive(code);
    return true;
}

void Binding::ApplyFocus() {
    const ui::WindowId active = m_model.ActiveWindow();
    if (active != m_lastActive) {
        m_lastActive = active;
        Activate(active);
    }
    QWidget* top = WindowWidget(active);
    // Compared with the window's own focus child, which Qt also moves when a widget closes.
    if (ui::Control* focus = m_model.Focused())
        if (QWidget* w = WidgetOf(*focus); w->isEnabled() && top->focusWidget() != w)
            w->setFocus(Qt::OtherFocusReason);
}

void Binding::Sync() {
    if (m_model.AboutVeltrum.shown)
        BuildAboutBox();
    m_applying = true;
    for (auto& mirror : m_mirrors)
        mirror->Apply();
    m_model.Form1.ForEachMenuItem([this](ui::MenuItem& item) {
        AppliedMenu& a = m_appliedMenus[&item];
        QAction* action = m_actions[&item];
        if (a.caption != item.Caption)
            action->setText(Q(a.caption = item.Caption));
        if (a.enabled != item.Enabled)
            action->setEnabled(a.enabled = item.Enabled);
        if (a.visible != item.Visible)
            action->setVisible(a.visible = item.Visible);
    });
    for (WindowPair& w : m_windows)
        ApplyWindow(w);
    ApplyFocus();
    m_applying = false;
    if (m_model.Ended())
        QCoreApplication::quit();
}

} // namespace desktop
