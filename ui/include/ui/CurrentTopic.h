// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The help topic that the window is on: set by the entry steps, the size toggle and the clicks
// that have a topic of their own, and shown through the help library while help is on.

#include "ui/FixedValues.h"

#include <cstdint>

namespace ui {

// Shows the current help topic while help is on; the help library provides it.
class HelpHook {
public:
    virtual ~HelpHook() = default;
    virtual void ShowCurrentTopic() = 0;
};

class CurrentTopic {
public:
    std::int16_t Number() const { return m_topic; }
    // Makes the topic current without showing it.
    void Set(std::int16_t topic) { m_topic = topic; }
    // Makes the topic current and shows it.
    void Show(std::int16_t topic) {
        m_topic = topic;
        ShowCurrentTopic();
    }
    void ShowCurrentTopic() {
        if (m_help)
            m_help->ShowCurrentTopic();
    }
    void SetHelpHook(HelpHook* hook) { m_help = hook; }

private:
    std::int16_t m_topic = AboutTopic;
    HelpHook* m_help = nullptr;
};

} // namespace ui
