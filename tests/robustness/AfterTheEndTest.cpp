// SPDX-License-Identifier: GPL-3.0-or-later
// Once the main window has closed the program has ended: whatever event still reaches the model
// changes nothing. The help window and the About box are hidden then but still loaded, so a
// close or a context-help request aimed at them must not run their handlers.

#include "help/HelpSystem.h"
#include "tests/support/ModelHarness.h"
#include "tests/support/TestRows.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace robustness {
namespace {

struct EventRow {
    const char* name;
    std::function<void(testsupport::ModelHarness&)> event;
};

using testsupport::PrintTo;

// What the events below could change.
struct Look {
    bool helpOn;
    bool helpLoaded;
    bool aboutLoaded;
    std::string helpTitle;
    std::string helpText;
    std::size_t contextHelp;
    int beeps;
    std::int16_t topic;
    std::string location;
    bool operator==(const Look&) const = default;
};

Look LookAt(testsupport::ModelHarness& h) {
    return {h.help.HelpOn,
            h.model.HelpVeltrum.loaded,
            h.model.AboutVeltrum.loaded,
            h.model.HelpVeltrum.Title.Caption,
            h.model.HelpVeltrum.TopicBody.Text,
            h.platform.helpViewer.shown.size(),
            h.model.BeepCount(),
            h.form.HelpTopic(),
            h.f.Location.Text};
}

class AfterTheEnd : public ::testing::TestWithParam<EventRow> {};

TEST_P(AfterTheEnd, AnEventChangesNothing) {
    testsupport::ModelHarness h(testsupport::SampleTreesDat("less", "ON"));
    h.files.files[help::HelpFileName] = "[2]Location\r\nWhere the tree stands.\r\n[END]\r\n";
    ASSERT_TRUE(h.Start());
    h.Choose(h.f.TreeType, 0);
    // The About box stays open behind the main window, where the focus is.
    h.model.UserMenu(h.f.MenuHelpAbout);
    h.model.UserFocus(h.f.Location);
    ASSERT_GT(h.f.Location.helpContextId, 0);
    h.model.UserMenu(h.f.MenuFileExit);
    ASSERT_TRUE(h.model.Ended());
    ASSERT_TRUE(h.model.HelpVeltrum.loaded);
    const Look before = LookAt(h);

    GetParam().event(h);

    const Look after = LookAt(h);
    EXPECT_EQ(after.helpOn, before.helpOn);
    EXPECT_EQ(after.helpLoaded, before.helpLoaded);
    EXPECT_EQ(after.aboutLoaded, before.aboutLoaded);
    EXPECT_EQ(after.helpTitle, before.helpTitle);
    EXPECT_EQ(after.helpText, before.helpText);
    EXPECT_EQ(after.contextHelp, before.contextHelp);
    EXPECT_EQ(after.beeps, before.beeps);
    EXPECT_EQ(after.topic, before.topic);
    EXPECT_EQ(after.location, before.location);
    h.model.ForEachWindow([](const ui::Window& w) {
        SCOPED_TRACE(w.name);
        EXPECT_FALSE(w.shown);
    });
}

const EventRow EventRows[] = {
    {"CloseHelpWindow",
     [](testsupport::ModelHarness& h) { h.model.UserClose(h.model.HelpVeltrum); }},
    {"CloseAboutBox",
     [](testsupport::ModelHarness& h) { h.model.UserClose(h.model.AboutVeltrum); }},
    {"CloseMainWindowAgain", [](testsupport::ModelHarness& h) { h.model.UserClose(h.f); }},
    {"ContextHelp", [](testsupport::ModelHarness& h) { h.model.UserContextHelp(); }},
    {"EnterInLocation", [](testsupport::ModelHarness& h) { h.Enter(h.f.Location); }},
    {"HelpMenu", [](testsupport::ModelHarness& h) { h.model.UserMenu(h.f.MenuHelpHelp); }},
    {"FocusOnHelpText",
     [](testsupport::ModelHarness& h) { h.model.UserFocus(h.model.HelpVeltrum.TopicBody); }},
};

INSTANTIATE_TEST_SUITE_P(Events, AfterTheEnd, ::testing::ValuesIn(EventRows), testsupport::RowName);

} // namespace
} // namespace robustness
