// SPDX-License-Identifier: GPL-3.0-or-later
#include "desktop/CommandLine.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QRegularExpression>
#include <QtGlobal>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <unistd.h>

namespace desktop {

namespace {

// Status of a command line that cannot be followed, as for most command-line programs.
constexpr int UsageError = 2;

void DeclareOptions(QCommandLineParser& parser) {
    parser.setApplicationDescription(QStringLiteral(
        "Estimates the age of a large, old tree from the girth of its stem.\n"
        "Reads Trees.dat, Veltrum.TXT and the pictures that Trees.dat names from the working\n"
        "directory, or from the folder given with --data."));
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsCompactedShortOptions);
    parser.addOption({{QStringLiteral("h"), QStringLiteral("help")},
                      QStringLiteral("Show this help and exit.")});
    parser.addOption({{QStringLiteral("v"), QStringLiteral("version")},
                      QStringLiteral("Show the version and exit.")});
    parser.addOption({QStringLiteral("data"),
                      QStringLiteral("Read the files from <folder>, as if started there."),
                      QStringLiteral("folder")});
}

// Why a word of one dash and several letters (as Qt's own -platform, -display, -style or
// -reverse are written) is refused, naming it as typed; empty for one the parser may read, a
// run of the short options ("-hv"). Qt's options are not taken: the same command line always
// opens the same window, and each has its environment variable for a user who needs it.
QString SingleDashWordError(const QStringList& arguments) {
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString& word = arguments.at(i);
        if (word == QLatin1String("--"))
            break;
        if (word == QLatin1String("--data")) {
            ++i; // its folder may start with a dash
            continue;
        }
        const bool platform = word == QLatin1String("--platform");
        if (!platform && (word.size() <= 2 || !word.startsWith(QLatin1Char('-')) ||
                          word.startsWith(QLatin1String("--"))))
            continue;
        const QString name = word.mid(word.startsWith(QLatin1String("--")) ? 2 : 1);
        if (!platform && !name.contains(QRegularExpression(QStringLiteral("[^hv]"))))
            continue;
        QString error = QStringLiteral("Unknown option '%1'.").arg(word);
        if (name == QLatin1String("platform")) {
            error += QStringLiteral(" Qt's platform is chosen with the QT_QPA_PLATFORM "
                                    "environment variable, as in "
                                    "\"QT_QPA_PLATFORM=offscreen veltrum\".");
        } else if (name == QLatin1String("display")) {
            error += QStringLiteral(" The X display is chosen with the DISPLAY environment "
                                    "variable, as in \"DISPLAY=:1 veltrum\".");
        } else if (name == QLatin1String("data") || name == QLatin1String("help") ||
                   name == QLatin1String("version")) {
            error += QStringLiteral(" Long options start with two dashes: '--%1'.").arg(name);
        } else {
            error += QStringLiteral(" Veltrum takes none of Qt's own options; Qt reads its "
                                    "settings from environment variables such as "
                                    "QT_QPA_PLATFORM.");
        }
        return error;
    }
    return {};
}

void Write(std::FILE* stream, const QString& text) {
    std::fputs(text.toLocal8Bit().constData(), stream);
    std::fflush(stream);
}

// Why the files cannot be read from the folder; empty when they can.
QString CheckFolder(const QString& folder) {
    const std::filesystem::path path(QFile::encodeName(folder).toStdString());
    std::error_code error;
    const std::filesystem::file_status status = std::filesystem::status(path, error);
    if (status.type() == std::filesystem::file_type::not_found)
        return QStringLiteral("the folder \"%1\" does not exist").arg(folder);
    if (error)
        return QStringLiteral("cannot reach the folder \"%1\": %2")
            .arg(folder, QString::fromStdString(error.message()));
    if (status.type() != std::filesystem::file_type::directory)
        return QStringLiteral("\"%1\" is not a folder").arg(folder);
    // The files are opened by their names in the folder, which needs search permission.
    if (::access(path.c_str(), X_OK) != 0)
        return QStringLiteral("cannot open the folder \"%1\": %2")
            .arg(folder, QString::fromStdString(std::generic_category().message(errno)));
    return {};
}

QtMessageHandler g_previousHandler = nullptr;

// Qt says it can open no window system in one fatal message, then aborts: that message alone is
// answered here; every other one goes where it would have gone.
void OnQtMessage(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    if (type == QtFatalMsg && text.contains(QLatin1String("platform plugin"))) {
        const QByteArray display = qgetenv("DISPLAY");
        const QString where =
            display.isEmpty()
                ? QStringLiteral("DISPLAY is not set")
                : QStringLiteral("DISPLAY is %1").arg(QString::fromLocal8Bit(display));
        Write(stderr,
              QStringLiteral(
                  "veltrum: no display could be opened (%1).\n"
                  "Veltrum shows windows: start it in a desktop session, or give it a display of "
                  "its own with \"xvfb-run veltrum\",\n"
                  "or run it with no windows shown with \"QT_QPA_PLATFORM=offscreen veltrum\".\n")
                  .arg(where));
        // Nothing is open yet that needs closing; the exit handlers of a half-built Qt are
        // not run.
        std::_Exit(UsageError);
    }
    g_previousHandler(type, context, text);
}

} // namespace

NoDisplayExit::NoDisplayExit() {
    g_previousHandler = qInstallMessageHandler(OnQtMessage);
}

NoDisplayExit::~NoDisplayExit() {
    qInstallMessageHandler(g_previousHandler);
}

CommandLineRequest ReadCommandLine(const QStringList& arguments) {
    QCommandLineParser parser;
    DeclareOptions(parser);
    CommandLineRequest request;
    if (const QString error = SingleDashWordError(arguments); !error.isEmpty()) {
        request.action = CommandLineRequest::Action::Refuse;
        request.error = error;
    } else if (!parser.parse(arguments)) {
        request.action = CommandLineRequest::Action::Refuse;
        request.error = parser.errorText();
    } else if (parser.isSet(QStringLiteral("help"))) {
        request.action = CommandLineRequest::Action::ShowHelp;
    } else if (parser.isSet(QStringLiteral("version"))) {
        request.action = CommandLineRequest::Action::ShowVersion;
    } else if (!parser.positionalArguments().isEmpty()) {
        request.action = CommandLineRequest::Action::Refuse;
        request.error =
            QStringLiteral("Unexpected argument '%1'.").arg(parser.positionalArguments().first());
    } else if (parser.isSet(QStringLiteral("data"))) {
        request.dataFolder = parser.value(QStringLiteral("data"));
    }
    return request;
}

CommandLineOutcome FollowCommandLine(int argc, char* argv[]) {
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    const CommandLineRequest request = ReadCommandLine(arguments);

    switch (request.action) {
    case CommandLineRequest::Action::Run:
        if (!request.dataFolder)
            return {};
        if (const QString error = CheckFolder(*request.dataFolder); !error.isEmpty()) {
            Write(stderr, QStringLiteral("veltrum: %1\n").arg(error));
            return {UsageError, {}};
        }
        return {std::nullopt, QFile::encodeName(*request.dataFolder).toStdString()};
    case CommandLineRequest::Action::ShowVersion:
        Write(stdout, QStringLiteral("veltrum " VELTRUM_VERSION "\n"));
        return {0, {}};
    case CommandLineRequest::Action::ShowHelp:
    case CommandLineRequest::Action::Refuse:
        break;
    }
    // Only here is an application object needed: Qt's usage line names the program as it was
    // started. A core one needs no display.
    QCoreApplication application(argc, argv);
    QCommandLineParser parser;
    DeclareOptions(parser);
    if (request.action == CommandLineRequest::Action::ShowHelp) {
        Write(stdout, parser.helpText());
        return {0, {}};
    }
    Write(stderr, QStringLiteral("veltrum: %1\n\n%2").arg(request.error, parser.helpText()));
    return {UsageError, {}};
}

} // namespace desktop
