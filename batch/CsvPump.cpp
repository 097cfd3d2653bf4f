// SPDX-License-Identifier: GPL-3.0-or-later
#include "batch/CsvPump.h"

#include "ParallelRows.h"

#include "batch/Presets.h"

namespace batch {

std::string CsvPump::MissingFieldsFault(const std::vector<std::string>& missing) const {
    std::string names;
    for (const std::string& name : missing)
        names += (names.empty() ? "" : ", ") + name;
    const char delimiter = m_source.Delimiter();
    const std::string shown =
        delimiter == '\t' ? std::string("\"\\t\" (tab)") : "\"" + std::string(1, delimiter) + "\"";
    return m_source.Name() + " has no column " + names +
           " in its header row, read with the delimiter " + shown +
           "; if the table uses another, give it with --delimiter" +
           PresetHint(m_source.FieldNames(), "");
}

PumpedRows ParallelCsvPump::Pump(SurveyTable& table, const RunContext& run) {
    const Split split{m_jobs, m_splitBytes, m_pieceWritten};
    const ParallelOutcome parallel = EstimateInParallel(run, split, CsvRows(), m_sink);
    if (!parallel.ran)
        return RowByRow(table, run.progress);
    return {parallel.rows, parallel.refused, parallel.fault};
}

} // namespace batch
