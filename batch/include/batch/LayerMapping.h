// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The field mapping of a run over GIS layers: the options laid over a preset's fields, and the
// species map that names the trees of the layer by the tree types of Trees.dat.

#include "batch/EntryMapping.h"
#include "batch/Options.h"
#include "data/SpeciesData.h"

#include <memory>
#include <string>

namespace batch {

// The checks of the layer options that need no file: a preset without a site category needs
// --category. Empty when they pass.
std::string LayerOptionsFault(const Options& options);

// The mapping of a run over layers: the options laid over the preset, the species map read
// (--species-map, else the Species.map of the data folder if there is one) and checked against
// the tree types of Trees.dat. Null with the reason in fault.
std::unique_ptr<EntryMapping> LayerMapping(const Options& options, const data::SpeciesData& species,
                                           std::string& fault);

} // namespace batch
