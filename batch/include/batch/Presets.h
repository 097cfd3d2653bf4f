// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The field layouts of published tree datasets, each a set of the field-mapping options that
// the user can still override one by one.

#include "batch/FieldMapping.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace batch {

struct Preset {
    std::string_view name;
    std::string_view title;       // the dataset, for lists that offer the presets
    std::string_view description; // for --help
    std::string_view tree;        // as --tree-field takes it
    std::string_view girth;       // a girth field, or
    std::string_view diameter;    // a diameter field
    std::string_view unit;        // the unit of every row, unless a value carries its own
    // The text field of "latitude, longitude" that a CSV export holds the point in; read only
    // where the layer has no geometry of its own.
    std::string_view latLonField;
    // The dataset has no site category: --category must name one.
    bool needsCategory = true;
};

const std::vector<Preset>& Presets();
const Preset* PresetNamed(std::string_view name);

// The mapping of a preset, before the user's own options are laid over it.
FieldChoice ChoiceOf(const Preset& preset);

} // namespace batch
