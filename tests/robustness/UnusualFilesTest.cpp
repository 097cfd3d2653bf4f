// SPDX-License-Identifier: GPL-3.0-or-later
// Files that are not what they seem, in the real working directory, met by the start-up on the
// window model: a FIFO, a socket or a device in place of a file, an endless line, a huge line or
// a huge file, a byte-order mark, UTF-16, CR line ends, a file that may not be read. Each either
// loads, or gives one box that says what is wrong; a help topic is shown or is not available.
// Nothing waits: an alarm ends a test that hangs, as a FIFO opened by name would.

#include "app/Program.h"
#include "data/Bounds.h"
#include "data/FileSystem.h"
#include "data/LineReader.h"
#include "help/HelpSystem.h"
#include "tests/robustness/SpecialFiles.h"
#include "tests/support/FakePlatform.h"
#include "tests/support/SampleTreesDat.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TestRows.h"
#include "ui/MainForm.h"
#include "ui/WindowModel.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <grp.h>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace robustness {
namespace {

namespace fs = std::filesystem;
using testsupport::PrintTo;

constexpr unsigned HangSeconds = 60;

// The program on the window model as the model tests run it, but on the real files of the
// working directory.
struct ProgramOnRealFiles {
    testsupport::FakePlatform platform;
    data::FolderFiles files;
    app::Program program{platform.Get(), files};
    ui::WindowModel& model = program.model;
    help::HelpSystem& help = program.help;

    bool Start() { return program.Start(); }
    std::string BoxText() const {
        return platform.messageBoxes.shown.empty() ? std::string()
                                                   : platform.messageBoxes.shown.front().text;
    }
};

// A folder of its own as the working directory, removed at the end.
class InScratchFolder : public testing::Test {
protected:
    void SetUp() override {
        m_work.emplace(m_folder.Path());
        ::alarm(HangSeconds);
    }
    void TearDown() override {
        ::alarm(0);
        m_work.reset();
        // A test may have taken the folder's rights away; give them back so it can be removed.
        std::error_code ignored;
        fs::permissions(m_folder.Path(), fs::perms::owner_all, ignored);
    }
    // What the messages call the folder.
    std::string Folder() const { return fs::current_path().string(); }

    testsupport::TempFolder m_folder{"veltrum-unusual"};
    std::optional<testsupport::WorkIn> m_work;
};

enum class Made { Text, Fifo, Socket, DevZeroLink, EndlessLine };

std::string Replaced(std::string text, const std::string& from, const std::string& to) {
    for (std::size_t at = text.find(from); at != std::string::npos;
         at = text.find(from, at + to.size())) {
        text.replace(at, from.size(), to);
    }
    return text;
}

void Make(const fs::path& path, Made made, const std::string& text) {
    switch (made) {
    case Made::Text:
        std::ofstream(path, std::ios::binary) << text;
        break;
    case Made::Fifo:
        ASSERT_EQ(MakeSpecial(path, Special::Fifo), "");
        break;
    case Made::Socket:
        ASSERT_EQ(MakeSpecial(path, Special::Socket), "");
        break;
    case Made::DevZeroLink:
        ASSERT_EQ(MakeSpecial(path, Special::DevZeroLink), "");
        break;
    case Made::EndlessLine:
        // 4 GiB of NUL bytes without a line end, and no disk used: a sparse file.
        std::ofstream(path, std::ios::binary).close();
        fs::resize_file(path, std::uintmax_t{4} << 30);
        break;
    }
}

std::string Utf16(const std::string& ascii, bool bigEndian) {
    std::string out = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
    for (const char c : ascii) {
        out += bigEndian ? std::string{'\0', c} : std::string{c, '\0'};
    }
    return out;
}

std::string Letters(std::size_t count) {
    std::string text(count, 'x');
    for (std::size_t i = 0; i < count; i += 26) {
        text[i] = 'a' + static_cast<char>(i / 26 % 26);
    }
    return text;
}

std::string Words(std::size_t count) {
    std::string text = Letters(count);
    for (std::size_t i = 5; i < count; i += 6) {
        text[i] = ' ';
    }
    return text;
}

// Comment lines of 16 bytes each, at least `bytes` of them.
std::string ShortLines(std::size_t bytes) {
    std::string text;
    text.reserve(bytes + 16);
    while (text.size() < bytes) {
        text += "# padding line\r\n";
    }
    return text;
}

const std::string NotesLine = "Notes about this tree";

std::string SampleWithNotes(const std::string& notes) {
    return Replaced(testsupport::SampleTreesDat(), NotesLine, notes);
}

// ---- "Trees.dat"

struct DataFileRow {
    const char* name;
    Made made;
    std::string (*text)();
    // The box's text, "{folder}" standing for the working directory; empty when it loads.
    std::string box;
    // The notes the loaded window shows.
    std::string (*notes)();
};

class UnusualDataFile : public InScratchFolder, public testing::WithParamInterface<DataFileRow> {};

TEST_P(UnusualDataFile, LoadsOrSaysWhatIsWrong) {
    const DataFileRow& row = GetParam();
    Make("Trees.dat", row.made, row.text ? row.text() : std::string());
    ProgramOnRealFiles program;
    const bool started = program.Start();
    if (row.box.empty()) {
        EXPECT_TRUE(started) << program.BoxText();
        EXPECT_EQ(program.model.Form1.TreeType.items,
                  (std::vector<std::string>{"Oak", "Beech", "Plane"}));
        const std::string notes = row.notes ? row.notes() : NotesLine;
        EXPECT_TRUE(program.model.Form1.MiscNotes.Text == notes)
            << program.model.Form1.MiscNotes.Text.size() << " bytes of notes for " << notes.size();
        return;
    }
    EXPECT_FALSE(started);
    ASSERT_EQ(program.platform.messageBoxes.shown.size(), 1U);
    EXPECT_EQ(program.platform.messageBoxes.shown[0].title, "Critical error in Trees.dat at ");
    EXPECT_EQ(program.BoxText(), Replaced(row.box, "{folder}", Folder()));
    EXPECT_FALSE(program.model.Form1.shown);
}

const std::string NotRegular = "\"Trees.dat\" in the folder {folder} is not a regular file.\r\n"
                               "Veltrum reads its data only from an ordinary file of that name.";
const std::string SavedAsUtf16 =
    "\"Trees.dat\" in the folder {folder} is saved as UTF-16 text, which Veltrum does not read.\r\n"
    "Save it as UTF-8 or as plain text and start Veltrum again.";

std::string FileError(const char* section, const char* line) {
    return std::string("File error in Trees.DAT in the -> ") + section +
           " <- section.\r\nat line " + line + "  - Veltrum cannot continue.";
}

const DataFileRow DataFileRows[] = {
    {"Fifo", Made::Fifo, nullptr, NotRegular, nullptr},
    {"Socket", Made::Socket, nullptr, NotRegular, nullptr},
    {"DevZeroLink", Made::DevZeroLink, nullptr, NotRegular, nullptr},
    {"EndlessLine", Made::EndlessLine, nullptr, FileError("Tree Category", " 1"), nullptr},
    {"HugeLineWithoutBlanks", Made::Text, [] { return SampleWithNotes(Letters(1 << 20)); }, "",
     [] { return Letters(1 << 20); }},
    {"HugeLineWithBlanks", Made::Text, [] { return SampleWithNotes(Words(1 << 20)); }, "",
     [] { return Words(1 << 20); }},
    {"LineBeyondTheBound", Made::Text,
     [] { return SampleWithNotes(Letters(data::MaxLineBytes + 1)); },
     FileError("Default notes", " 22"), nullptr},
    // 2^21 lines of 16 bytes fill the bound; it is reached in the line after them.
    {"HugeFileOfShortLines", Made::Text,
     [] { return ShortLines(data::MaxSpeciesFileBytes) + testsupport::SampleTreesDat(); },
     FileError("Tree Category", " 2097153"), nullptr},
    {"Utf8ByteOrderMark", Made::Text, [] { return "\xEF\xBB\xBF" + testsupport::SampleTreesDat(); },
     "", nullptr},
    {"Utf16LittleEndian", Made::Text, [] { return Utf16(testsupport::SampleTreesDat(), false); },
     SavedAsUtf16, nullptr},
    {"Utf16BigEndian", Made::Text, [] { return Utf16(testsupport::SampleTreesDat(), true); },
     SavedAsUtf16, nullptr},
    {"CrOnlyLineEnds", Made::Text,
     [] { return Replaced(testsupport::SampleTreesDat(), "\r\n", "\r"); }, "", nullptr},
};

INSTANTIATE_TEST_SUITE_P(Files, UnusualDataFile, testing::ValuesIn(DataFileRows),
                         testsupport::RowName);

// Root reads any file whatever its mode, so as root the start-up runs in a child process that
// has become the unprivileged "nobody" (uid and gid 65534) first.
class UnreadableDataFile : public InScratchFolder {};

TEST_F(UnreadableDataFile, NamesThePermissionThatWasDenied) {
    std::ofstream("Trees.dat", std::ios::binary) << testsupport::SampleTreesDat();
    fs::permissions("Trees.dat", fs::perms::none);
    fs::permissions(m_folder.Path(),
                    fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
    int pipeEnds[2];
    ASSERT_EQ(::pipe(pipeEnds), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::close(pipeEnds[0]);
        std::string out;
        if (::geteuid() == 0 &&
            (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0)) {
            out = "SKIP cannot become nobody: " + std::string(std::strerror(errno));
        } else {
            ProgramOnRealFiles program;
            out = program.Start() ? "STARTED" : program.BoxText();
        }
        const ssize_t written = ::write(pipeEnds[1], out.data(), out.size());
        ::_exit(written == static_cast<ssize_t>(out.size()) ? 0 : 1);
    }
    ::close(pipeEnds[1]);
    std::string got;
    char buffer[4096];
    for (ssize_t n; (n = ::read(pipeEnds[0], buffer, sizeof buffer)) > 0;) {
        got.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(pipeEnds[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << got;
    if (got.starts_with("SKIP")) {
        GTEST_SKIP() << got;
    }
    EXPECT_EQ(got, "Veltrum cannot read the file \"Trees.dat\" in the folder " + Folder() +
                       ": permission denied.\r\n"
                       "Give Veltrum the right to read it and start it again.");
}

// ---- "Veltrum.TXT", with help on from the start: the first focus shows topic 1.

const std::string DesignTitle = "Veltrum";
const std::string DesignText = "Help topic not available\r\n";

std::string HelpFile(const std::string& body) {
    return "# Help\r\n[1]Tree type\r\n" + body + "\r\n[2]Location\r\nWhere.\r\n[END]\r\n";
}

struct HelpFileRow {
    const char* name;
    Made made;
    std::string (*text)();
    // What the help window shows; the design texts when the topic is not available.
    std::string title;
    std::string (*body)();
};

class UnusualHelpFile : public InScratchFolder, public testing::WithParamInterface<HelpFileRow> {};

TEST_P(UnusualHelpFile, ShowsTheTopicOrNothing) {
    const HelpFileRow& row = GetParam();
    std::ofstream("Trees.dat", std::ios::binary) << testsupport::SampleTreesDat("less", "ON");
    Make("Veltrum.TXT", row.made, row.text ? row.text() : std::string());
    ProgramOnRealFiles program;
    ASSERT_TRUE(program.Start()) << program.BoxText();
    const ui::HelpVeltrumWindow& window = program.model.HelpVeltrum;
    EXPECT_TRUE(program.help.HelpOn);
    EXPECT_EQ(window.Title.Caption, row.title);
    const std::string body = row.body ? row.body() : DesignText;
    EXPECT_TRUE(window.TopicBody.Text == body)
        << window.TopicBody.Text.substr(0, 80) << " (" << window.TopicBody.Text.size()
        << " bytes) for " << body.substr(0, 80) << " (" << body.size() << " bytes)";
    // The focus went back to the field of the topic, as after any lookup.
    EXPECT_EQ(program.model.FocusedIn(ui::WindowId::Form1), &program.model.Form1.TreeType);
}

std::string ChooseText() {
    return "Choose a tree.\r\n\r\n";
}

const HelpFileRow HelpFileRows[] = {
    {"Fifo", Made::Fifo, nullptr, DesignTitle, nullptr},
    {"Socket", Made::Socket, nullptr, DesignTitle, nullptr},
    {"DevZeroLink", Made::DevZeroLink, nullptr, DesignTitle, nullptr},
    {"EndlessLine", Made::EndlessLine, nullptr, DesignTitle, nullptr},
    {"HugeLineWithoutBlanks", Made::Text, [] { return HelpFile(Letters(1 << 20)); }, "Tree type",
     [] { return Letters(1 << 20) + "\r\n\r\n"; }},
    {"HugeLineWithBlanks", Made::Text, [] { return HelpFile(Words(1 << 20)); }, "Tree type",
     [] { return Words(1 << 20) + "\r\n\r\n"; }},
    // The topic starts within what one lookup reads, its body runs past it.
    {"TopicBeyondTheBound", Made::Text, [] { return HelpFile(Letters(data::MaxHelpLookupBytes)); },
     DesignTitle, nullptr},
    {"HugeFileOfShortLines", Made::Text,
     [] { return ShortLines(data::MaxHelpLookupBytes) + HelpFile("Choose a tree."); }, DesignTitle,
     nullptr},
    {"Utf8ByteOrderMark", Made::Text, [] { return "\xEF\xBB\xBF" + HelpFile("Choose a tree."); },
     "Tree type", ChooseText},
    {"Utf16LittleEndian", Made::Text, [] { return Utf16(HelpFile("Choose a tree."), false); },
     DesignTitle, nullptr},
    {"Utf16BigEndian", Made::Text, [] { return Utf16(HelpFile("Choose a tree."), true); },
     DesignTitle, nullptr},
    {"CrOnlyLineEnds", Made::Text,
     [] { return Replaced(HelpFile("Choose a tree."), "\r\n", "\r"); }, "Tree type", ChooseText},
};

INSTANTIATE_TEST_SUITE_P(Files, UnusualHelpFile, testing::ValuesIn(HelpFileRows),
                         testsupport::RowName);

// With help off at the start, the FIFO is met only when help is switched on, in mid-entry.
class HelpSwitchedOnLater : public InScratchFolder {};

TEST_F(HelpSwitchedOnLater, OnAFifoShowsNothingAndKeepsThePlace) {
    std::ofstream("Trees.dat", std::ios::binary) << testsupport::SampleTreesDat();
    Make("Veltrum.TXT", Made::Fifo, {});
    ProgramOnRealFiles program;
    ASSERT_TRUE(program.Start());
    program.model.UserDblClick(program.model.Form1.TreeType);
    ASSERT_EQ(program.model.FocusedIn(ui::WindowId::Form1), &program.model.Form1.Location);
    program.help.ToggleHelp();
    EXPECT_TRUE(program.help.HelpOn);
    EXPECT_EQ(program.model.HelpVeltrum.Title.Caption, DesignTitle);
    EXPECT_EQ(program.model.HelpVeltrum.TopicBody.Text, DesignText);
    EXPECT_EQ(program.model.FocusedIn(ui::WindowId::Form1), &program.model.Form1.Location);
}

} // namespace
} // namespace robustness
