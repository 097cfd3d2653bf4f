#pragma once
// SPDX-License-Identifier: GPL-3.0-or-later
// The program's command line, read with Qt's parser before any window exists, so that --help,
// --version and a mistake in the arguments are answered without a display.

#include <QString>
#include <QStringList>

#include <filesystem>
#include <optional>

namespace desktop {

struct CommandLineRequest {
    enum class Action { Run, ShowHelp, ShowVersion, Refuse };
    Action action = Action::Run;
    // --data's folder, as given; none to stay in the working directory.
    std::optional<QString> dataFolder;
    // Why the arguments are refused.
    QString error;
};

// The arguments as the program got them, its own name first.
CommandLineRequest ReadCommandLine(const QStringList& arguments);

// What the program does once it has read its arguments.
struct CommandLineOutcome {
    // The exit status when the program ends here.
    std::optional<int> exitStatus;
    // The folder that the files are read from; empty for the working directory, which is
    // never changed.
    std::filesystem::path dataFolder;
};

// Does what the arguments ask before the window opens: prints the help or the version on
// standard output, or the refusal and the usage on standard error, or checks that --data's
// folder can be read from.
CommandLineOutcome FollowCommandLine(int argc, char* argv[]);

// While it lives, a window system that cannot be opened ends the program with status 2 and a
// word on standard error on how to run it, instead of Qt's abort (and a core dump). It is made
// just before the application object and ends once that exists.
class NoDisplayExit {
public:
    NoDisplayExit();
    ~NoDisplayExit();
    NoDisplayExit(const NoDisplayExit&) = delete;
    NoDisplayExit& operator=(const NoDisplayExit&) = delete;
};

} // namespace desktop
