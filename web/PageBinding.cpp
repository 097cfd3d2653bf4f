// SPDX-License-Identifier: GPL-3.0-or-later
#include "web/PageBinding.h"

#include "calc/JsonText.h"

#include <charconv>
#include <cstdio>
#include <string_view>
#include <type_traits>

namespace web {

namespace {

const char* KindName(ui::ControlKind kind) {
    switch (kind) {
    case ui::ControlKind::ListBox:
        return "list";
    case ui::ControlKind::TextBox:
        return "text";
    case ui::ControlKind::Label:
        return "label";
    case ui::ControlKind::CommandButton:
        return "button";
    case ui::ControlKind::PictureBox:
        return "picture";
    }
    return "label";
}

const char* Bool(bool b) {
    return b ? "true" : "false";
}

void AppendColour(std::string& out, ui::Colour c) {
    if (ui::IsToolkitDefault(c)) {
        out += "null";
        return;
    }
    static constexpr char Hex[] = "0123456789abcdef";
    const int parts[] = {ui::RedOf(c), ui::GreenOf(c), ui::BlueOf(c)};
    out += "\"#";
    for (const int part : parts) {
        out += Hex[part >> 4];
        out += Hex[part & 15];
    }
    out += '"';
}

void AppendNumber(std::string& out, long long value) {
    char digits[24];
    out.append(digits, std::to_chars(digits, digits + sizeof digits, value).ptr);
}

// One control's record. Written for every control after every event, so without temporaries.
template <class C> void WriteControl(std::string& out, const C& c) {
    calc::AppendJsonString(out, c.name);
    out += ":{\"kind\":\"";
    out += KindName(c.kind);
    out += "\",\"enabled\":";
    out += Bool(c.Enabled);
    out += ",\"visible\":";
    out += Bool(c.Visible);
    out += ",\"back\":";
    AppendColour(out, c.BackColor);
    out += ",\"fore\":";
    AppendColour(out, c.ForeColor);
    // Few sizes recur: the last one's text is kept.
    static double lastSize = -1;
    static char size[32];
    if (c.font.size != lastSize) {
        lastSize = c.font.size;
        std::snprintf(size, sizeof size, "%g", lastSize);
    }
    out += ",\"font\":{\"name\":";
    calc::AppendJsonString(out, c.font.name);
    out += ",\"size\":";
    out += size;
    out += ",\"bold\":";
    out += Bool(c.font.bold);
    out += ",\"italic\":";
    out += Bool(c.font.italic);
    out += "},\"tab\":";
    AppendNumber(out, c.tabIndex);
    out += ",\"helpContext\":";
    AppendNumber(out, c.helpContextId);
    out += ",\"name\":";
    calc::AppendJsonString(out, c.accessibleName);
    out += ",\"description\":";
    calc::AppendJsonString(out, c.accessibleDescription);
    if constexpr (std::is_same_v<C, ui::Label>) {
        out += ",\"text\":";
        calc::AppendJsonString(out, c.Caption);
        out += ",\"bordered\":";
        out += Bool(c.bordered);
        out += ",\"centred\":";
        out += Bool(c.alignment == ui::Alignment::Centre);
    } else if constexpr (std::is_same_v<C, ui::CommandButton>) {
        out += ",\"text\":";
        calc::AppendJsonString(out, c.Caption);
        out += ",\"cancel\":";
        out += Bool(c.cancel);
    } else if constexpr (std::is_same_v<C, ui::TextBox>) {
        out += ",\"text\":";
        calc::AppendJsonString(out, c.Text);
        out += ",\"multiLine\":";
        out += Bool(c.multiLine);
    } else if constexpr (std::is_same_v<C, ui::ListBox>) {
        out += ",\"listIndex\":";
        AppendNumber(out, c.ListIndex);
        out += ",\"items\":[";
        for (std::size_t i = 0; i < c.items.size(); ++i) {
            if (i)
                out += ',';
            calc::AppendJsonString(out, c.items[i]);
        }
        out += ']';
    } else if constexpr (std::is_same_v<C, ui::PictureBox>) {
        const auto* image = dynamic_cast<const PageImage*>(c.Picture.get());
        out += ",\"picture\":";
        if (image) {
            calc::AppendJsonString(out, image->Name());
            out += ",\"pictureWidth\":";
            AppendNumber(out, image->WidthPixels());
            out += ",\"pictureHeight\":";
            AppendNumber(out, image->HeightPixels());
        } else {
            out += "null";
        }
    }
    out += '}';
}

} // namespace

PageBinding::PageBinding(const PageSettings& settings)
    : m_locale(settings.dateOrder, settings.dateSeparator, settings.decimalSeparator) {}

void PageBinding::PutFile(const std::string& name, std::string bytes) {
    m_files.Put(name, std::move(bytes));
}

void PageBinding::SetToday(int year, int month, int day) {
    m_clock.Set({year, month, day});
}

bool PageBinding::Start() {
    ui::Platform platform;
    platform.clock = &m_clock;
    platform.locale = &m_locale;
    platform.images = &m_images;
    platform.beeper = &m_signals;
    platform.messageBoxes = &m_signals;
    platform.helpViewer = &m_signals;
    m_program = std::make_unique<app::Program>(platform, m_files);
    // "Print results" prints through the browser's own dialog (the page's print style);
    // "DataBase" keeps the tree in the browser's storage.
    m_program->form.SetRecordServices({&m_signals, &m_survey, &m_survey});
    m_controls.clear();
    m_program->model.ForEachWindow([this](auto& window) {
        window.ForEachControl([&](ui::Control& c) { m_controls[{window.name, c.name}] = &c; });
    });
    return m_program->Start();
}

ui::Window* PageBinding::FindWindow(const std::string& name) {
    if (!m_program)
        return nullptr;
    ui::Window* found = nullptr;
    m_program->model.ForEachWindow([&](ui::Window& w) {
        if (w.name == name)
            found = &w;
    });
    return found;
}

ui::Control* PageBinding::Find(const std::string& window, const std::string& control) {
    const auto found = m_controls.find({window, control});
    return found == m_controls.end() ? nullptr : found->second;
}

int PageBinding::KeyPress(const std::string& window, const std::string& control, int code) {
    if (ui::Control* c = Find(window, control))
        Model().UserKeyPress(*c, code);
    return code;
}

void PageBinding::TextChanged(const std::string& window, const std::string& control,
                              const std::string& text) {
    // The element's text as the user edits it, as a text box keeps its own; no event.
    if (auto* box = dynamic_cast<ui::TextBox*>(Find(window, control)); box && box->Enabled)
        box->Text = text;
}

void PageBinding::Selected(const std::string& window, const std::string& control, int index) {
    if (auto* list = dynamic_cast<ui::ListBox*>(Find(window, control)); list && list->Enabled)
        list->Select(index);
}

void PageBinding::Focus(const std::string& window, const std::string& control) {
    if (ui::Control* c = Find(window, control))
        Model().UserFocus(*c);
}

void PageBinding::Click(const std::string& window, const std::string& control) {
    if (ui::Control* c = Find(window, control))
        Model().UserClick(*c);
}

void PageBinding::DblClick(const std::string& window, const std::string& control) {
    if (ui::Control* c = Find(window, control))
        Model().UserDblClick(*c);
}

void PageBinding::Menu(const std::string& item) {
    if (!m_program)
        return;
    m_program->model.Form1.ForEachMenuItem([&](ui::MenuItem& m) {
        if (m.name == item && !m.topLevel && m.Enabled && m.Visible)
            Model().UserMenu(m);
    });
}

void PageBinding::Close(const std::string& window) {
    if (ui::Window* w = FindWindow(window))
        Model().UserClose(*w);
}

void PageBinding::ContextHelp() {
    if (m_program)
        Model().UserContextHelp();
}

std::string PageBinding::State() {
    if (!m_program)
        return "null";
    ui::WindowModel& model = Model();
    std::string out;
    out.reserve(m_lastStateSize + 256);
    out += "{\"windows\":{";
    bool firstWindow = true;
    model.ForEachWindow([&](auto& window) {
        if (!std::exchange(firstWindow, false))
            out += ",";
        out += calc::JsonString(window.name) + ":{\"caption\":" + calc::JsonString(window.Caption) +
               ",\"shown\":" + Bool(window.shown) + ",\"enabled\":" + Bool(window.Enabled) +
               ",\"height\":" + std::to_string(window.Height);
        const ui::Control* focus = model.FocusedIn(window.id);
        out += ",\"focus\":" + (focus ? calc::JsonString(focus->name) : std::string("null"));
        out += ",\"controls\":{";
        bool firstControl = true;
        window.ForEachControl([&](const auto& c) {
            if (!std::exchange(firstControl, false))
                out += ",";
            WriteControl(out, c);
        });
        out += "},\"menus\":[";
        bool firstItem = true;
        window.ForEachMenuItem([&](const ui::MenuItem& m) {
            if (!std::exchange(firstItem, false))
                out += ",";
            out += "{\"name\":" + calc::JsonString(m.name) +
                   ",\"caption\":" + calc::JsonString(m.Caption) +
                   ",\"topLevel\":" + Bool(m.topLevel) + ",\"enabled\":" + Bool(m.Enabled) +
                   ",\"visible\":" + Bool(m.Visible) + "}";
        });
        out += "]}";
    });
    const auto windowName = [&](ui::WindowId id) {
        return calc::JsonString(model.WindowOf(id).name);
    };
    out += "},\"active\":" + windowName(model.ActiveWindow());
    out += ",\"helpTopic\":" + std::to_string(m_program->form.HelpTopic());
    out += ",\"beeps\":" + std::to_string(model.BeepCount());
    out += std::string(",\"ended\":") + Bool(model.Ended()) + "}";
    m_lastStateSize = out.size();
    return out;
}

std::string PageBinding::TakeEvents() {
    PageEvents events = std::exchange(m_signals.events, {});
    std::string out = "{\"beeps\":" + std::to_string(events.beeps) + ",\"boxes\":[";
    for (std::size_t i = 0; i < events.boxes.size(); ++i)
        out += (i ? ",{" : "{") + std::string("\"title\":") +
               calc::JsonString(events.boxes[i].title) +
               ",\"text\":" + calc::JsonString(events.boxes[i].text) +
               ",\"critical\":" + Bool(events.boxes[i].critical) + "}";
    out += "],\"helpContexts\":[";
    for (std::size_t i = 0; i < events.helpContexts.size(); ++i)
        out += (i ? "," : "") + std::to_string(events.helpContexts[i]);
    out += "],\"prints\":[";
    for (std::size_t i = 0; i < events.prints.size(); ++i)
        out += (i ? "," : "") + events.prints[i];
    out += "],\"kept\":[";
    const std::vector<KeptTree> kept = m_survey.TakeNew();
    for (std::size_t i = 0; i < kept.size(); ++i)
        out += (i ? ",{" : "{") + std::string("\"row\":") + calc::JsonString(kept[i].row) +
               ",\"tree\":" + calc::JsonString(kept[i].tree) +
               ",\"location\":" + calc::JsonString(kept[i].location) +
               ",\"date\":" + calc::JsonString(kept[i].date) +
               ",\"age\":" + calc::JsonString(kept[i].age) + "}";
    return out + "]}";
}

} // namespace web
