// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// An output is replaced whole: a dataset of several layers at its name would lose the others.

#include <string>

namespace gis {

// Why the dataset at target cannot be replaced by one of the layer named layer: it holds other
// layers than that one, which the replacement would drop. Empty when nothing there holds more
// than one layer.
std::string OtherLayersFault(const std::string& target, const std::string& layer);

} // namespace gis
