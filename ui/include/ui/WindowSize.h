// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The size toggle of the main window: expanded shows the intermediate figures where the compact
// view has the logo, and the button offers the other size.

#include "ui/CurrentTopic.h"
#include "ui/WindowModel.h"

#include <string>

namespace ui {

class WindowSize {
public:
    // Attaches the toggle's click.
    WindowSize(WindowModel& model, CurrentTopic& topic);
    WindowSize(const WindowSize&) = delete;
    WindowSize& operator=(const WindowSize&) = delete;

    // The display setting of the data file: "more" or "less" in any case, else no change.
    void ApplyDisplaySetting(const std::string& setting);

private:
    WindowModel& m_model;
    CurrentTopic& m_topic;

    void ToggleSize();
};

} // namespace ui
