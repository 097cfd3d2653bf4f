// SPDX-License-Identifier: GPL-3.0-or-later
// The command line: what each set of arguments asks for, and --data's folder becoming the
// place the files are read from, while the working directory stays. No application object exists
// here, as in the program when it reads its arguments.

#include "desktop/CommandLine.h"

#include "app/Program.h"
#include "data/FileSystem.h"
#include "tests/support/FakePlatform.h"
#include "tests/support/TempFolder.h"
#include "ui/WindowModel.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace {

using Action = desktop::CommandLineRequest::Action;

// One case: the words typed and the three results ReadCommandLine must give for them. In the table
// below, error is non-empty exactly in the Refuse rows, and dataFolder is set only in Run rows, so
// a folder typed beside --help or a refused option is left out of the request.
struct CommandLineRow {
    const char* name;
    std::vector<const char*> arguments; // after the program's name
    Action action;
    // Nullopt means that no folder is asked for, while "" is a folder given as empty text.
    // NoArguments and EmptyDataFolder keep the two apart, and the later check of the folder
    // depends on it.
    std::optional<const char*> dataFolder;
    // Compared in full in each case, so a row without a refusal holds "" and not a null pointer,
    // which could not be compared with a std::string.
    const char* error;
};

// GoogleTest finds this overload through the namespace of the row's type, so the two must stay in
// the same namespace. Without it, a failing case would be printed as the raw bytes of the struct.
void PrintTo(const CommandLineRow& row, std::ostream* os) {
    *os << row.name;
}

class ReadCommandLine : public ::testing::TestWithParam<CommandLineRow> {};

// The rows also fix which request wins when several are made: of two --data the last counts,
// --help beats --data, and an unknown option beats --help. So {"--help", "--bogus"} is refused,
// while {"-hv"} shows the help.
const CommandLineRow CommandLineRows[] = {
    {"NoArguments", {}, Action::Run, std::nullopt, ""},
    {"Help", {"--help"}, Action::ShowHelp, std::nullopt, ""},
    {"ShortHelp", {"-h"}, Action::ShowHelp, std::nullopt, ""},
    {"Version", {"--version"}, Action::ShowVersion, std::nullopt, ""},
    {"ShortVersion", {"-v"}, Action::ShowVersion, std::nullopt, ""},
    {"DataFolder", {"--data", "/srv/trees"}, Action::Run, "/srv/trees", ""},
    {"DataFolderAfterEquals", {"--data=/srv/trees"}, Action::Run, "/srv/trees", ""},
    {"LastDataFolder", {"--data", "a", "--data", "b"}, Action::Run, "b", ""},
    {"EmptyDataFolder", {"--data", ""}, Action::Run, "", ""},
    {"HelpBeforeAnyFolderTest",
     {"--data", "/nowhere", "--help"},
     Action::ShowHelp,
     std::nullopt,
     ""},
    {"DataWithoutFolder",
     {"--data"},
     Action::Refuse,
     std::nullopt,
     "Missing value after '--data'."},
    {"UnknownOption", {"--bogus"}, Action::Refuse, std::nullopt, "Unknown option 'bogus'."},
    {"UnknownShortOption", {"-x"}, Action::Refuse, std::nullopt, "Unknown option 'x'."},
    {"UnknownOptionWithHelp",
     {"--help", "--bogus"},
     Action::Refuse,
     std::nullopt,
     "Unknown option 'bogus'."},
    {"Argument", {"Trees.dat"}, Action::Refuse, std::nullopt, "Unexpected argument 'Trees.dat'."},
    // Words of one dash are named as typed, with the way to reach what was meant.
    {"QtPlatformOption",
     {"-platform", "offscreen"},
     Action::Refuse,
     std::nullopt,
     "Unknown option '-platform'. Qt's platform is chosen with the QT_QPA_PLATFORM environment "
     "variable, as in \"QT_QPA_PLATFORM=offscreen veltrum\"."},
    {"QtPlatformOptionWithTwoDashes",
     {"--platform", "offscreen"},
     Action::Refuse,
     std::nullopt,
     "Unknown option '--platform'. Qt's platform is chosen with the QT_QPA_PLATFORM environment "
     "variable, as in \"QT_QPA_PLATFORM=offscreen veltrum\"."},
    {"QtDisplayOption",
     {"-display", ":1"},
     Action::Refuse,
     std::nullopt,
     "Unknown option '-display'. The X display is chosen with the DISPLAY environment variable, "
     "as in \"DISPLAY=:1 veltrum\"."},
    {"QtStyleOptionAfterData",
     {"--data", "/srv/trees", "-style=fusion"},
     Action::Refuse,
     std::nullopt,
     "Unknown option '-style=fusion'. Veltrum takes none of Qt's own options; Qt reads its "
     "settings from environment variables such as QT_QPA_PLATFORM."},
    {"QtReverseOption",
     {"-reverse"},
     Action::Refuse,
     std::nullopt,
     "Unknown option '-reverse'. Veltrum takes none of Qt's own options; Qt reads its settings "
     "from environment variables such as QT_QPA_PLATFORM."},
    {"LongOptionWithOneDash",
     {"-data", "/srv/trees"},
     Action::Refuse,
     std::nullopt,
     "Unknown option '-data'. Long options start with two dashes: '--data'."},
    {"ShortOptionsTogether", {"-hv"}, Action::ShowHelp, std::nullopt, ""},
    {"DataFolderStartingWithADash", {"--data", "-trees"}, Action::Run, "-trees", ""},
    {"ArgumentAfterTheEndOfOptions",
     {"--", "-platform"},
     Action::Refuse,
     std::nullopt,
     "Unexpected argument '-platform'."},
};

TEST_P(ReadCommandLine, TellsWhatTheArgumentsAskFor) {
    const CommandLineRow& row = GetParam();
    // The list begins with the program's name, as argv does; the rows hold only what follows it.
    QStringList arguments{QStringLiteral("veltrum")};
    for (const char* argument : row.arguments)
        arguments << QString::fromUtf8(argument);
    const desktop::CommandLineRequest request = desktop::ReadCommandLine(arguments);
    EXPECT_EQ(request.action, row.action);
    // Both sides become optional strings, so the texts are compared, a failure prints them
    // readably, and an absent folder still differs from an empty one.
    std::optional<std::string> folder, expectedFolder;
    if (request.dataFolder)
        folder = request.dataFolder->toStdString();
    if (row.dataFolder)
        expectedFolder = *row.dataFolder;
    EXPECT_EQ(folder, expectedFolder);
    EXPECT_EQ(request.error.toStdString(), row.error);
}

// The row's name becomes part of the test's name, so it must be unique in the table and made of
// letters and digits, without blanks or dashes.
INSTANTIATE_TEST_SUITE_P(Arguments, ReadCommandLine, ::testing::ValuesIn(CommandLineRows),
                         [](const auto& row) { return std::string(row.param.name); });

// Runs in an empty folder of its own and comes back to where it started.
class FollowCommandLine : public ::testing::Test {
protected:
    // The starting directory has to be stored before the change, since TearDown has no other way
    // to find it again. m_folder already exists here, because members are built before SetUp runs.
    void SetUp() override {
        m_started = std::filesystem::current_path();
        m_empty = m_folder.Path();
        std::filesystem::current_path(m_empty);
    }
    // The working directory belongs to the whole process, so a test that stayed here would move
    // the later ones too. TearDown runs before the members are destroyed, which means the process
    // has left the folder by the time m_folder goes. It also runs after a failed ASSERT.
    void TearDown() override { std::filesystem::current_path(m_started); }

    // Calls the function with argc and argv in the form main receives them: the program's name
    // first, writable texts, and a null pointer at the end.
    desktop::CommandLineOutcome Follow(std::initializer_list<std::string> arguments) {
        std::vector<std::string> texts{"veltrum"};
        texts.insert(texts.end(), arguments);
        // The pointers lead into the strings of texts, so they are taken only once texts is
        // complete; a later insertion could move the strings and leave the pointers dangling.
        std::vector<char*> argv;
        for (std::string& text : texts)
            argv.push_back(text.data());
        // The closing null is not part of the count: {"--data", "x"} gives argc 3 with argv[3]
        // null.
        argv.push_back(nullptr);
        return desktop::FollowCommandLine(static_cast<int>(texts.size()), argv.data());
    }

    // A folder of its own, so that test processes running side by side never share one.
    testsupport::TempFolder m_folder{"veltrum-command-line"};
    std::filesystem::path m_started;
    std::filesystem::path m_empty;
};

// --data's folder, absolute or relative to the working directory, is where the program's own
// start-up reads the real files from; the working directory stays as it was.
class DataFolder : public FollowCommandLine, public ::testing::WithParamInterface<bool> {};

// The parameter chooses how the same folder is written: true for a path relative to the empty
// folder, false for the path as configured.
TEST_P(DataFolder, IsWhereTheFilesAreReadWithoutChangingTheWorkingDirectory) {
    const std::filesystem::path sample(VELTRUM_SAMPLE_DIR);
    const std::filesystem::path given =
        GetParam() ? std::filesystem::relative(sample, m_empty) : sample;
    const desktop::CommandLineOutcome outcome = Follow({"--data", given.string()});
    EXPECT_EQ(outcome.exitStatus, std::nullopt);
    // The folder comes back as it was typed; a relative path is not made absolute at this point.
    EXPECT_EQ(outcome.dataFolder, given);
    EXPECT_EQ(std::filesystem::current_path(), m_empty);

    // The sample's lists, and no error box.
    testsupport::FakePlatform platform;
    // From here the folder takes the way it has in the program: from the outcome into the file
    // access, and from there into start-up, which fills the lists.
    data::FolderFiles files(outcome.dataFolder);
    app::Program program(platform.Get(), files);
    ASSERT_TRUE(program.StartUp());
    EXPECT_TRUE(platform.messageBoxes.shown.empty());
    EXPECT_EQ(program.model.Form1.TreeType.items,
              (std::vector<std::string>{"Oak", "Beech", "Plane"}));
    // The same full path is expected in both cases, although one of them handed over a relative
    // folder.
    EXPECT_EQ(files.WorkingDirectory(), sample.string());
}

INSTANTIATE_TEST_SUITE_P(Folders, DataFolder, ::testing::Bool(),
                         [](const auto& row) { return row.param ? "Relative" : "Absolute"; });

// Without --data the outcome holds an empty path, which stands for the working directory. An empty
// text after --data is a different case and is refused, as the Empty row further down shows.
TEST_F(FollowCommandLine, NoArgumentsStayInTheWorkingDirectory) {
    const desktop::CommandLineOutcome outcome = Follow({});
    EXPECT_EQ(outcome.exitStatus, std::nullopt);
    EXPECT_EQ(outcome.dataFolder, std::filesystem::path());
    EXPECT_EQ(std::filesystem::current_path(), m_empty);
}

struct FolderRefusalRow {
    const char* name;
    const char* folder; // in the empty working folder
    const char* message;
};

void PrintTo(const FolderRefusalRow& row, std::ostream* os) {
    *os << row.name;
}

// The fixture already derives from Test, so the parameter comes from WithParamInterface;
// TestWithParam would bring in Test a second time.
class DataFolderRefusal : public FollowCommandLine,
                          public ::testing::WithParamInterface<FolderRefusalRow> {};

const FolderRefusalRow FolderRefusalRows[] = {
    {"Missing", "nowhere", "veltrum: the folder \"nowhere\" does not exist\n"},
    {"Empty", "", "veltrum: the folder \"\" does not exist\n"},
    {"AFile", "Trees.dat", "veltrum: \"Trees.dat\" is not a folder\n"},
};

TEST_P(DataFolderRefusal, EndsWithStatusTwoAndSaysWhy) {
    // Written for each row, though only AFile names it. The relative name puts it in the test's
    // own folder, and the temporary stream closes at the end of the statement, so the file is
    // complete before Follow runs.
    std::ofstream("Trees.dat") << "[Category]\r\n";
    ::testing::internal::CaptureStdout();
    ::testing::internal::CaptureStderr();
    // Only the call itself runs between the start and the end of the capture. The expectations
    // come afterwards, because a failure they report while output is captured would be swallowed
    // with it.
    const std::optional<int> status = Follow({"--data", GetParam().folder}).exitStatus;
    const std::string output = ::testing::internal::GetCapturedStdout();
    const std::string errors = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(status, 2);
    EXPECT_EQ(errors, GetParam().message);
    EXPECT_EQ(output, "");
    EXPECT_EQ(std::filesystem::current_path(), m_empty);
}

INSTANTIATE_TEST_SUITE_P(Folders, DataFolderRefusal, ::testing::ValuesIn(FolderRefusalRows),
                         [](const auto& row) { return std::string(row.param.name); });

} // namespace
