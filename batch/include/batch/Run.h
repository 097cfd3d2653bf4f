// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// One run of the survey program: Trees.dat read from the options' data folder, then every row
// of the pump's source estimated and written to its sink.

#include "batch/Options.h"
#include "batch/RowPump.h"

#include <ostream>

namespace batch {

// The exit status: 0 when every row was estimated, 1 when one or more were refused, 2 when the
// run failed (a faulty Trees.dat, an empty or malformed table, a failed write). Messages go to
// err. The sink is committed only when the whole table has been written.
int Run(const Options& options, RowPump& pump, std::ostream& err);

} // namespace batch
