// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The rows of a CSV table file estimated on several threads. The part after the header is cut
// into blocks of a fixed size; each block's piece runs from the first record boundary in it to
// the first in the next, where a boundary follows a line feed outside quotes. Whether a line
// feed is inside quotes follows from the number of quotes before it, counted block by block:
// in a table the reader accepts up to that point, quotes only open, double and close quoted
// fields, so an even count means outside. Each piece is read by a reader of its own from a
// record boundary, as the one reader would read it there, estimated, and written to the output
// in the table's order: the bytes of one thread. At the first fault the pieces before it and
// the rows of its piece before it are written, and the fault is told with its line in the
// table, as one thread tells it.

#include "batch/CsvTable.h"
#include "batch/RowPump.h"

#include <cstddef>
#include <functional>
#include <string>

namespace batch {

struct ParallelOutcome {
    bool ran = false; // false: the table is to be read as a stream instead
    long long rows = 0;
    long long refused = 0;
    std::string fault; // the source's fault, as CsvSource::Fault() words it
};

// How the table is shared: the threads, the size of a block, and a call after each piece is
// written (none outside the tests).
struct Split {
    unsigned jobs = 1;
    std::size_t blockBytes = 32 * 1024;
    std::function<void(long long piece)> pieceWritten;
};

// After the header has been taken from source and written to sink: estimates every other row
// on split.jobs threads, when the table is a file of more than two blocks. Reads the file by its
// own offsets; the source is not read further. A file that becomes shorter or longer than its
// size when it was opened is a fault of its own (CsvSource::ChangedFault).
ParallelOutcome EstimateInParallel(const RunContext& run, const Split& split,
                                   const CsvSource& source, CsvSink& sink);

} // namespace batch
