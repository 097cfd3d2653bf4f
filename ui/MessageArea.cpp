// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/MessageArea.h"

#include "ui/FixedValues.h"

namespace ui {

void MessageArea::ShowError(const std::string& message) {
    m_model.Beep();
    m_message = message;
    m_message += LineBreak;
    m_message += "Please re-enter";
    TextBox& notes = m_model.Form1.MiscNotes;
    notes.Text = m_message;
    // Open, so that a click into the message reaches the notes step; the background stays.
    notes.Enabled = true;
    notes.font.size = 10;
    notes.font.bold = true;
    notes.ForeColor = ErrorText;
}

void MessageArea::ClearError() {
    TextBox& notes = m_model.Form1.MiscNotes;
    notes.BackColor = InactiveBack;
    notes.Enabled = false;
    notes.Text = m_defaultNotes;
    notes.font.size = 8;
    notes.font.bold = false;
    notes.ForeColor = NormalText;
}

} // namespace ui
