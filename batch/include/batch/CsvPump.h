// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The rows of a CSV table, from a CsvSource to a sink: one by one, or, for a file, in pieces
// estimated on several threads and written in the table's order.

#include "batch/CsvTable.h"
#include "batch/RowPump.h"

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace batch {

// A table read as a stream, one row after the other, into any sink.
class CsvPump : public RowPump {
public:
    CsvPump(CsvSource& source, RowSink& sink) : RowPump(source, sink), m_source(source) {}
    // A table without a required column is most often one read with the wrong delimiter: its
    // whole header is then one name.
    std::string MissingFieldsFault(const std::vector<std::string>& missing) const override;

protected:
    CsvSource& CsvRows() { return m_source; }

private:
    CsvSource& m_source;
};

// A table file cut into pieces of about splitBytes, estimated on jobs threads at once and
// written in order: the bytes of one thread. A table from a pipe, or one of a few pieces, is
// read as a stream.
class ParallelCsvPump : public CsvPump {
public:
    static constexpr std::size_t DefaultSplitBytes = 32 * 1024;
    ParallelCsvPump(CsvSource& source, CsvSink& sink, unsigned jobs,
                    std::size_t splitBytes = DefaultSplitBytes)
        : CsvPump(source, sink), m_sink(sink), m_jobs(jobs), m_splitBytes(splitBytes) {}
    PumpedRows Pump(SurveyTable& table, const RunContext& run) override;

    // For the tests: called with each piece's number once it is written, before the next.
    void OnPieceWritten(std::function<void(long long piece)> call) { m_pieceWritten = call; }

private:
    CsvSink& m_sink;
    unsigned m_jobs;
    std::size_t m_splitBytes;
    std::function<void(long long)> m_pieceWritten;
};

} // namespace batch
