// SPDX-License-Identifier: GPL-3.0-or-later
// The help window on the window model: the menu toggle, the close box, the clickable labels and
// the help setting of the data file, with the program started as it starts for real.

#include "help/HelpSystem.h"
#include "tests/help/HelpTestFiles.h"
#include "tests/support/ModelHarness.h"
#include "tests/support/TestRows.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using testsupport::ModelHarness;
using testsupport::SampleTreesDat;

// Plays user actions on a window model and compares the help window's title, text, visibility and
// focus with the current topic number. That number links the parts: clicks and form steps set it
// whether help is on or off, and while help is on a lookup turns it into text from the in-memory
// help file. The count of file opens shows whether a lookup took place. The fixture stores the
// help file and then starts the program, while the start-up tests build their own harness because
// the data file's settings must be chosen before the start.
constexpr const char* DesignTitle = "Veltrum";
constexpr const char* DesignText = "Help topic not available\r\n";

// Must match the layout of Topics.TXT byte for byte, blank lines and the trailing one included: 3
// gives "Help on topic 3.", an empty line, "Second paragraph of topic 3." and another empty line,
// with CR LF ends.
std::string TopicText(int topic) {
    const std::string n = std::to_string(topic);
    return "Help on topic " + n + ".\r\n\r\nSecond paragraph of topic " + n + ".\r\n\r\n";
}

class HelpWindow : public testing::Test {
protected:
    explicit HelpWindow(const std::string& treesDat = SampleTreesDat()) : h(treesDat) {
        h.files.files[help::HelpFileName] =
            helptest::ReadWholeFile(helptest::FixturePath("Topics.TXT"));
    }
    // ReadWholeFile returns an empty string for an unreadable file, so the first check stops a
    // test here instead of letting it fail later on a wrong title.
    void SetUp() override {
        ASSERT_FALSE(h.files.files[help::HelpFileName].empty());
        ASSERT_TRUE(h.Start());
    }

    // A running total since the harness was built, start-up included, so tests that act after a
    // lookup compare it with an earlier value.
    int Opens() { return h.files.opens[help::HelpFileName]; }
    void Toggle() { h.model.UserMenu(h.f.MenuHelpHelp); }
    // The state the grid-reference step leaves: the field open and its topic current.
    void OpenGridRef() {
        h.f.GridRef.Enabled = true;
        h.form.SetHelpTopic(3);
    }

    ModelHarness h;
    // Bound to the model's own window object, so it stays valid through hiding, closing and
    // showing again. It must be declared after h, which is constructed first.
    ui::HelpVeltrumWindow& window = h.model.HelpVeltrum;
};

TEST_F(HelpWindow, ToggleOnShowsTheCurrentTopicBesideTheField) {
    OpenGridRef();
    // The user has moved on to the size button without leaving the grid-reference topic.
    h.model.UserFocus(h.f.PageSize);
    // Without this the focus check at the end could pass with the focus never having moved.
    ASSERT_EQ(h.model.Focused(), &h.f.PageSize);

    Toggle();
    EXPECT_TRUE(h.help.HelpOn);
    EXPECT_TRUE(window.shown);
    EXPECT_TRUE(window.Enabled);
    EXPECT_EQ(window.Title.Caption, "Topic 3");
    EXPECT_EQ(window.TopicBody.Text, TopicText(3));
    EXPECT_EQ(h.model.ActiveWindow(), ui::WindowId::Form1);
    EXPECT_EQ(h.model.Focused(), &h.f.GridRef);
}

TEST_F(HelpWindow, ToggleOnReadsTheFileOnceAndKeepsTheFocus) {
    // The window's Load runs while help is still off; only the lookup after the switch reads.
    h.form.SetHelpTopic(17);
    // Topic 17 has no field that takes the focus, unlike topic 3, so whatever held it before must
    // still hold it.
    ui::Control* before = h.model.Focused();
    Toggle();
    EXPECT_EQ(Opens(), 1);
    EXPECT_EQ(window.Title.Caption, "Topic 17");
    EXPECT_EQ(h.model.ActiveWindow(), ui::WindowId::Form1);
    EXPECT_EQ(h.model.Focused(), before);
    EXPECT_EQ(h.model.FocusedIn(ui::WindowId::HelpVeltrum), nullptr);
}

TEST_F(HelpWindow, FocusComesBackFromTheHelpWindow) {
    OpenGridRef();
    Toggle();
    h.model.UserFocus(window.TopicBody);
    ASSERT_EQ(h.model.ActiveWindow(), ui::WindowId::HelpVeltrum);
    // Showing a topic again is enough to pull both the active window and the focus back to the
    // main form.
    h.form.ShowCurrentTopic();
    EXPECT_EQ(h.model.ActiveWindow(), ui::WindowId::Form1);
    EXPECT_EQ(h.model.Focused(), &h.f.GridRef);
}

TEST_F(HelpWindow, FocusGoesBackEvenWhenTheTopicIsMissing) {
    // Replacing the file after the start works because it is read at lookup. It holds topic 1
    // alone, so the lookup of topic 3 fails and the design texts appear.
    h.files.files[help::HelpFileName] = "[1]Tree type\r\nPick.\r\n[END]\r\n";
    OpenGridRef();
    h.model.UserFocus(h.f.PageSize);
    Toggle();
    EXPECT_EQ(window.Title.Caption, DesignTitle);
    EXPECT_EQ(window.TopicBody.Text, DesignText);
    EXPECT_EQ(h.model.Focused(), &h.f.GridRef);
}

TEST_F(HelpWindow, ToggleOffHidesAndStopsReading) {
    h.form.SetHelpTopic(17);
    Toggle();
    Toggle();
    EXPECT_FALSE(h.help.HelpOn);
    EXPECT_FALSE(window.shown);
    EXPECT_TRUE(window.loaded);
    // Hidden, not closed: the last topic stays for the next time.
    EXPECT_EQ(window.Title.Caption, "Topic 17");
    const int opens = Opens();
    // The click still sets the topic to 16 while help is off, without a read. That is why the next
    // toggle shows "Topic 16" and not the 17 left in the hidden window.
    h.model.UserClick(h.f.VersionLevel);
    EXPECT_EQ(Opens(), opens);

    Toggle();
    EXPECT_TRUE(window.shown);
    EXPECT_EQ(window.Title.Caption, "Topic 16");
}

TEST_F(HelpWindow, ClosingTheWindowSwitchesHelpOff) {
    h.form.SetHelpTopic(12);
    Toggle();
    // Unlike the menu toggle, closing also puts the design title back and disables the window.
    h.model.UserClose(window);
    EXPECT_FALSE(h.help.HelpOn);
    EXPECT_FALSE(window.shown);
    EXPECT_FALSE(window.Enabled);
    EXPECT_EQ(window.Title.Caption, DesignTitle);
    const int opens = Opens();
    // These clicks set topic 16 and then 17, so the reopened window must show 17, not the 12 it
    // held when closed.
    h.model.UserClick(h.f.SeeAlso);
    h.model.UserClick(h.f.TreePicture);
    EXPECT_EQ(Opens(), opens);

    // The menu brings it back, created afresh, with the current topic.
    Toggle();
    EXPECT_TRUE(h.help.HelpOn);
    EXPECT_TRUE(window.shown);
    EXPECT_TRUE(window.Enabled);
    EXPECT_EQ(window.Title.Caption, "Topic 17");
}

TEST_F(HelpWindow, NothingIsReadWhileHelpIsOff) {
    OpenGridRef();
    h.model.UserFocus(h.f.GridRef);
    h.model.UserClick(h.f.GridRef);
    h.model.UserFocus(h.f.PageSize);
    h.model.UserClick(h.f.VersionLevel);
    h.model.UserClick(h.f.SeeAlso);
    h.model.UserClick(h.f.TreePicture);
    h.form.SetHelpTopic(3);
    // Even a direct request does nothing while help is off: no read, and no move of the focus to
    // the grid-reference field although topic 3 is current and the field is enabled.
    h.form.ShowCurrentTopic();
    EXPECT_EQ(Opens(), 0);
    EXPECT_EQ(h.model.Focused(), &h.f.PageSize);
    EXPECT_EQ(window.Title.Caption, DesignTitle);
}

// A clickable label or button and the topic it shows.
struct ClickRow {
    const char* name;
    // A function rather than a reference, because the rows are built before a harness exists; the
    // test applies it to its own form.
    ui::Control& (*control)(ui::Form1Window&);
    std::int16_t topic;
};

class HelpClick : public HelpWindow, public testing::WithParamInterface<ClickRow> {};

TEST_P(HelpClick, ShowsItsTopicAndLeavesTheFocus) {
    const ClickRow& row = GetParam();
    ui::Control& control = row.control(h.f);
    // Species, TotalAge and PlantingYear react once a step has opened them.
    control.Enabled = true;
    // Topic 5 is in none of the rows, so a click that did nothing could not pass.
    h.form.SetHelpTopic(5);
    Toggle();
    // Taken after the toggle, so that just the click's effect on the focus is measured.
    ui::Control* before = h.model.Focused();
    h.model.UserClick(control);
    EXPECT_EQ(h.form.HelpTopic(), row.topic);
    EXPECT_EQ(window.Title.Caption, "Topic " + std::to_string(row.topic));
    EXPECT_EQ(window.TopicBody.Text, TopicText(row.topic));
    EXPECT_EQ(h.model.Focused(), before);
}

INSTANTIATE_TEST_SUITE_P(
    Controls, HelpClick,
    testing::Values(
        ClickRow{"Species", [](ui::Form1Window& f) -> ui::Control& { return f.Species; }, 10},
        ClickRow{"TotalAge", [](ui::Form1Window& f) -> ui::Control& { return f.TotalAge; }, 11},
        ClickRow{"PlantingYear", [](ui::Form1Window& f) -> ui::Control& { return f.PlantingYear; },
                 12},
        ClickRow{"VersionLevel", [](ui::Form1Window& f) -> ui::Control& { return f.VersionLevel; },
                 16},
        ClickRow{"Label1", [](ui::Form1Window& f) -> ui::Control& { return f.SeeAlso; }, 16},
        ClickRow{"Picture1", [](ui::Form1Window& f) -> ui::Control& { return f.TreePicture; }, 17}),
    testsupport::RowName);

// The help and display settings of the data file and the help window at the end of start-up.
struct SettingRow {
    const char* name;
    std::string display;
    std::string help;
    // Differs from shown for "off": the window is then loaded but stays hidden, while an unknown
    // setting does not load it at all.
    bool loaded;
    bool shown;
    const char* title; // at the end of start-up
};

class HelpStartUpSetting : public testing::TestWithParam<SettingRow> {};

TEST_P(HelpStartUpSetting, AppliesTheHelpSetting) {
    const SettingRow& row = GetParam();
    ModelHarness h(SampleTreesDat(row.display, row.help));
    h.files.files[help::HelpFileName] =
        helptest::ReadWholeFile(helptest::FixturePath("Topics.TXT"));
    // Stops before the step that moves into the tree type list. With "less" and "on" the topic is
    // still 13 here, whereas a full Start ends on topic 1.
    ASSERT_TRUE(h.StartUpOnly());
    const ui::HelpVeltrumWindow& window = h.model.HelpVeltrum;
    EXPECT_EQ(h.help.HelpOn, row.shown);
    EXPECT_EQ(window.loaded, row.loaded);
    EXPECT_EQ(window.shown, row.shown);
    EXPECT_EQ(window.Enabled, row.shown);
    EXPECT_EQ(window.Title.Caption, row.title);
    EXPECT_EQ(h.files.opens[help::HelpFileName], row.shown ? 1 : 0);
    // Showing the help window leaves the main window active.
    EXPECT_EQ(h.model.ActiveWindow(), ui::WindowId::Form1);
}

// The help setting ignores letter case, as "oN" shows. The display setting picks the topic: "less"
// gives 13, "more" 18 and another word such as "big" 16.
INSTANTIATE_TEST_SUITE_P(
    Settings, HelpStartUpSetting,
    testing::Values(SettingRow{"OnLess", "less", "ON", true, true, "Topic 13"},
                    SettingRow{"LowerOnMore", "more", "on", true, true, "Topic 18"},
                    SettingRow{"MixedOnOther", "big", "oN", true, true, "Topic 16"},
                    SettingRow{"Off", "less", "OFF", true, false, DesignTitle},
                    SettingRow{"LowerOff", "less", "off", true, false, DesignTitle},
                    SettingRow{"Other", "less", "maybe", false, false, DesignTitle}),
    testsupport::RowName);

TEST(HelpStartUp, OnFollowsTheFocusIntoTheTreeTypeList) {
    ModelHarness h(SampleTreesDat("less", "on"));
    h.files.files[help::HelpFileName] =
        helptest::ReadWholeFile(helptest::FixturePath("Topics.TXT"));
    ASSERT_TRUE(h.Start());
    EXPECT_EQ(h.model.Focused(), &h.f.TreeType);
    EXPECT_EQ(h.form.HelpTopic(), 1);
    EXPECT_EQ(h.model.HelpVeltrum.Title.Caption, "Topic 1");
    EXPECT_EQ(h.model.HelpVeltrum.TopicBody.Text, TopicText(1));
}

TEST(HelpStartUp, OffLeavesAToggleThatShowsTheTopic) {
    ModelHarness h(SampleTreesDat("more", "off"));
    h.files.files[help::HelpFileName] =
        helptest::ReadWholeFile(helptest::FixturePath("Topics.TXT"));
    ASSERT_TRUE(h.Start());
    h.form.SetHelpTopic(18);
    // Start-up with "off" has read nothing, so this toggle accounts for the single open counted
    // below.
    h.model.UserMenu(h.f.MenuHelpHelp);
    EXPECT_TRUE(h.model.HelpVeltrum.shown);
    EXPECT_EQ(h.model.HelpVeltrum.Title.Caption, "Topic 18");
    EXPECT_EQ(h.files.opens[help::HelpFileName], 1);
}

} // namespace
