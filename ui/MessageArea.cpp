// SPDX-License-Identifier: GPL-3.0-or-later
// The notes box doubles as the message area: a refusal turns it into a red, bold message ending
// in "Please re-enter"; the reset brings back the default notes, grey and closed.

#include "ui/FixedValues.h"
#include "ui/MainForm.h"

namespace ui {

void MainForm::ErrorMessageSet() {
    m_model.Beep();
    PendingMessage += LineBreak;
    PendingMessage += "Please re-enter";
    TextBox& notes = Form().MiscNotes;
    notes.Text = PendingMessage;
    // Open, so that a click into the message reaches the notes step; the background stays.
    notes.Enabled = true;
    notes.font.size = 10;
    notes.font.bold = true;
    notes.ForeColor = ErrorText;
}

void MainForm::ErrorMessageReset() {
    TextBox& notes = Form().MiscNotes;
    notes.BackColor = InactiveBack;
    notes.Enabled = false;
    notes.Text = Species.DefaultNotes;
    notes.font.size = 8;
    notes.font.bold = false;
    notes.ForeColor = NormalText;
}

} // namespace ui
