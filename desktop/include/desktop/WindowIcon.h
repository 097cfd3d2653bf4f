// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The program's window icon.

#include <QIcon>

namespace desktop {

// The icon at 16, 32, 48 and 64 pixels, the sizes title bars and task bars draw it at. Its
// pixels are built into the program, so that showing it decodes no image file and loads no
// image library or plugin.
QIcon WindowIcon();

} // namespace desktop
