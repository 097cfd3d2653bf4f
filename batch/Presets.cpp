// SPDX-License-Identifier: GPL-3.0-or-later
#include "batch/Presets.h"

namespace batch {

const std::vector<Preset>& Presets() {
    // The field names as each dataset's own documentation gives them (see the manual page).
    static const std::vector<Preset> presets = {
        {"osm", "OpenStreetMap trees",
         "OpenStreetMap natural=tree nodes: circumference (metres unless it carries a unit), "
         "species, then genus, then taxon",
         "species,genus,taxon", "circumference", "", "Meters", "", true},
        {"nyc-street-trees-2015", "New York City street trees 2015",
         "New York City's 2015 Street Tree Census: tree_dbh (diameter in whole inches), "
         "spc_latin",
         "spc_latin", "", "tree_dbh", "In", "", true},
        {"paris-arbres", "Paris trees, Les arbres",
         "Paris's \"Les arbres\": circonferenceencm (centimetres), genre and espece, the point "
         "in geo_point_2d of its CSV export",
         "genre+espece", "circonferenceencm", "", "Cm", "geo_point_2d", true},
    };
    return presets;
}

const Preset* PresetNamed(std::string_view name) {
    for (const Preset& preset : Presets())
        if (preset.name == name)
            return &preset;
    return nullptr;
}

FieldChoice ChoiceOf(const Preset& preset) {
    FieldChoice choice;
    choice.tree = TreeFieldsOf(preset.tree);
    if (!preset.diameter.empty()) {
        choice.diameter = preset.diameter;
    } else {
        choice.girth = preset.girth;
    }
    choice.unit = preset.unit;
    choice.unitField.clear();
    choice.categoryField.clear();
    // None of the datasets records a decline.
    choice.declineField.clear();
    return choice;
}

} // namespace batch
