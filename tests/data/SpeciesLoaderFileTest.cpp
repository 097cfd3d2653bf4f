// The loader on real files in the working directory, as the program meets them.
#include "data/SpeciesLoader.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <string>
#include <vector>

namespace data {
namespace {

// Runs a test inside a folder and goes back to the previous working directory afterwards.
class InFolder {
public:
    explicit InFolder(const std::filesystem::path& folder)
        : m_previous(std::filesystem::current_path()) {
        std::filesystem::current_path(folder);
    }
    ~InFolder() { std::filesystem::current_path(m_previous); }
    InFolder(const InFolder&) = delete;
    InFolder& operator=(const InFolder&) = delete;

private:
    std::filesystem::path m_previous;
};

// An empty folder of its own, removed at the end of the test.
class ScratchFolder {
public:
    ScratchFolder()
        : m_path(std::filesystem::temp_directory_path() /
                 ("veltrum-data-" + std::to_string(std::random_device{}()))) {
        std::filesystem::create_directories(m_path);
    }
    ~ScratchFolder() {
        std::error_code error;
        std::filesystem::remove_all(m_path, error);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;
    const std::filesystem::path& Path() const { return m_path; }

private:
    std::filesystem::path m_path;
};

std::filesystem::path Fixture(const char* folder) {
    return std::filesystem::path(VELTRUM_FIXTURE_DIR) / "data" / folder;
}

std::variant<SpeciesData, DataFileError> LoadIn(const std::filesystem::path& folder,
                                                LineReader& reader) {
    const InFolder inFolder(folder);
    WorkingDirectoryFiles files;
    return LoadSpeciesData(files, reader, {});
}

TEST(LoadSpeciesDataFromFile, WindowsFileWithCrLfAndWindows1252Letters) {
    LineReader reader;
    const auto result = LoadIn(Fixture("windows"), reader);
    ASSERT_TRUE(std::holds_alternative<SpeciesData>(result))
        << std::get<DataFileError>(result).Message;
    const SpeciesData& data = std::get<SpeciesData>(result);
    EXPECT_EQ(data.CategoryNames, (std::vector<std::string>{"Arbre isol\xc3\xa9", "For\xc3\xaat"}));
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
    EXPECT_EQ(std::get<DataFileError>(result).Message,
              "File error in Trees.DAT in the -> Tree Type <- section.\r\n"
              "at line  9  - Veltrum cannot continue.");
}

TEST(LoadSpeciesDataFromFile, FileEndingAfterTheHelpHeader) {
    LineReader reader;
    const auto result = LoadIn(Fixture("ends-before-help"), reader);
    ASSERT_TRUE(std::holds_alternative<DataFileError>(result));
    EXPECT_EQ(std::get<DataFileError>(result).Message,
              "File error in Trees.DAT in the -> Help Display setting <- section.\r\n"
              "at line  20  - Veltrum cannot continue.");
}

TEST(LoadSpeciesDataFromFile, MissingFileNamesTheWorkingDirectory) {
    const ScratchFolder folder;
    LineReader reader;
    const auto result = LoadIn(folder.Path(), reader);
    ASSERT_TRUE(std::holds_alternative<DataFileError>(result));
    const DataFileError& error = std::get<DataFileError>(result);
    EXPECT_EQ(error.ErrorSection, 1);
    EXPECT_EQ(error.LineCount, 0);
    EXPECT_EQ(error.Message, "Veltrum cannot find the file \"Trees.dat\" in the folder " +
                                 std::filesystem::canonical(folder.Path()).string() +
                                 ".\r\nStart Veltrum in the folder that holds its data files.");
}

TEST(LoadSpeciesDataFromFile, FolderNamedTreesDatIsNotTheFile) {
    const ScratchFolder folder;
    std::filesystem::create_directory(folder.Path() / SpeciesFileName);
    LineReader reader;
    const auto result = LoadIn(folder.Path(), reader);
    ASSERT_TRUE(std::holds_alternative<DataFileError>(result));
    EXPECT_EQ(std::get<DataFileError>(result).Message.rfind("Veltrum cannot find the file", 0), 0U);
}

} // namespace
} // namespace data
