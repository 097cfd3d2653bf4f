// SPDX-License-Identifier: GPL-3.0-or-later
// The size toggle, the menus, the About box and the end of the program, on the model.

#include "tests/support/HelpHarness.h"
#include "tests/support/TestRows.h"
#include "ui/FixedValues.h"

#include <gtest/gtest.h>

#include <string>

namespace uitest {
namespace {

using Harness = testsupport::HelpHarness;

// Drives the main, help and About windows through the window model with simulated clicks, menu
// choices and closes, and checks what is then on screen. A View captures height, toggle caption
// and logo together, so one comparison covers the whole compact or expanded state. The toggle
// tests start a harness and click PageSize; the AllWindowsOpen tests begin with all three windows
// up, then close one or choose Exit to see whether the program ends. Each test builds its own
// harness, so no state passes between them.
struct View {
    int height;
    std::string pageSize;
    bool logo;
    bool operator==(const View&) const = default;
};

// GoogleTest finds this by argument-dependent lookup, so a failed comparison prints readable
// values instead of raw bytes.
void PrintTo(const View& v, std::ostream* os) {
    *os << "{" << v.height << ", \"" << v.pageSize << "\", Logo " << (v.logo ? "shown" : "hidden")
        << "}";
}

View ViewOf(const ui::Form1Window& f) {
    return {f.Height, f.PageSize.Caption, f.Logo.Visible};
}

// The caption names the view a click would lead to, not the current one: the compact window offers
// More.
const View Compact{ui::CompactHeight, "More", true};
const View Expanded{ui::ExpandedHeight, "Less", false};

struct ToggleRow {
    const char* name;
    const char* display;
    View first;
    View second;
    // Topic 13 goes with the compact view and 18 with the expanded one, so each click must show
    // the topic of the view it has just opened.
    int topicAfterFirstClick;
    const char* titleAfterFirstClick;
    int topicAfterSecondClick;
    const char* titleAfterSecondClick;
};

class PageSizeToggle : public ::testing::TestWithParam<ToggleRow> {};

TEST_P(PageSizeToggle, TwoClicksReturnToTheFirstViewShowingEachTopicWithHelpOn) {
    const ToggleRow& row = GetParam();
    Harness h(testsupport::SampleTreesDat(row.display, "ON"));
    ASSERT_TRUE(h.Start());
    // Stops here if the setting did not give the expected first view, since the checks after the
    // clicks would then mean nothing.
    ASSERT_EQ(ViewOf(h.f), row.first);

    h.model.UserClick(h.f.PageSize);
    EXPECT_EQ(ViewOf(h.f), row.second);
    EXPECT_EQ(h.form.HelpTopic(), row.topicAfterFirstClick);
    EXPECT_EQ(h.model.HelpVeltrum.Title.Caption, row.titleAfterFirstClick);

    h.model.UserClick(h.f.PageSize);
    EXPECT_EQ(ViewOf(h.f), row.first);
    EXPECT_EQ(h.form.HelpTopic(), row.topicAfterSecondClick);
    EXPECT_EQ(h.model.HelpVeltrum.Title.Caption, row.titleAfterSecondClick);
    EXPECT_FALSE(h.model.Ended());
}

INSTANTIATE_TEST_SUITE_P(, PageSizeToggle,
                         ::testing::Values(ToggleRow{"FromCompact", "less", Compact, Expanded, 18,
                                                     "Expanded view", 13, "Compact view"},
                                           ToggleRow{"FromExpanded", "more", Expanded, Compact, 13,
                                                     "Compact view", 18, "Expanded view"}),
                         testsupport::RowName);

TEST(ToggleSize, WithHelpOffReadsNoHelpFile) {
    Harness h;
    ASSERT_TRUE(h.Start());
    h.model.UserClick(h.f.PageSize);
    EXPECT_EQ(ViewOf(h.f), Expanded);
    // The topic changes even with help off; only the reading of the file and the help window are
    // left out.
    EXPECT_EQ(h.form.HelpTopic(), 18);
    EXPECT_EQ(h.HelpFileReads(), 0);
    EXPECT_FALSE(h.model.HelpVeltrum.shown);
}

struct OtherCaptionRow {
    const char* name;
    const char* caption;
};

class PageSizeOtherCaption : public ::testing::TestWithParam<OtherCaptionRow> {};

// The toggle compares the caption exactly, unlike the display setting.
TEST_P(PageSizeOtherCaption, DoesNothing) {
    Harness h(testsupport::SampleTreesDat("less", "ON"));
    ASSERT_TRUE(h.Start());
    h.f.PageSize.Caption = GetParam().caption;
    // Start-up with help on may already have read the file, so the test compares with this count
    // rather than with zero.
    const int reads = h.HelpFileReads();
    const std::string title = h.model.HelpVeltrum.Title.Caption;

    h.model.UserClick(h.f.PageSize);

    EXPECT_EQ(ViewOf(h.f), (View{ui::CompactHeight, GetParam().caption, true}));
    // Still the topic of the tree type list, which is first in the entry order.
    EXPECT_EQ(h.form.HelpTopic(), 1);
    EXPECT_EQ(h.HelpFileReads(), reads);
    EXPECT_EQ(h.model.HelpVeltrum.Title.Caption, title);
}

INSTANTIATE_TEST_SUITE_P(, PageSizeOtherCaption,
                         ::testing::Values(OtherCaptionRow{"LowerMore", "more"},
                                           OtherCaptionRow{"UpperLess", "LESS"},
                                           OtherCaptionRow{"Padded", "More "},
                                           OtherCaptionRow{"Empty", ""}),
                         testsupport::RowName);

// Start-up with help on, then the About box opened: all three windows are on screen.
struct AllWindowsOpen : ::testing::Test {
    Harness h{testsupport::SampleTreesDat("less", "ON")};
    void SetUp() override {
        // A fatal failure in SetUp makes GoogleTest skip the test body, so the tests can count on
        // all three windows being open.
        ASSERT_TRUE(h.Start());
        h.model.UserMenu(h.f.MenuHelpAbout);
        ASSERT_TRUE(h.model.HelpVeltrum.shown);
        ASSERT_TRUE(h.model.AboutVeltrum.shown);
    }
};

TEST_F(AllWindowsOpen, ExitEndsTheProgram) {
    h.model.UserMenu(h.f.MenuFileExit);
    EXPECT_TRUE(h.model.Ended());
    h.model.ForEachWindow([](const ui::Window& w) {
        // Adds the window's name to a failure message, as the check itself is the same for each
        // window.
        SCOPED_TRACE(w.name);
        EXPECT_FALSE(w.shown);
    });
}

TEST_F(AllWindowsOpen, ClosingTheMainWindowEndsTheProgram) {
    h.model.UserClose(h.f);
    EXPECT_TRUE(h.model.Ended());
    h.model.ForEachWindow([](const ui::Window& w) {
        SCOPED_TRACE(w.name);
        EXPECT_FALSE(w.shown);
    });
    // Nothing reacts once the program has ended.
    h.model.UserClick(h.f.PageSize);
    // The window was compact, so a click that still worked would have changed this to Less.
    EXPECT_EQ(h.f.PageSize.Caption, "More");
}

TEST_F(AllWindowsOpen, ClosingTheHelpWindowKeepsTheProgramRunning) {
    h.model.UserClose(h.model.HelpVeltrum);
    EXPECT_FALSE(h.model.Ended());
    EXPECT_FALSE(h.model.HelpVeltrum.shown);
    // Closing the help window also switches help off; it does not merely hide the window.
    EXPECT_FALSE(h.help.HelpOn);
    EXPECT_TRUE(h.f.shown);
    EXPECT_TRUE(h.model.AboutVeltrum.shown);
}

TEST_F(AllWindowsOpen, ClosingTheAboutBoxKeepsTheProgramRunning) {
    h.model.UserClose(h.model.AboutVeltrum);
    EXPECT_FALSE(h.model.Ended());
    EXPECT_FALSE(h.model.AboutVeltrum.shown);
    EXPECT_TRUE(h.f.shown);
    EXPECT_TRUE(h.model.HelpVeltrum.shown);
}

TEST(AboutBox, OpensModelessWithTheVersionAndOkClosesIt) {
    Harness h;
    ASSERT_TRUE(h.Start());
    ui::AboutVeltrumWindow& a = h.model.AboutVeltrum;

    h.model.UserMenu(h.f.MenuHelpAbout);
    EXPECT_TRUE(a.shown);
    EXPECT_EQ(a.VersionLevel.Caption, "V1.04 - 24/09/2004");
    EXPECT_EQ(h.model.Focused(), &a.Ok);
    // The main window keeps its place in the entry and still takes clicks.
    EXPECT_EQ(h.model.FocusedIn(ui::WindowId::Form1), &h.f.TreeType);
    h.model.UserClick(h.f.PageSize);
    EXPECT_EQ(ViewOf(h.f), Expanded);
    EXPECT_TRUE(a.shown);

    h.model.UserClick(a.Ok);
    EXPECT_FALSE(a.shown);
    // Ok unloads the box rather than hiding it, so the next showing runs Load again.
    EXPECT_FALSE(a.loaded);
    EXPECT_FALSE(h.model.Ended());
    EXPECT_TRUE(h.f.shown);
}

TEST(AboutBox, IsCreatedAfreshEachTimeItIsShownAfterClosing) {
    Harness h;
    ASSERT_TRUE(h.Start());
    ui::AboutVeltrumWindow& a = h.model.AboutVeltrum;

    h.model.UserMenu(h.f.MenuHelpAbout);
    // A marker that Load does not write: if it outlived the closing, the box would only have been
    // hidden.
    a.VersionLevel.Caption = "left over";
    h.model.UserClick(a.Ok);
    // Closed, it is back in its design state until its Load runs again.
    EXPECT_EQ(a.VersionLevel.Caption, "Version - Date");

    h.model.UserMenu(h.f.MenuHelpAbout);
    EXPECT_TRUE(a.shown);
    EXPECT_TRUE(a.loaded);
    EXPECT_EQ(a.VersionLevel.Caption, "V1.04 - 24/09/2004");
    EXPECT_EQ(h.model.Focused(), &a.Ok);
}

} // namespace
} // namespace uitest
