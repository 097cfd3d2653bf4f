// SPDX-License-Identifier: GPL-3.0-or-later
// veltrum-batch --describe, as the programs that run it read it: the data folder's categories
// as the run reads Trees.dat, whatever its encoding, the units, presets and added columns from
// the program's own tables, and a Trees.dat that cannot be read told in the run's words.

#include "tests/batch/RunProgram.h"

#include <gtest/gtest.h>

#include <string>

namespace batchtest {
namespace {

namespace fs = std::filesystem;

const std::string Sample = VELTRUM_SAMPLE_DIR;

std::string SampleTreesDat() {
    return ReadWhole(fs::path(Sample) / "Trees.dat");
}

std::string Replaced(std::string text, const std::string& from, const std::string& to) {
    const std::size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos)
        text.replace(at, from.size(), to);
    return text;
}

struct FolderCase {
    const char* name;
    std::string treesDat;
    // What the description holds, each a piece of its text.
    std::vector<std::string> holds;
};

TEST(Describe, GivesTheCategoriesAsTheRunReadsTrees_dat) {
    const FolderCase cases[] = {
        {"sample",
         SampleTreesDat(),
         {"\"categories\": [\"Champion tree potential\", \"Good site, open grown, sheltered\", "
          "\"Average site, garden, parkland\", \"Churchyard\",",
          "\"first_category\": 3", "\"tree_types\": [\"Oak\", \"Beech\", \"Plane\"]"}},
        // A UTF-8 name comes through as it is, a Windows-1252 one as UTF-8, and a quote is
        // escaped.
        {"UTF-8",
         Replaced(SampleTreesDat(), "Churchyard", "For\xC3\xAAt \"clairi\xC3\xA8re\""),
         {"\"Average site, garden, parkland\", \"For\xC3\xAAt \\\"clairi\xC3\xA8re\\\"\", "}},
        {"Windows-1252",
         Replaced(SampleTreesDat(), "Churchyard", "Cimeti\xE8re"),
         {"\"Average site, garden, parkland\", \"Cimeti\xC3\xA8re\", "}},
        {"faulty",
         Replaced(SampleTreesDat(), "[Category]7,3", "[Category]x"),
         {"\"fault\": \"Critical error in Trees.dat at "}},
    };
    for (const FolderCase& c : cases) {
        testsupport::TempFolder folder;
        WriteWhole(folder / "Trees.dat", c.treesDat);
        const Finished done = RunBatch({"--describe", "--data", folder.Path().string()}, folder);
        EXPECT_EQ(done.status, 0) << c.name << done.err;
        EXPECT_EQ(done.err, "") << c.name;
        EXPECT_NE(done.out.find("\"folder\": \"" + fs::canonical(folder.Path()).string() + "\""),
                  std::string::npos)
            << c.name << done.out;
        for (const std::string& piece : c.holds)
            EXPECT_NE(done.out.find(piece), std::string::npos) << c.name << ": " << piece << "\n"
                                                               << done.out;
    }
}

TEST(Describe, GivesTheProgramsOwnTablesAndVersion) {
    testsupport::TempFolder folder;
    const Finished done = RunBatch({"--describe", "--data", Sample}, folder);
    ASSERT_EQ(done.status, 0) << done.err;
    const Finished version = RunBatch({"--version"}, folder);
    const std::string pieces[] = {
        "\"version\": \"" +
            version.out.substr(version.out.find(' ') + 1,
                               version.out.find('\n') - version.out.find(' ') - 1) +
            "\"",
        "{\"name\": \"Feet\", \"label\": \"Feet (10.6 is 10 ft 6 in)\", \"spellings\": [\"feet\", ",
        "{\"name\": \"Meters\", \"label\": \"Metres\"",
        "{\"name\": \"paris-arbres\", \"title\": \"Paris trees, Les arbres\"",
        "\"tree_fields\": [[\"genre\", \"espece\"], ",
        "{\"name\": \"annual_increment\", \"type\": \"real\", \"short_name\": \"annual_inc\"",
        "{\"name\": \"status\", \"type\": \"string\", \"short_name\": \"status\"",
        "\"collision_rule\": {\"suffix\": \"_veltrum\", \"numbered_from\": 2, "
        "\"short_name_length\": 10",
    };
    for (const std::string& piece : pieces)
        EXPECT_NE(done.out.find(piece), std::string::npos) << piece << "\n" << done.out;
}

// The documents that name the version name the program's, which is the project's: a release
// that moves the one moves them all.
TEST(Version, IsTheProgramsInEveryDocumentThatNamesIt) {
    testsupport::TempFolder folder;
    const Finished version = RunBatch({"--version"}, folder);
    ASSERT_EQ(version.status, 0);
    const std::string number = version.out.substr(
        version.out.find(' ') + 1, version.out.find('\n') - version.out.find(' ') - 1);
    const fs::path source = VELTRUM_SOURCE_DIR;
    // Each document, where its version stands (the page's header, the latest release), and
    // the version there.
    struct Document {
        const char* file;
        const char* place;
        std::string words;
    };
    const Document documents[] = {
        {"pkg/veltrum.1", ".TH ", "\"Veltrum " + number + "\""},
        {"pkg/veltrum-batch.1", ".TH ", "\"Veltrum " + number + "\""},
        {"pkg/changelog", "veltrum (", "veltrum (" + number + ")"},
        {"pkg/org.veltrum.Veltrum.metainfo.xml", "<release ", "version=\"" + number + "\""},
    };
    for (const Document& document : documents) {
        const std::string text = ReadWhole(source / document.file);
        const std::size_t at = text.find(document.place);
        ASSERT_NE(at, std::string::npos) << document.file;
        const std::string line = text.substr(at, text.find('\n', at) - at);
        EXPECT_NE(line.find(document.words), std::string::npos)
            << document.file << ": " << line << " does not name " << number;
    }
}

} // namespace
} // namespace batchtest
