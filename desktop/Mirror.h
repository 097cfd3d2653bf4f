// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The mirror of one control: its widget, what of the control it last showed, and the events of
// the widget that the binding passes to the model. The kinds of control each add a mirror of
// their own (Mirrors.cpp).

#include "ShownText.h"
#include "desktop/Binding.h"
#include "desktop/Look.h"
#include "desktop/WindowPlacement.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QPalette>
#include <QWidget>

#include <memory>
#include <optional>
#include <utility>

namespace desktop {

// Keeps what was last shown of a property, so that a sync touches only what changed: true when
// the model's value differs from what is shown, or nothing is shown yet.
template <class T> bool Changed(std::optional<T>& shown, const T& now) {
    if (shown && *shown == now)
        return false;
    shown = now;
    return true;
}

// What every control shows: place, name, focus, colours, font, enabled and visible. The kinds
// of control below add their own texts, items and pictures.
class Binding::Mirror {
public:
    // The palette roles a control's two colours go to; a closed field keeps its colours in the
    // disabled group too, so a message stays readable on grey.
    struct Roles {
        QPalette::ColorRole back;
        QPalette::ColorRole fore;
        bool keptWhenClosed;
    };

    Mirror(Binding& binding, ui::Control& control, Roles roles)
        : m_binding(binding), m_control(control), m_roles(roles) {}
    virtual ~Mirror() = default;
    Mirror(const Mirror&) = delete;
    Mirror& operator=(const Mirror&) = delete;

    ui::Control& Control() const { return m_control; }
    QWidget* Widget() const { return m_widget; }

    void Apply() {
        ui::Control& c = m_control;
        if (Changed(m_colours, std::pair{c.BackColor, c.ForeColor})) {
            QPalette p = QApplication::palette(m_widget);
            SetRole(p, m_roles.back, c.BackColor, m_roles.keptWhenClosed);
            SetRole(p, m_roles.fore, c.ForeColor, m_roles.keptWhenClosed);
            // A widget already in the wanted colours or font is left alone: setting them
            // again would resolve and lay out the widget and its children once more.
            if (p != m_widget->palette())
                m_widget->setPalette(p);
        }
        if (Changed(m_font, c.font))
            if (const QFont font = FontFor(c.font); font != m_widget->font())
                m_widget->setFont(font);
        if (Changed(m_enabled, c.Enabled))
            m_widget->setEnabled(c.Enabled);
        if (Changed(m_visible, c.Visible))
            m_widget->setVisible(c.Visible);
        ApplyOwn();
    }

    // A click released on the widget is the control's Click.
    virtual bool TakesClicks() const { return false; }
    // After the model's KeyPress, which left the key as typed: whether the control has used it.
    virtual bool UsedKey(int) const { return false; }
    // The model's KeyPress replaced the key: the control receives the replacement.
    virtual void Receive(int) {}

    // The release that ends a double-click is not a click.
    bool inDoubleClick = false;

protected:
    // The face the widget shows the control's font in.
    virtual QFont FontFor(const ui::Font& font) const { return ToQFont(font); }
    // Gives the widget made for the control its place, name and focus, and its events to the
    // binding.
    void Attach(QWidget* widget) {
        m_widget = widget;
        const ui::Place& p = m_control.place;
        widget->setObjectName(Q(m_control.name));
        widget->setGeometry(Px(p.left), Px(p.top), Px(p.width), Px(p.height));
        widget->setFocusPolicy(m_control.TakesFocus() ? Qt::StrongFocus : Qt::NoFocus);
        if (!m_control.accessibleName.empty())
            widget->setAccessibleName(Q(m_control.accessibleName));
        if (!m_control.accessibleDescription.empty())
            widget->setAccessibleDescription(Q(m_control.accessibleDescription));
        widget->installEventFilter(&m_binding);
        // Lists and multi-line boxes get their mouse events on the viewport.
        if (auto* area = qobject_cast<QAbstractScrollArea*>(widget))
            area->viewport()->installEventFilter(&m_binding);
    }
    virtual void ApplyOwn() = 0;
    // The binding is writing to the widgets: the signals this causes are not the user's.
    bool Applying() const { return m_binding.m_applying; }
    const ui::Window& Owner() const { return m_binding.m_model.WindowOf(m_control.owner); }
    template <class F> void User(F&& event) { m_binding.User(std::forward<F>(event)); }

private:
    Binding& m_binding;
    ui::Control& m_control;
    QWidget* m_widget = nullptr;
    Roles m_roles;
    std::optional<std::pair<ui::Colour, ui::Colour>> m_colours;
    std::optional<ui::Font> m_font;
    std::optional<bool> m_enabled;
    std::optional<bool> m_visible;
};

template <class F> void Binding::User(F&& event) {
    if (m_applying)
        return;
    event(m_model);
    Sync();
}

extern template std::unique_ptr<Binding::Mirror> Binding::MakeMirror(ui::TextBox&, QWidget*);
extern template std::unique_ptr<Binding::Mirror> Binding::MakeMirror(ui::Label&, QWidget*);
extern template std::unique_ptr<Binding::Mirror> Binding::MakeMirror(ui::ListBox&, QWidget*);
extern template std::unique_ptr<Binding::Mirror> Binding::MakeMirror(ui::CommandButton&, QWidget*);
extern template std::unique_ptr<Binding::Mirror> Binding::MakeMirror(ui::PictureBox&, QWidget*);

} // namespace desktop
