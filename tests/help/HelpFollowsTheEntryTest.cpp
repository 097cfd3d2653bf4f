// SPDX-License-Identifier: GPL-3.0-or-later
// With help on, the help window follows a whole estimate, refusals included, and the main
// window goes through exactly the states it goes through with help off: the lookups and the
// focus they give back from inside each field's GotFocus change nothing else.

#include "tests/help/HelpTestFiles.h"
#include "tests/ui/FormState.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using testsupport::ModelHarness;

struct Step {
    const char* name;
    void (*act)(ModelHarness&);
    const char* focus; // the field that has the focus afterwards
    int topic;         // the topic shown afterwards with help on
};

void Nothing(ModelHarness&) {}

const Step Steps[] = {
    {"StartUp", Nothing, "TreeType", 1},
    {"Oak", [](ModelHarness& h) { h.Choose(h.f.TreeType, 0); }, "Location", 2},
    {"LocationTooLong", [](ModelHarness& h) { h.TypeAndEnter(h.f.Location, std::string(31, 'a')); },
     "Location", 2},
    {"Location", [](ModelHarness& h) { h.TypeAndEnter(h.f.Location, "Sherwood"); }, "GridRef", 3},
    {"GridRef", [](ModelHarness& h) { h.Enter(h.f.GridRef); }, "MeasureDate", 4},
    {"DatePlaceholder",
     [](ModelHarness& h) { h.TypeAndEnter(h.f.MeasureDate, "Measurement-Date"); }, "MeasureDate",
     4},
    {"DateWithoutDelimiter", [](ModelHarness& h) { h.TypeAndEnter(h.f.MeasureDate, "24092004"); },
     "MeasureDate", 4},
    {"Today", [](ModelHarness& h) { h.TypeAndEnter(h.f.MeasureDate, "Today"); }, "TreeCategory", 5},
    {"CellWithoutData", [](ModelHarness& h) { h.Choose(h.f.TreeCategory, 2); }, "TreeCategory", 5},
    {"Champion", [](ModelHarness& h) { h.Choose(h.f.TreeCategory, 0); }, "UnitsOfMeasurement", 6},
    {"Cm", [](ModelHarness& h) { h.Choose(h.f.UnitsOfMeasurement, uitest::Cm); }, "StemGirth", 7},
    {"GirthTooSmall", [](ModelHarness& h) { h.TypeAndEnter(h.f.StemGirth, "5"); }, "StemGirth", 7},
    {"Girth", [](ModelHarness& h) { h.TypeAndEnter(h.f.StemGirth, "300"); }, "DeclineYears", 8},
    {"DeclineTooSmall", [](ModelHarness& h) { h.TypeAndEnter(h.f.DeclineYears, "-1"); },
     "DeclineYears", 8},
    {"Decline", [](ModelHarness& h) { h.TypeAndEnter(h.f.DeclineYears, "20"); }, "MiscNotes", 9},
    {"SpeciesClicked", [](ModelHarness& h) { h.model.UserClick(h.f.Species); }, "MiscNotes", 10},
    {"Expanded", [](ModelHarness& h) { h.model.UserClick(h.f.PageSize); }, "MiscNotes", 18},
    {"DateAgain",
     [](ModelHarness& h) {
         h.model.UserFocus(h.f.MeasureDate);
         h.Enter(h.f.MeasureDate);
     },
     "TreeCategory", 5},
};

std::string TopicText(int topic) {
    const std::string n = std::to_string(topic);
    return "Help on topic " + n + ".\r\n\r\nSecond paragraph of topic " + n + ".\r\n\r\n";
}

struct Program {
    explicit Program(const char* helpSetting)
        : h(testsupport::SampleTreesDat("less", helpSetting)) {
        h.files.files[help::HelpFileName] =
            helptest::ReadWholeFile(helptest::FixturePath("Topics.TXT"));
    }
    ModelHarness h;
};

const int SomeImage = 0;

uitest::Snapshot MainWindowOf(ModelHarness& h) {
    uitest::Snapshot s = uitest::SnapshotOf(h.f);
    // Each program loads its own image; only whether there is one is compared.
    s["Picture1"].picture = s["Picture1"].picture ? &SomeImage : nullptr;
    return s;
}

TEST(HelpFollowsTheEntry, ThroughAWholeEstimateWithoutChangingTheMainWindow) {
    Program off("OFF");
    Program on("ON");
    ASSERT_FALSE(off.h.files.files[help::HelpFileName].empty());
    ASSERT_TRUE(off.h.Start());
    ASSERT_TRUE(on.h.Start());
    ASSERT_TRUE(on.h.help.HelpOn);

    for (const Step& step : Steps) {
        SCOPED_TRACE(step.name);
        step.act(off.h);
        step.act(on.h);

        const uitest::Snapshot withHelp = MainWindowOf(on.h);
        EXPECT_EQ(uitest::Changed(MainWindowOf(off.h), withHelp), std::set<std::string>{});
        ASSERT_NE(off.h.model.Focused(), nullptr);
        ASSERT_NE(on.h.model.Focused(), nullptr);
        EXPECT_EQ(off.h.model.Focused()->name, step.focus);
        EXPECT_EQ(on.h.model.Focused()->name, step.focus);
        EXPECT_EQ(on.h.model.ActiveWindow(), ui::WindowId::Form1);
        EXPECT_EQ(on.h.model.BeepCount(), off.h.model.BeepCount());
        EXPECT_EQ(on.h.form.HelpTopic(), step.topic);
        EXPECT_EQ(off.h.form.HelpTopic(), step.topic);
        EXPECT_EQ(on.h.model.HelpVeltrum.Title.Caption, "Topic " + std::to_string(step.topic));
        EXPECT_EQ(on.h.model.HelpVeltrum.TopicBody.Text, TopicText(step.topic));
    }
    EXPECT_GT(on.h.files.opens[help::HelpFileName], 0);
    EXPECT_EQ(off.h.files.opens[help::HelpFileName], 0);
    // One beep for each of the location, placeholder, date and girth refusals, two for the cell
    // without data and three for the decline.
    EXPECT_EQ(on.h.model.BeepCount(), 9);
}

} // namespace
