// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/WindowSize.h"

#include "calc/TextCase.h"
#include "ui/FixedValues.h"

namespace ui {

namespace {

// The two sizes of the main window, each with its help topic and the size its button offers.
struct View {
    std::int16_t topic;
    std::int16_t height;
    const char* pageSize;
    bool logo;
};
constexpr View Expanded{ExpandedViewTopic, ExpandedHeight, "Less", false};
constexpr View Compact{CompactViewTopic, CompactHeight, "More", true};

void SetView(Form1Window& f, CurrentTopic& topic, const View& view) {
    topic.Set(view.topic);
    f.Height = view.height;
    f.PageSize.Caption = view.pageSize;
    f.Logo.Visible = view.logo;
}

} // namespace

WindowSize::WindowSize(WindowModel& model, CurrentTopic& topic) : m_model(model), m_topic(topic) {
    m_model.On(m_model.Form1.PageSize).Click = [this] { ToggleSize(); };
}

void WindowSize::ToggleSize() {
    const std::string& caption = m_model.Form1.PageSize.Caption;
    const View* view = caption == "More" ? &Expanded : caption == "Less" ? &Compact : nullptr;
    if (!view)
        return;
    SetView(m_model.Form1, m_topic, *view);
    // The topic of the new size; the lookup touches nothing of the main window's size.
    m_topic.ShowCurrentTopic();
}

void WindowSize::ApplyDisplaySetting(const std::string& setting) {
    const std::string s = calc::FoldedCase(setting);
    if (s == "more")
        SetView(m_model.Form1, m_topic, Expanded);
    else if (s == "less")
        SetView(m_model.Form1, m_topic, Compact);
}

} // namespace ui
