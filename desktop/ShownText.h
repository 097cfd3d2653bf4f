// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Every text goes to a widget bounded and breakable, whatever the files held.

#include "desktop/DisplayText.h"

#include <QString>

#include <string>

namespace desktop {

inline QString Q(const std::string& s) {
    return QString::fromStdString(DisplayText(s));
}

} // namespace desktop
