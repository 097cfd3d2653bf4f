// SPDX-License-Identifier: GPL-3.0-or-later
// The temporary made beside a target: its hidden name fits the folder however long the target's
// name, cut between characters, and is made for real in a scratch folder; the write that
// retries reports a full device.

#include "filesafety/Beside.h"
#include "filesafety/WriteAll.h"

#include "tests/support/TempFolder.h"
#include "tests/support/TestRows.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <string>

#include <fcntl.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using testsupport::PrintTo;
using testsupport::TempFolder;

struct NameCase {
    const char* name;
    std::string target; // the output's name
};

class HiddenName : public ::testing::TestWithParam<NameCase> {};

// Whether text ends between two UTF-8 characters of whole.
bool AtCharacterBoundary(const std::string& whole, std::size_t at) {
    return at >= whole.size() || (static_cast<unsigned char>(whole[at]) & 0xC0) != 0x80;
}

TEST_P(HiddenName, FitsTheFolderAndCutsBetweenCharacters) {
    const std::string& target = GetParam().target;
    TempFolder folder;
    const fs::path path = folder / target;
    for (const bool staging : {false, true}) {
        std::string made;
        std::string error;
        if (staging) {
            ASSERT_TRUE(filesafety::MakeStagingFolder(path.string(), made, error)) << error;
        } else {
            const int fd = filesafety::MakeTemporaryFile(path.string(), made, error);
            ASSERT_GE(fd, 0) << error;
            close(fd);
        }
        const std::string hidden = fs::path(made).filename().string();
        EXPECT_EQ(fs::path(made).parent_path(), folder.Path());
        EXPECT_LE(hidden.size(), staging ? 64u + 8u : 255u) << hidden;
        ASSERT_EQ(hidden.front(), '.');
        const std::string kept = hidden.substr(1, hidden.size() - 8);
        EXPECT_EQ(target.substr(0, kept.size()), kept);
        EXPECT_TRUE(AtCharacterBoundary(target, kept.size())) << kept.size();
        if (target.size() + 8 <= (staging ? 64u + 8u : 255u)) {
            EXPECT_EQ(kept, target);
        }
        if (staging)
            filesafety::RemoveStagingFolder(made);
        else
            filesafety::RemoveTemporaryFile(made);
        EXPECT_TRUE(fs::is_empty(folder.Path()));
    }
}

std::string Repeated(const std::string& piece, std::size_t times) {
    std::string text;
    for (std::size_t i = 0; i < times; ++i)
        text += piece;
    return text;
}

INSTANTIATE_TEST_SUITE_P(
    Names, HiddenName,
    ::testing::Values(NameCase{"Short", "ages.gpkg"},
                      NameCase{"AtTheFoldersLimit", Repeated("n", 250) + ".gpkg"},
                      // Two-byte characters and four-byte ones, so that a cut by bytes alone
                      // would fall within one at some length.
                      NameCase{"TwoByteCharacters", Repeated("\xC3\xA9", 125) + ".csv"},
                      NameCase{"FourByteCharacters", "a" + Repeated("\xF0\x9F\x8C\xB3", 62)},
                      NameCase{"ThreeByteCharactersAfterOne", "x" + Repeated("\xE6\xA8\xB9", 84)}),
    testsupport::RowName);

TEST(WriteAll, ReportsAFullDeviceAndHowMuchWentOut) {
    const int full = open("/dev/full", O_WRONLY | O_CLOEXEC);
    ASSERT_GE(full, 0);
    std::size_t written = 99;
    EXPECT_EQ(filesafety::WriteAll(full, "abc", 3, &written), ENOSPC);
    EXPECT_EQ(written, 0u);
    close(full);

    TempFolder folder;
    const std::string bytes(1 << 20, 'x');
    const int file = open((folder / "out").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(file, 0);
    EXPECT_EQ(filesafety::WriteAll(file, bytes.data(), bytes.size(), &written), 0);
    EXPECT_EQ(written, bytes.size());
    close(file);
    EXPECT_EQ(fs::file_size(folder / "out"), bytes.size());
}

} // namespace
