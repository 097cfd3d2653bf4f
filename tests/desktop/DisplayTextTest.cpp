// SPDX-License-Identifier: GPL-3.0-or-later
#include "desktop/DisplayText.h"

#include <gtest/gtest.h>

#include <string>

namespace desktop {
namespace {

constexpr std::string_view ZeroWidthSpace = "\xE2\x80\x8B";

std::string WithoutZeroWidthSpaces(std::string text) {
    for (std::size_t at = text.find(ZeroWidthSpace); at != std::string::npos;
         at = text.find(ZeroWidthSpace, at)) {
        text.erase(at, ZeroWidthSpace.size());
    }
    return text;
}

// The longest run of bytes between two places where a line may break.
std::size_t LongestRun(std::string_view text) {
    std::size_t longest = 0;
    std::size_t run = 0;
    for (std::size_t at = 0; at < text.size(); ++at) {
        if (text[at] == ' ' || text[at] == '\r' || text[at] == '\n') {
            run = 0;
        } else if (text.substr(at).starts_with(ZeroWidthSpace)) {
            run = 0;
            at += ZeroWidthSpace.size() - 1;
        } else {
            longest = std::max(longest, ++run);
        }
    }
    return longest;
}

bool IsWholeUtf8(std::string_view text) {
    // No character cut: the text does not end inside a sequence.
    std::size_t at = text.size();
    std::size_t trail = 0;
    while (at > 0 && (static_cast<unsigned char>(text[at - 1]) & 0xC0) == 0x80) {
        --at;
        ++trail;
    }
    if (at == 0) {
        return trail == 0;
    }
    const auto lead = static_cast<unsigned char>(text[at - 1]);
    const std::size_t expected = lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC0 ? 1 : 0;
    return trail == expected;
}

struct DisplayRow {
    const char* name;
    std::string text;
    bool unchanged; // real texts are given to the window as they are
    bool cut;       // beyond the bound, the start of the text only
};

class DisplayTextOf : public testing::TestWithParam<DisplayRow> {};

TEST_P(DisplayTextOf, IsBoundedAndBreakable) {
    const DisplayRow& row = GetParam();
    const std::string shown = DisplayText(row.text);
    if (row.unchanged) {
        EXPECT_EQ(shown, row.text);
        return;
    }
    EXPECT_LE(shown.size(), MaxDisplayTextBytes);
    EXPECT_LE(LongestRun(shown), MaxUnbrokenBytes);
    EXPECT_TRUE(IsWholeUtf8(shown));
    const std::string kept = WithoutZeroWidthSpaces(shown);
    if (row.cut) {
        EXPECT_LT(kept.size(), row.text.size());
        EXPECT_EQ(row.text.compare(0, kept.size(), kept), 0);
        EXPECT_NE(kept.back(), '\r');
    } else {
        EXPECT_EQ(kept, row.text);
    }
}

std::string Words(std::size_t bytes) {
    std::string text;
    while (text.size() < bytes) {
        text += "word ";
    }
    return text;
}

std::string EuroSigns(int count) {
    std::string text;
    for (int i = 0; i < count; ++i) {
        text += "\xE2\x82\xAC";
    }
    return text;
}

INSTANTIATE_TEST_SUITE_P(
    Texts, DisplayTextOf,
    testing::Values(
        DisplayRow{"Empty", "", true, false},
        DisplayRow{"HelpParagraph",
                   "Choose the kind of tree.\r\nThen press Enter.\r\n\r\n" + Words(2000), true,
                   false},
        DisplayRow{"RunAtTheBound", std::string(MaxUnbrokenBytes, 'x') + " y", true, false},
        DisplayRow{"RunOneBeyond", std::string(MaxUnbrokenBytes + 1, 'x'), false, false},
        DisplayRow{"LettersWithoutBlanks", std::string(10000, 'x'), false, false},
        // Three-byte characters: a break never falls inside one.
        DisplayRow{"EuroSignsWithoutBlanks", EuroSigns(1000), false, false},
        DisplayRow{"WordsBeyondTheBound", Words(MaxDisplayTextBytes * 4), false, true},
        DisplayRow{"LettersBeyondTheBound", std::string(MaxDisplayTextBytes * 4, 'x'), false, true},
        // A cut that would fall between CR and LF leaves the CR out too.
        DisplayRow{"CutBetweenCrAndLf",
                   std::string(MaxDisplayTextBytes - 1, ' ') + "\r\n" + "after", false, true}),
    [](const testing::TestParamInfo<DisplayRow>& row) { return row.param.name; });

} // namespace
} // namespace desktop
