// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The survey program's command line: the options, declared once with their checks, and parsed
// before any file is opened.

#include <optional>
#include <ostream>
#include <string>

namespace CLI {
class App;
}

namespace batch {

struct Options {
    // The table: a file, or standard input for "-" (or when absent).
    std::string input = "-";
    // The output: a file replaced whole, a stream, or standard output for "-".
    std::string output = "-";
    std::string dataFolder = ".";
    char delimiter = ',';
    // The current year for the planting year; this year when absent.
    std::optional<int> year;
    // The figures written with a decimal comma, as spreadsheets of comma locales read them.
    bool decimalComma = false;

    char DecimalSeparator() const { return decimalComma ? ',' : '.'; }
};

// The options declared on app, each with its check, parsed into options.
void DeclareOptions(CLI::App& app, Options& options);

// Parses the command line into options. Returns the exit status when the program ends here:
// 0 after --help or --version (printed on out), 2 for a usage error (told on err).
std::optional<int> ParseOptions(int argc, const char* const* argv, Options& options,
                                std::ostream& out, std::ostream& err);

} // namespace batch
