// SPDX-License-Identifier: GPL-3.0-or-later
#include "batch/Run.h"

#include "ParallelRows.h"
#include "batch/CsvTable.h"
#include "batch/LayerRows.h"
#include "batch/ProgressReport.h"
#include "batch/SurveyTable.h"
#include "data/FileSystem.h"
#include "data/LineReader.h"
#include "data/SpeciesLoader.h"

#include <ctime>
#include <string>
#include <variant>
#include <vector>

#include <unistd.h>

namespace batch {

namespace {

int CurrentYear() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return local.tm_year + 1900;
}

// A table without a required column is most often one read with the wrong delimiter: its
// whole header is then one name.
std::string MissingColumnsMessage(const std::string& table, const std::vector<std::string>& missing,
                                  char delimiter) {
    std::string names;
    for (const std::string& name : missing)
        names += (names.empty() ? "" : ", ") + name;
    const std::string shown =
        delimiter == '\t' ? std::string("\"\\t\" (tab)") : "\"" + std::string(1, delimiter) + "\"";
    return table + " has no column " + names + " in its header row, read with the delimiter " +
           shown + "; if the table uses another, give it with --delimiter";
}

int Fail(std::ostream& err, const std::string& message) {
    err << ProgramName << ": " << message << "\n";
    return 2;
}

} // namespace

int Run(const Options& options, RowSource& source, RowSink& sink, std::ostream& err) {
    data::FolderFiles files(options.dataFolder);
    data::LineReader lineReader;
    auto loaded = data::LoadSpeciesData(files, lineReader, [](const std::string&) {});
    if (const auto* fault = std::get_if<data::DataFileError>(&loaded)) {
        err << data::DataFileErrorTitle << files.WorkingDirectory() << "\n"
            << data::DataFileErrorText(*fault, "\n") << "\n";
        return 2;
    }
    const data::SpeciesData& species = std::get<data::SpeciesData>(loaded);

    const int year = options.year ? *options.year : CurrentYear();
    RowEstimator estimator(species, year, options.DecimalSeparator());
    // A layer's fields are named by the options; a table's columns by their own names.
    const bool overLayers = RunsOverLayers(options);
    std::unique_ptr<EntryMapping> mapping;
    if (overLayers) {
        std::string fault;
        mapping = LayerMapping(options, species, fault);
        if (!mapping)
            return Fail(err, fault);
    } else {
        mapping = std::make_unique<ColumnsByName>();
    }
    SurveyTable table(estimator, *mapping, sink);
    ProgressReport progress(options.progress, STDERR_FILENO, isatty(STDERR_FILENO) == 1);
    const bool started = source.Start();
    ParallelOutcome parallel;
    if (started && !table.TakeHeader(source)) {
        // A layer without a field it is told to read is a usage error, not a refusal per row.
        if (overLayers) {
            std::string missing;
            for (const std::string& name : table.MissingColumns())
                missing += (missing.empty() ? "" : ", ") + name;
            std::string fields;
            for (const std::string& name : source.FieldNames())
                fields += (fields.empty() ? "" : ", ") + name;
            return Fail(err, source.Name() + " has no field " + missing + "; its fields: " +
                                 (fields.empty() ? std::string("none") : fields));
        }
        return Fail(
            err, MissingColumnsMessage(source.Name(), table.MissingColumns(), options.delimiter));
    }
    if (started) {
        // A CSV file read by its column names is estimated in pieces on several threads;
        // anything else row by row.
        auto* csvSource = dynamic_cast<CsvSource*>(&source);
        auto* csvSink = dynamic_cast<CsvSink*>(&sink);
        if (!overLayers && csvSource && csvSink && options.Jobs() > 1)
            parallel = EstimateInParallel(options, species, year, *csvSource, *csvSink, progress);
        if (!parallel.ran) {
            while (sink.Ok() && source.Next()) {
                table.TakeRow(source);
                progress.Update(table.Rows(), source.DoneFraction());
            }
        }
    }
    // The rows before a fault are written, as they would have been from a longer table.
    const bool written = sink.Flush();
    const std::string& fault = parallel.ran ? parallel.fault : source.Fault();
    const long long rows = table.Rows() + parallel.rows;
    const long long refused = table.RefusedRows() + parallel.refused;
    if (!fault.empty() || !written || !started)
        progress.Abandon();
    if (!fault.empty())
        return Fail(err, fault);
    if (!written)
        return Fail(err, sink.Fault());
    if (!started)
        return Fail(err,
                    source.Name() + " is empty: a table needs a header row naming its columns");
    if (!sink.Commit()) {
        progress.Abandon();
        return Fail(err, sink.Fault());
    }
    progress.Finish(rows, refused, sink.AddedNames());
    return refused > 0 ? 1 : 0;
}

} // namespace batch
