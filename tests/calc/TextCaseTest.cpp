// SPDX-License-Identifier: GPL-3.0-or-later
#include "calc/TextCase.h"

#include "tests/support/TestRows.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using testsupport::PrintTo;
using testsupport::RowName;

struct FoldRow {
    const char* name;
    std::string text;
    std::string folded;
};

class FoldedCase : public testing::TestWithParam<FoldRow> {};

TEST_P(FoldedCase, LowersOnlyTheAsciiCapitals) {
    EXPECT_EQ(calc::FoldedCase(GetParam().text), GetParam().folded);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, FoldedCase,
    testing::Values(FoldRow{"Capitals", "MORE", "more"}, FoldRow{"Mixed", "oFf", "off"},
                    FoldRow{"Empty", "", ""},
                    // The bytes either side of A..Z and a..z stay as they are.
                    FoldRow{"NeighboursOfTheLetters", "@AZ[`az{", "@az[`az{"},
                    // UTF-8 and Windows-1252 capitals are not letters here, in any locale.
                    FoldRow{"Utf8Capital", "CH\xC3\x8ANE", "ch\xC3\x8Ane"},
                    FoldRow{"Windows1252Capital", "\xC0 LA", "\xC0 la"},
                    FoldRow{"BlanksAndDigitsKept", " Cm 2 ", " cm 2 "},
                    FoldRow{"NulKept", std::string("A\0B", 3), std::string("a\0b", 3)}),
    RowName);

} // namespace

namespace {

struct TrimRow {
    const char* name;
    std::string text;
    std::string trimmed;
};

class WithoutSurroundingBlanks : public testing::TestWithParam<TrimRow> {};

TEST_P(WithoutSurroundingBlanks, DropsSpacesAndTabsAroundOnly) {
    EXPECT_EQ(calc::WithoutSurroundingBlanks(GetParam().text), GetParam().trimmed);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, WithoutSurroundingBlanks,
    testing::Values(TrimRow{"SpacesAndTabs", " \t Oak\t ", "Oak"},
                    TrimRow{"InnerBlanksKept", "  Quercus  robur ", "Quercus  robur"},
                    TrimRow{"OnlyBlanks", " \t ", ""}, TrimRow{"Empty", "", ""},
                    // A line break or a no-break space is a character of the cell, not a blank.
                    TrimRow{"LineBreakKept", "\nOak\r", "\nOak\r"},
                    TrimRow{"NoBreakSpaceKept", "\xC2\xA0Oak", "\xC2\xA0Oak"}),
    RowName);

} // namespace

namespace {

// A name as matched is the two above together, and the reused buffer leaves nothing of a
// longer name before it.
TEST(FoldedName, TrimsThenFoldsIntoAReusedBuffer) {
    EXPECT_EQ(calc::FoldedName(" \tQuercus ROBUR\t "), "quercus robur");
    EXPECT_EQ(calc::FoldedName("\xC3\x89rable"), "\xC3\x89rable");
    std::string key = "a much longer name than the next";
    calc::FoldNameInto(key, " Oak ");
    EXPECT_EQ(key, "oak");
    calc::FoldNameInto(key, " \t ");
    EXPECT_EQ(key, "");
}

} // namespace
