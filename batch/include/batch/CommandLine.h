// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The survey program's command line: the options, declared once with their checks, and parsed
// before any file is opened.

#include "batch/Options.h"

#include <optional>
#include <ostream>

namespace CLI {
class App;
}

namespace batch {

// The options declared on app, each with its check, parsed into options.
void DeclareOptions(CLI::App& app, Options& options);

// Parses the command line into options. Returns the exit status when the program ends here:
// 0 after --help or --version (printed on out), 2 for a usage error (told on err).
std::optional<int> ParseOptions(int argc, const char* const* argv, Options& options,
                                std::ostream& out, std::ostream& err);

} // namespace batch
