// SPDX-License-Identifier: GPL-3.0-or-later
// The loader on real files in the working directory, as the program meets them.
#include "data/SpeciesLoader.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace data {
namespace {

// Joins the folder name to VELTRUM_FIXTURE_DIR, a macro the build must define as a string; without
// it these tests do not compile.
std::filesystem::path Fixture(const char* folder) {
    return std::filesystem::path(VELTRUM_FIXTURE_DIR) / "data" / folder;
}

// Runs the load with the working directory moved to folder. The reader comes from the caller, so
// its LineCount can still be checked after the load.
std::variant<SpeciesData, DataFileError> LoadIn(const std::filesystem::path& folder,
                                                LineReader& reader) {
    // The object needs its name: it lives until the function returns, so the load falls inside its
    // lifetime. An unnamed temporary would be gone before LoadSpeciesData ran.
    const testsupport::WorkIn workIn(folder);
    FolderFiles files;
    return LoadSpeciesData(files, reader, {});
}

TEST(LoadSpeciesDataFromFile, WindowsFileWithCrLfAndWindows1252Letters) {
    LineReader reader;
    const auto result = LoadIn(Fixture("windows"), reader);
    // The streamed text is evaluated only if the assertion fails, and then the variant holds the
    // error, so std::get does not throw.
    ASSERT_TRUE(std::holds_alternative<SpeciesData>(result))
        << DataFileErrorText(std::get<DataFileError>(result), "\r\n");
    const SpeciesData& data = std::get<SpeciesData>(result);
    EXPECT_EQ(data.CategoryNames, (std::vector<std::string>{"Arbre isol\xc3\xa9", "For\xc3\xaat"}));
    // The en dash is byte 0x96 in Windows-1252 and a control code in Latin-1, so reading the file
    // as Latin-1 would not give E2 80 93.
    EXPECT_EQ(data.TreeTypeNames,
              (std::vector<std::string>{"Ch\xc3\xaane", "H\xc3\xaatre \xe2\x80\x93 commun"}));
    EXPECT_EQ(data.CoreCells.at(1), (std::vector<std::string>{"0/0", " 90/1.8"}));
    EXPECT_EQ(data.DefaultLocation, "Clairi\xc3\xa8re");
    EXPECT_EQ(data.DefaultNotes, "Mesur\xc3\xa9 \xc3\xa0 1,3 m");
    EXPECT_EQ(data.DefaultUnit, 2);
    EXPECT_EQ(data.DisplaySetting, "more");
    EXPECT_EQ(data.HelpSetting, "OFF");
    EXPECT_EQ(reader.LineCount, 25);
}

TEST(LoadSpeciesDataFromFile, TreeTypeLineAFieldShort) {
    LineReader reader;
    const auto result = LoadIn(Fixture("short-tree-line"), reader);
    ASSERT_TRUE(std::holds_alternative<DataFileError>(result));
    EXPECT_EQ(DataFileErrorText(std::get<DataFileError>(result), "\r\n"),
              "File error in Trees.DAT in the -> Tree Type <- section.\r\n"
              "at line  9  - Veltrum cannot continue.");
}

TEST(LoadSpeciesDataFromFile, FileEndingAfterTheHelpHeader) {
    LineReader reader;
    const auto result = LoadIn(Fixture("ends-before-help"), reader);
    ASSERT_TRUE(std::holds_alternative<DataFileError>(result));
    EXPECT_EQ(DataFileErrorText(std::get<DataFileError>(result), "\r\n"),
              "File error in Trees.DAT in the -> Help Display setting <- section.\r\n"
              "at line  20  - Veltrum cannot continue.");
}

TEST(LoadSpeciesDataFromFile, MissingFileNamesTheWorkingDirectory) {
    const testsupport::TempFolder folder("veltrum-data");
    LineReader reader;
    const auto result = LoadIn(folder.Path(), reader);
    ASSERT_TRUE(std::holds_alternative<DataFileError>(result));
    const DataFileError& error = std::get<DataFileError>(result);
    EXPECT_EQ(error.ErrorSection, 1);
    EXPECT_EQ(error.LineCount, 0);
    EXPECT_EQ(error.what, DataFileFault::Missing);
    // canonical resolves symbolic links, which the path of a temporary folder may contain while
    // the reported working directory does not.
    EXPECT_EQ(error.folder, std::filesystem::canonical(folder.Path()).string());
    EXPECT_EQ(DataFileErrorText(error, "\r\n"),
              "Veltrum cannot find the file \"Trees.dat\" in the folder " +
                  std::filesystem::canonical(folder.Path()).string() +
                  ".\r\nStart Veltrum in the folder that holds its data files.");
}

TEST(LoadSpeciesDataFromFile, FolderNamedTreesDatIsNotTheFile) {
    const testsupport::TempFolder folder("veltrum-data");
    std::filesystem::create_directory(folder.Path() / SpeciesFileName);
    LineReader reader;
    const auto result = LoadIn(folder.Path(), reader);
    ASSERT_TRUE(std::holds_alternative<DataFileError>(result));
    // rfind with position 0 can match only at the start, so it gives 0 for a message that begins
    // with this text and npos for any other.
    EXPECT_EQ(DataFileErrorText(std::get<DataFileError>(result), "\r\n")
                  .rfind("Veltrum cannot find the file", 0),
              0U);
}

} // namespace
} // namespace data
