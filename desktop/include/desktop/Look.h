// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The program's look: the design's fonts and the faces that stand in for them, its colours on
// Qt's palettes, and the style and palette of the whole application.

#include "ui/Colour.h"
#include "ui/Controls.h"

#include <QColor>
#include <QFont>
#include <QPalette>

namespace desktop {

// The window font names the design used, and the installed family that stands in for them.
// The one place the design's fonts are named; the program calls it before anything is drawn,
// the critical box of a faulty data file included.
void SubstituteDesignFonts();

// The application's font, style and palette as the design has them, on any desktop; the fonts
// substituted too. Once applied, a second call changes nothing.
void ApplyDesignLook();

QColor ToQColor(ui::Colour c);
QFont ToQFont(const ui::Font& f);
// Puts a colour in a palette role. The toolkit's default leaves the role as the style has it;
// alsoDisabled keeps a closed field's colours in the disabled group too, so that a message
// stays readable on grey.
void SetRole(QPalette& p, QPalette::ColorRole role, ui::Colour c, bool alsoDisabled);

} // namespace desktop
