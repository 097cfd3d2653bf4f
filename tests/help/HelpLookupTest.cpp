// SPDX-License-Identifier: GPL-3.0-or-later
// The lookup of a topic in the help file and the assembly of its text, on small files in memory.

#include "help/HelpSystem.h"
#include "tests/support/ModelHarness.h"
#include "tests/support/TestRows.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace {

using testsupport::ModelHarness;

constexpr const char* DesignTitle = "Veltrum";
constexpr const char* DesignText = "Help topic not available\r\n";

// The grid-reference topic between two others, with the layout the program ships.
constexpr const char* GridFile = "[1]Tree type\r\n"
                                 "Pick the tree.\r\n"
                                 "[3]Grid reference\r\n"
                                 "Use the map{Cr}sheet number.\r\n"
                                 "Then the square.\r\n"
                                 "[4]Date\r\n"
                                 "When it was measured.\r\n"
                                 "[END]\r\n";

class HelpLookup : public testing::Test {
protected:
    ModelHarness h;
    ui::HelpVeltrumWindow& window = h.model.HelpVeltrum;

    // One lookup of the topic with help on, as a field's handler makes it.
    void Lookup(const std::string& file, std::int16_t topic) {
        h.files.files[help::HelpFileName] = file;
        Lookup(topic);
    }
    void Lookup(std::int16_t topic) {
        h.help.HelpOn = true;
        h.form.SetHelpTopic(topic);
        h.help.ShowCurrentTopic();
    }
};

TEST_F(HelpLookup, GridReferenceTopicKeepsLineAndParagraphBreaks) {
    Lookup(GridFile, 3);
    EXPECT_EQ(window.Title.Caption, "Grid reference");
    EXPECT_EQ(window.TopicBody.Text,
              "Use the map\r\nsheet number.\r\n\r\nThen the square.\r\n\r\n");
    EXPECT_EQ(h.help.HelpText, window.TopicBody.Text);
}

TEST_F(HelpLookup, FirstAndLastTopicsEndAtTheNextBracketLine) {
    Lookup(GridFile, 1);
    EXPECT_EQ(window.Title.Caption, "Tree type");
    EXPECT_EQ(window.TopicBody.Text, "Pick the tree.\r\n\r\n");
    // The last topic's body ends at "[END]".
    Lookup(4);
    EXPECT_EQ(window.Title.Caption, "Date");
    EXPECT_EQ(window.TopicBody.Text, "When it was measured.\r\n\r\n");
}

TEST_F(HelpLookup, CommentAndEmptyLinesVanishFromTheText) {
    Lookup("# Topics of the program\r\n"
           "\r\n"
           "[2]Location\r\n"
           "Where the tree stands.\r\n"
           "\r\n"
           " an indented line\r\n"
           "# a note for the editor\r\n"
           "\r\n"
           "At most thirty characters.\r\n"
           "[END]\r\n",
           2);
    EXPECT_EQ(window.Title.Caption, "Location");
    EXPECT_EQ(window.TopicBody.Text,
              "Where the tree stands.\r\n\r\nAt most thirty characters.\r\n\r\n");
}

TEST_F(HelpLookup, BodyLineWithBracketIsTakenForTheHeaderOfItsNumber) {
    // Looking for topic 3, the "]" line in topic 1's body reads as 3 from its second character
    // and wins over the real header further down.
    Lookup("[1]Tree type\r\n"
           "(3] is the grid reference\r\n"
           "Text after the stray header.\r\n"
           "[3]Grid reference\r\n"
           "The real topic.\r\n"
           "[END]\r\n",
           3);
    EXPECT_EQ(window.Title.Caption, " is the grid reference");
    EXPECT_EQ(window.TopicBody.Text, "Text after the stray header.\r\n\r\n");
}

TEST_F(HelpLookup, BodyLineWithOtherNumberIsPassedOver) {
    Lookup("[1]Tree type\r\n"
           "(7] is the girth\r\n"
           "[3]Grid reference\r\n"
           "The real topic.\r\n"
           "[END]\r\n",
           3);
    EXPECT_EQ(window.Title.Caption, "Grid reference");
    EXPECT_EQ(window.TopicBody.Text, "The real topic.\r\n\r\n");
}

TEST_F(HelpLookup, BracketInsideTheFoundTopicIsText) {
    Lookup("[3]Grid reference\r\n"
           "Squares like SU 12] stay text.\r\n"
           "[END]\r\n",
           3);
    EXPECT_EQ(window.TopicBody.Text, "Squares like SU 12] stay text.\r\n\r\n");
}

TEST_F(HelpLookup, TopicsAfterEndAreNotFound) {
    Lookup("[1]Tree type\r\n"
           "Pick the tree.\r\n"
           "[END]\r\n"
           "[2]Location\r\n"
           "Never shown.\r\n",
           2);
    EXPECT_EQ(window.Title.Caption, DesignTitle);
    EXPECT_EQ(window.TopicBody.Text, DesignText);
}

TEST_F(HelpLookup, MissingTopicLeavesThePreviousTitleAndText) {
    Lookup(GridFile, 3);
    Lookup(9);
    EXPECT_EQ(window.Title.Caption, "Grid reference");
    EXPECT_EQ(window.TopicBody.Text,
              "Use the map\r\nsheet number.\r\n\r\nThen the square.\r\n\r\n");
}

TEST_F(HelpLookup, MissingFileLeavesTheWindowAsItWas) {
    Lookup(GridFile, 3);
    h.files.files.erase(help::HelpFileName);
    Lookup(1);
    EXPECT_EQ(h.files.opens[help::HelpFileName], 2);
    EXPECT_EQ(window.Title.Caption, "Grid reference");
    EXPECT_EQ(window.TopicBody.Text,
              "Use the map\r\nsheet number.\r\n\r\nThen the square.\r\n\r\n");
}

TEST_F(HelpLookup, FileWithoutEndStopsAtItsEnd) {
    const std::string noEnd = "[1]Tree type\r\nPick the tree.\r\n# trailing comment\r\n";
    Lookup(noEnd, 5);
    EXPECT_EQ(window.Title.Caption, DesignTitle);
    EXPECT_EQ(window.TopicBody.Text, DesignText);
    // A found topic with no "[" line after it shows what was read before the end.
    Lookup(1);
    EXPECT_EQ(window.Title.Caption, "Tree type");
    EXPECT_EQ(window.TopicBody.Text, "Pick the tree.\r\n\r\n");
}

TEST_F(HelpLookup, FoundTopicAtTheEndOfAFileWithoutLineEnd) {
    Lookup("[6]Units\r\nFeet or metres{Cr}or inches", 6);
    EXPECT_EQ(window.Title.Caption, "Units");
    EXPECT_EQ(window.TopicBody.Text, "Feet or metres\r\nor inches\r\n\r\n");
}

TEST_F(HelpLookup, EmptyFileAndHeaderOnlyFile) {
    Lookup("", 1);
    EXPECT_EQ(window.Title.Caption, DesignTitle);
    Lookup("[1]Tree type", 1);
    EXPECT_EQ(window.Title.Caption, "Tree type");
    EXPECT_EQ(window.TopicBody.Text, "");
}

TEST_F(HelpLookup, LongLineWithoutEndIsReadOnce) {
    std::string file = "[8]Decline years\r\n" + std::string(1 << 20, 'x');
    Lookup(file, 8);
    EXPECT_EQ(window.TopicBody.Text.size(), (1u << 20) + 4);
    EXPECT_EQ(h.reader.LineCount, 2);
}

// A header's number and the topic it is found for.
struct HeaderRow {
    const char* name;
    std::string header;
    std::int16_t topic;
    bool found;
};

class HelpHeaderNumber : public HelpLookup, public testing::WithParamInterface<HeaderRow> {};

TEST_P(HelpHeaderNumber, MatchesOnlyTheSixteenBitNumberItReads) {
    const HeaderRow& row = GetParam();
    Lookup(row.header + "\r\nBody.\r\n[END]\r\n", row.topic);
    EXPECT_EQ(window.Title.Caption, row.found ? "Title" : DesignTitle);
    EXPECT_EQ(window.TopicBody.Text, row.found ? "Body.\r\n\r\n" : DesignText);
}

INSTANTIATE_TEST_SUITE_P(
    Headers, HelpHeaderNumber,
    testing::Values(HeaderRow{"TwoDigits", "[12]Title", 12, true},
                    HeaderRow{"OtherNumber", "[12]Title", 1, false},
                    HeaderRow{"BlanksAroundNumber", "[ 7 ]Title", 7, true},
                    HeaderRow{"LettersAfterNumber", "[7b]Title", 7, true},
                    HeaderRow{"HalfRoundsToEvenDown", "[2.5]Title", 2, true},
                    HeaderRow{"HalfRoundsToEvenUp", "[3.5]Title", 4, true},
                    HeaderRow{"LargestSixteenBit", "[32767]Title", 32767, true},
                    // 70000 would wrap to 4464 in 16 bits.
                    HeaderRow{"BeyondSixteenBits", "[70000]Title", 4464, false},
                    HeaderRow{"BelowSixteenBits", "[-70000]Title", -4464, false},
                    HeaderRow{"BeyondDoubleRange", "[1e999]Title", 0, false},
                    HeaderRow{"NoNumberReadsZero", "[Intro]Title", 0, true},
                    HeaderRow{"BracketFirstReadsZero", "]Title", 0, true}),
    testsupport::RowName);

// One body line and the text it adds.
struct BodyLineRow {
    const char* name;
    std::string line;
    std::string text;
};

class HelpCheckLine : public testing::TestWithParam<BodyLineRow> {};

TEST_P(HelpCheckLine, AddsLineBreaksAndAParagraphBreak) {
    const BodyLineRow& row = GetParam();
    ModelHarness h;
    h.help.HelpText = "Before\r\n";
    h.help.AppendBodyLine(row.line);
    EXPECT_EQ(h.help.HelpText, "Before\r\n" + row.text);
}

INSTANTIATE_TEST_SUITE_P(
    Lines, HelpCheckLine,
    testing::Values(BodyLineRow{"Plain", "Then the square.", "Then the square.\r\n\r\n"},
                    BodyLineRow{"OneMark", "a{Cr}b", "a\r\nb\r\n\r\n"},
                    BodyLineRow{"TwoMarks", "a{Cr}b{Cr}c", "a\r\nb\r\nc\r\n\r\n"},
                    BodyLineRow{"MarksTogether", "a{Cr}{Cr}b", "a\r\n\r\nb\r\n\r\n"},
                    BodyLineRow{"MarkFirst", "{Cr}a", "\r\na\r\n\r\n"},
                    BodyLineRow{"MarkLast", "a{Cr}", "a\r\n\r\n\r\n"},
                    BodyLineRow{"OnlyMark", "{Cr}", "\r\n\r\n\r\n"},
                    BodyLineRow{"LowerCaseKept", "a{cr}b", "a{cr}b\r\n\r\n"},
                    BodyLineRow{"UpperCaseKept", "a{CR}b", "a{CR}b\r\n\r\n"},
                    BodyLineRow{"BrokenMarkKept", "a{Cr b", "a{Cr b\r\n\r\n"},
                    BodyLineRow{"MarkInsideBraces", "{{Cr}}", "{\r\n}\r\n\r\n"}),
    testsupport::RowName);

TEST(HelpLineCount, CountsTheDataFileThenEveryLineOfEachLookup) {
    ModelHarness h;
    ASSERT_TRUE(h.Start());
    const std::string treesDat = testsupport::SampleTreesDat();
    const auto treesLines = static_cast<float>(std::count(treesDat.begin(), treesDat.end(), '\n'));
    EXPECT_EQ(h.reader.LineCount, treesLines);

    h.files.files[help::HelpFileName] = "# Help topics\r\n"
                                        "\r\n"
                                        "[1]Tree type\r\n"
                                        "Pick the tree.\r\n"
                                        "[3]Grid reference\r\n"
                                        "# editor's note\r\n"
                                        "Use the map.\r\n"
                                        "[4]Date\r\n"
                                        "When.\r\n"
                                        "[END]\r\n"
                                        "# after the end\r\n";
    h.help.HelpOn = true;
    h.form.SetHelpTopic(3);
    h.help.ShowCurrentTopic();
    // Up to and with the "[4]Date" line that ends the topic, comments included.
    EXPECT_EQ(h.reader.LineCount, treesLines + 8);
    h.help.ShowCurrentTopic();
    EXPECT_EQ(h.reader.LineCount, treesLines + 16);
    // A topic not in the file reads up to and with "[END]".
    h.form.SetHelpTopic(12);
    h.help.ShowCurrentTopic();
    EXPECT_EQ(h.reader.LineCount, treesLines + 26);
}

} // namespace
