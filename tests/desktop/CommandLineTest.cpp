// SPDX-License-Identifier: GPL-3.0-or-later
// The command line: what each set of arguments asks for, and --data's folder becoming the
// place the files are read from. No application object exists here, as in the program when
// it reads its arguments.

#include "desktop/CommandLine.h"

#include "app/Program.h"
#include "data/FileSystem.h"
#include "tests/support/FakePlatform.h"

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

struct CommandLineRow {
    const char* name;
    std::vector<const char*> arguments; // after the program's name
    Action action;
    std::optional<const char*> dataFolder;
    const char* error;
};

void PrintTo(const CommandLineRow& row, std::ostream* os) {
    *os << row.name;
}

class ReadCommandLine : public ::testing::TestWithParam<CommandLineRow> {};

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
};

TEST_P(ReadCommandLine, TellsWhatTheArgumentsAskFor) {
    const CommandLineRow& row = GetParam();
    QStringList arguments{QStringLiteral("veltrum")};
    for (const char* argument : row.arguments)
        arguments << QString::fromUtf8(argument);
    const desktop::CommandLineRequest request = desktop::ReadCommandLine(arguments);
    EXPECT_EQ(request.action, row.action);
    std::optional<std::string> folder, expectedFolder;
    if (request.dataFolder)
        folder = request.dataFolder->toStdString();
    if (row.dataFolder)
        expectedFolder = *row.dataFolder;
    EXPECT_EQ(folder, expectedFolder);
    EXPECT_EQ(request.error.toStdString(), row.error);
}

INSTANTIATE_TEST_SUITE_P(Arguments, ReadCommandLine, ::testing::ValuesIn(CommandLineRows),
                         [](const auto& row) { return std::string(row.param.name); });

// Runs in an empty folder of its own and comes back to where it started.
class FollowCommandLine : public ::testing::Test {
protected:
    void SetUp() override {
        m_started = std::filesystem::current_path();
        m_empty = std::filesystem::temp_directory_path() /
                  ("veltrum-command-line-" +
                   std::to_string(::testing::UnitTest::GetInstance()->random_seed()));
        std::filesystem::create_directories(m_empty);
        std::filesystem::current_path(m_empty);
    }
    void TearDown() override {
        std::filesystem::current_path(m_started);
        std::filesystem::remove_all(m_empty);
    }

    std::optional<int> Follow(std::initializer_list<std::string> arguments) {
        std::vector<std::string> texts{"veltrum"};
        texts.insert(texts.end(), arguments);
        std::vector<char*> argv;
        for (std::string& text : texts)
            argv.push_back(text.data());
        argv.push_back(nullptr);
        return desktop::FollowCommandLine(static_cast<int>(texts.size()), argv.data());
    }

    std::filesystem::path m_started;
    std::filesystem::path m_empty;
};

TEST_F(FollowCommandLine, StartsAsIfStartedInTheDataFolder) {
    EXPECT_EQ(Follow({"--data", VELTRUM_SAMPLE_DIR}), std::nullopt);
    EXPECT_EQ(std::filesystem::current_path(), std::filesystem::path(VELTRUM_SAMPLE_DIR));

    // The program's own start-up on the real files: the sample's lists, and no error box.
    testsupport::FakePlatform platform;
    data::WorkingDirectoryFiles files;
    app::Program program(platform.Get(), files);
    ASSERT_TRUE(program.StartUp());
    EXPECT_TRUE(platform.messageBoxes.shown.empty());
    EXPECT_EQ(program.model.Form1.TreeType.items,
              (std::vector<std::string>{"Oak", "Beech", "Plane"}));
}

TEST_F(FollowCommandLine, NoArgumentsStayInTheWorkingDirectory) {
    EXPECT_EQ(Follow({}), std::nullopt);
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

class DataFolderRefusal : public FollowCommandLine,
                          public ::testing::WithParamInterface<FolderRefusalRow> {};

const FolderRefusalRow FolderRefusalRows[] = {
    {"Missing", "nowhere", "veltrum: the folder \"nowhere\" does not exist\n"},
    {"Empty", "", "veltrum: the folder \"\" does not exist\n"},
    {"AFile", "Trees.dat", "veltrum: \"Trees.dat\" is not a folder\n"},
};

TEST_P(DataFolderRefusal, EndsWithStatusTwoAndSaysWhy) {
    std::ofstream("Trees.dat") << "[Category]\r\n";
    ::testing::internal::CaptureStdout();
    ::testing::internal::CaptureStderr();
    const std::optional<int> status = Follow({"--data", GetParam().folder});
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
