// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The controls of the window model: records of the properties the handlers touch. A window is a
// struct whose members are its controls, so a handler names a control as a typed member.
//
// How the members are named: a member in PascalCase (Enabled, Visible, BackColor, ForeColor,
// Caption, Text, ListIndex, Picture) is one of the control's own properties, under the name the
// window's forms give it; the handlers set it as the user goes, and the binding mirrors it on
// every sync. A member in camelCase is the model's own: what the window is built with and keeps
// (name, kind, owner, place, tabIndex, helpContextId, the accessible texts, cancel, topLevel),
// and the two compound values that the handlers change part by part (font, items), which the
// binding compares whole. A new property that the handlers set is PascalCase; anything else
// camelCase.

#include "ui/Colour.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace ui {

// Which of the three windows a control belongs to.
enum class WindowId { Form1, HelpVeltrum, AboutVeltrum };

enum class ControlKind { ListBox, TextBox, Label, CommandButton, PictureBox };

enum class Alignment { Left, Centre };

struct Font {
    std::string name = "MS Sans Serif";
    double size = 8.25; // points
    bool bold = false;
    bool italic = false;
    bool operator==(const Font&) const = default;
};

// Places and sizes in twips (1/1440 inch) within the window's client area.
struct Place {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
    bool operator==(const Place&) const = default;
};

// A picture loaded by the toolkit's image reader; the binding knows its real type.
class Image {
public:
    virtual ~Image() = default;
    virtual int WidthPixels() const = 0;
    virtual int HeightPixels() const = 0;
};

struct Control {
    Control(std::string controlName, ControlKind controlKind, WindowId window, Place where)
        : name(std::move(controlName)), kind(controlKind), owner(window), place(where) {}
    virtual ~Control() = default;

    std::string name; // also the widget's objectName
    ControlKind kind;
    WindowId owner;
    Place place;

    bool Enabled = true;
    bool Visible = true;
    Colour BackColor = ActiveBack;
    Colour ForeColor = NormalText;
    Font font;

    // Position in the window's tab order; -1 for a control that never takes the focus.
    int tabIndex = -1;
    // Context number in the platform help file that F1 opens; 0 for none.
    int helpContextId = 0;
    std::string accessibleName;
    std::string accessibleDescription;

    bool TakesFocus() const { return tabIndex >= 0; }
};

struct Label : Control {
    Label(std::string n, WindowId w, Place p, std::string caption)
        : Control(std::move(n), ControlKind::Label, w, p), Caption(std::move(caption)) {}
    std::string Caption;
    bool bordered = false;
    Alignment alignment = Alignment::Left;
    bool wordWrap = false;
};

struct TextBox : Control {
    TextBox(std::string n, WindowId w, Place p, std::string text)
        : Control(std::move(n), ControlKind::TextBox, w, p), Text(std::move(text)) {}
    std::string Text;
    bool multiLine = false;
    bool verticalScrollBar = false;
};

struct ListBox : Control {
    ListBox(std::string n, WindowId w, Place p)
        : Control(std::move(n), ControlKind::ListBox, w, p) {}
    std::vector<std::string> items;
    // Selected item, 0-based; -1 when nothing is selected.
    std::int16_t ListIndex = -1;

    void Clear() {
        items.clear();
        ListIndex = -1;
    }
    void AddItem(std::string item) { items.push_back(std::move(item)); }
    // A position outside the list leaves it without a selection.
    void Select(int index) {
        ListIndex = (index >= 0 && index < static_cast<int>(items.size()))
                        ? static_cast<std::int16_t>(index)
                        : std::int16_t{-1};
    }
    bool HasSelection() const {
        return ListIndex >= 0 && ListIndex < static_cast<int>(items.size());
    }
};

struct CommandButton : Control {
    CommandButton(std::string n, WindowId w, Place p, std::string caption)
        : Control(std::move(n), ControlKind::CommandButton, w, p), Caption(std::move(caption)) {}
    std::string Caption;
    // Also pressed by the Escape key.
    bool cancel = false;
};

struct PictureBox : Control {
    PictureBox(std::string n, WindowId w, Place p)
        : Control(std::move(n), ControlKind::PictureBox, w, p) {}
    std::shared_ptr<const Image> Picture; // null: no picture
};

struct MenuItem {
    std::string name;
    std::string Caption; // "&" marks the access key
    bool topLevel = false;
    bool Enabled = true;
    bool Visible = true;
};

} // namespace ui
