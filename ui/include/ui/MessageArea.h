// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The notes box doubles as the message area: a refusal turns it into a red, bold message ending
// in "Please re-enter"; the reset brings back the default notes, grey and closed.

#include "ui/WindowModel.h"

#include <string>

namespace ui {

class MessageArea {
public:
    explicit MessageArea(WindowModel& model) : m_model(model) {}
    MessageArea(const MessageArea&) = delete;
    MessageArea& operator=(const MessageArea&) = delete;

    // The notes that the reset brings back: those of the data file.
    void SetDefaultNotes(std::string notes) { m_defaultNotes = std::move(notes); }
    // Shows a refusal, with a beep; the notes open so that a click into the message reaches the
    // notes step.
    void ShowError(const std::string& message);
    void ClearError();
    // The last message shown, "Please re-enter" included; a reset leaves it.
    const std::string& Message() const { return m_message; }

private:
    WindowModel& m_model;
    std::string m_defaultNotes;
    std::string m_message;
};

} // namespace ui
