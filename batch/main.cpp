// SPDX-License-Identifier: GPL-3.0-or-later
// veltrum-batch: the estimates of a whole survey table at once, with the window's figures.

#include "OutputFile.h"
#include "batch/CsvReader.h"
#include "batch/SurveyTable.h"
#include "data/FileSystem.h"
#include "data/LineReader.h"
#include "data/SpeciesLoader.h"

#include <CLI/CLI.hpp>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <iostream>
#include <optional>
#include <string>
#include <variant>

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

namespace {

constexpr const char* Program = "veltrum-batch";

// Output gathered and written in large pieces; the first failure is kept and stops the rest.
class Writer {
public:
    explicit Writer(int fd) : m_fd(fd) { m_buffer.reserve(Flush + 4096); }
    std::string& Buffer() { return m_buffer; }
    void Written() {
        if (m_buffer.size() >= Flush)
            Drain();
    }
    bool Drain() {
        const char* at = m_buffer.data();
        std::size_t left = m_buffer.size();
        while (left > 0 && m_error == 0) {
            const ssize_t n = write(m_fd, at, left);
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0) {
                m_error = errno;
                break;
            }
            at += n;
            left -= static_cast<std::size_t>(n);
        }
        m_buffer.clear();
        return m_error == 0;
    }
    int Error() const { return m_error; }

private:
    static constexpr std::size_t Flush = 256 * 1024;
    int m_fd;
    std::string m_buffer;
    int m_error = 0;
};

// The temporary output file, removed when a signal ends the run, so that an interrupted run
// leaves nothing behind. A fixed buffer: the handler may only call async-signal-safe functions.
char g_temporary[4096];
constexpr int EndingSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGPIPE};

void RemoveTemporaryAndEnd(int number) {
    // After the rename the name is gone and unlink does nothing.
    if (g_temporary[0] != '\0')
        unlink(g_temporary);
    signal(number, SIG_DFL);
    raise(number);
}

void RemoveTemporaryOnSignals(const std::string& path) {
    if (path.size() >= sizeof g_temporary)
        return;
    std::memcpy(g_temporary, path.c_str(), path.size() + 1);
    for (const int s : EndingSignals)
        signal(s, RemoveTemporaryAndEnd);
}

int CurrentYear() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return local.tm_year + 1900;
}

std::optional<char> DelimiterOf(const std::string& text) {
    if (text == "\\t" || text == "\t" || text == "tab" || text == "TAB")
        return '\t';
    if (text.size() == 1 && text != "\"" && text != "\r" && text != "\n")
        return text[0];
    return std::nullopt;
}

int Fail(const std::string& message) {
    std::cerr << Program << ": " << message << "\n";
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    CLI::App app{"Estimate the age of every tree of a survey table by the method of FCIN12, with "
                 "the figures that Veltrum's window shows for the same entry.",
                 Program};
    std::string input;
    std::string output;
    std::string dataFolder = ".";
    std::string delimiterText = ",";
    std::optional<int> year;
    app.add_option("INPUT", input, "The survey table (CSV); standard input when absent or \"-\"");
    app.add_option("-o,--output", output,
                   "Write the table to this file (replaced whole, only when the run ends) "
                   "instead of standard output");
    app.add_option("--data", dataFolder,
                   "The folder whose Trees.dat is used (default: the "
                   "working directory)");
    app.add_option("--delimiter", delimiterText,
                   "The field delimiter of the table, and of the output: \",\" (default), "
                   "\";\" or \"\\t\" (tab)");
    app.add_option("--year", year,
                   "The current year for the planting year (default: this year), "
                   "so that a run can be repeated");
    app.set_version_flag("--version", std::string(Program) + " " + VELTRUM_VERSION);
    app.footer(R"(Columns of the table (the header row names them; letter case and blanks around
the names do not matter):
  tree      a tree type as listed in Trees.dat, e.g. Oak
  category  a category as listed in Trees.dat, or its number counted from 1
  unit      Feet, In, Cm, MM or Meters
  girth     the girth as typed into the window; in Feet, 10.6 is 10 ft 6 in
  decline   the years of decline (optional; empty or absent means 0)
A comma in the girth or decline is read as the decimal point. Every other column
passes through unchanged, in its place.

Columns added, in this order: core_age, ring_width, core_area, annual_increment,
girth_shown, diameter, radius, total_area, basal_minus_core, outer_age, age,
planted, status. Each figure is written as the window shows it, with "." as the
decimal point. status is "ok" or the refusal in the window's words; a refused
row keeps its columns and leaves the figures after the refusal empty.

Exit status: 0 when every row was estimated, 1 when one or more rows were
refused (all rows are still written), 2 for a usage error, an unreadable table,
a faulty Trees.dat or a malformed CSV.

Example:
  veltrum-batch --data /usr/share/veltrum /usr/share/veltrum/survey.csv -o ages.csv)");

    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        if (e.get_exit_code() == 0)
            return app.exit(e);
        app.exit(e);
        return 2;
    }
    const std::optional<char> delimiter = DelimiterOf(delimiterText);
    if (!delimiter)
        return Fail("the delimiter must be one character other than a quote or a line end, "
                    "or \\t; got \"" +
                    delimiterText + "\"");

    data::WorkingDirectoryFiles files(dataFolder);
    data::LineReader lineReader;
    auto loaded = data::LoadSpeciesData(files, lineReader, [](const std::string&) {});
    if (const auto* fault = std::get_if<data::DataFileError>(&loaded)) {
        std::cerr << data::DataFileErrorTitle << files.WorkingDirectory() << "\n"
                  << data::DataFileErrorText(*fault, "\n") << "\n";
        return 2;
    }
    const data::SpeciesData& species = std::get<data::SpeciesData>(loaded);

    const bool fromStdin = input.empty() || input == "-";
    const std::string inputName = fromStdin ? std::string("standard input") : input;
    int inFd = STDIN_FILENO;
    if (!fromStdin) {
        inFd = open(input.c_str(), O_RDONLY | O_CLOEXEC);
        if (inFd < 0)
            return Fail("cannot read " + input + ": " + std::strerror(errno));
    }

    std::optional<batch::OutputFile> outFile;
    int outFd = STDOUT_FILENO;
    if (!output.empty() && output != "-") {
        // The ending signals wait until their handler knows the temporary file's name: one that
        // came between the file's creation and the handler would leave the file behind.
        sigset_t ending;
        sigset_t before;
        sigemptyset(&ending);
        for (const int s : EndingSignals)
            sigaddset(&ending, s);
        sigprocmask(SIG_BLOCK, &ending, &before);
        outFile.emplace(output);
        if (outFile->Ok())
            RemoveTemporaryOnSignals(outFile->TemporaryPath());
        sigprocmask(SIG_SETMASK, &before, nullptr);
        if (!outFile->Ok())
            return Fail(outFile->Error());
        outFd = outFile->Descriptor();
    }

    Writer writer(outFd);
    const char sep = *delimiter;
    batch::SurveyTable table(species, year ? *year : CurrentYear(),
                             [&writer, sep](const std::vector<std::string_view>& fields) {
                                 std::string& out = writer.Buffer();
                                 for (std::size_t i = 0; i < fields.size(); ++i) {
                                     if (i > 0)
                                         out.push_back(sep);
                                     batch::AppendCsvField(out, fields[i], sep);
                                 }
                                 out.push_back('\n');
                                 writer.Written();
                             });
    batch::CsvReader reader(sep, [&table](const batch::CsvRecord& r) { table.Take(r); });

    std::string chunk(64 * 1024, '\0');
    bool readOk = true;
    for (;;) {
        const ssize_t n = read(inFd, chunk.data(), chunk.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            const int why = errno;
            return Fail("cannot read " + inputName + ": " + std::strerror(why));
        }
        if (n == 0)
            break;
        if (!reader.Feed(std::string_view(chunk.data(), static_cast<std::size_t>(n)))) {
            readOk = false;
            break;
        }
        if (writer.Error() != 0)
            break;
    }
    if (readOk)
        readOk = reader.Finish();
    if (!fromStdin)
        close(inFd);
    // The rows before a fault are written, as they would have been from a longer table.
    const bool written = writer.Drain() && writer.Error() == 0;
    if (!readOk)
        return Fail(inputName + ": " + reader.Fault());
    if (!written)
        return Fail(std::string("cannot write the table: ") + std::strerror(writer.Error()));
    if (!table.SawHeader())
        return Fail(inputName + " is empty: a table needs a header row naming its columns");
    if (outFile && !outFile->Commit())
        return Fail(outFile->Error());
    g_temporary[0] = '\0';

    if (!table.MissingColumns().empty()) {
        std::string names;
        for (const std::string& name : table.MissingColumns())
            names += (names.empty() ? "" : ", ") + name;
        std::cerr << Program << ": " << inputName << " has no column " << names
                  << ": every row is refused\n";
        return 1;
    }
    return table.RefusedRows() > 0 ? 1 : 0;
}
