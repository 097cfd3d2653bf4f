// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// veltrum-batch --describe: what the program knows, for the programs that run it (the QGIS
// plugin), in one JSON object on standard output, so that none of them keeps a copy: the
// version, the units, the presets, the site categories and tree types of the --data folder's
// Trees.dat as the program reads it, the added columns and the rule that names them. The
// manual page describes the form.

#include "batch/Options.h"

#include <ostream>

namespace batch {

// Writes the description for the options' data folder; 0. A Trees.dat that cannot be read is
// told in the description ("fault"), not by the exit status: the rest holds all the same.
int Describe(const Options& options, std::ostream& out);

} // namespace batch
