// SPDX-License-Identifier: GPL-3.0-or-later
// The start-up sequence on the model: the end state, the display setting and the fatal report.

#include "tests/support/HelpHarness.h"
#include "tests/support/TestRows.h"
#include "ui/FixedValues.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace apptest {
namespace {

using Harness = testsupport::HelpHarness;
using testsupport::HelpTopics;
using testsupport::SampleWith;

using ui::ActiveBack;
using ui::InactiveBack;

TEST(StartUp, LeavesOnlyTheTreeTypeOpenWithTheDefaultsInPlace) {
    Harness h;
    ASSERT_TRUE(h.Start());
    ui::Form1Window& f = h.f;

    EXPECT_TRUE(f.shown);
    EXPECT_EQ(f.Height, ui::CompactHeight);
    EXPECT_EQ(f.TreeType.items, (std::vector<std::string>{"Oak", "Beech", "Plane"}));
    EXPECT_EQ(f.TreeType.ListIndex, 0);
    EXPECT_EQ(f.UnitsOfMeasurement.items,
              (std::vector<std::string>{"Feet", "In", "Cm", "MM", "Meters"}));
    EXPECT_EQ(f.UnitsOfMeasurement.ListIndex, -1);
    EXPECT_EQ(f.TreeCategory.items,
              (std::vector<std::string>{"Champion", "Good site", "Woodland"}));
    EXPECT_EQ(f.TreeCategory.ListIndex, -1);

    EXPECT_EQ(f.Location.Text, "Where is the tree?");
    EXPECT_EQ(f.GridRef.Text, "OS grid reference");
    EXPECT_EQ(f.MeasureDate.Text, "Today");
    EXPECT_EQ(f.MiscNotes.Text, "Notes about this tree");

    EXPECT_TRUE(f.TreeType.Enabled);
    EXPECT_EQ(f.TreeType.BackColor, ActiveBack);
    for (ui::Control* c : std::initializer_list<ui::Control*>{
             &f.Location, &f.GridRef, &f.MeasureDate, &f.TreeCategory, &f.UnitsOfMeasurement,
             &f.StemGirth, &f.DeclineYears, &f.MiscNotes, &f.Species, &f.TotalAge,
             &f.PlantingYear}) {
        SCOPED_TRACE(c->name);
        EXPECT_FALSE(c->Enabled);
        EXPECT_EQ(c->BackColor, InactiveBack);
    }
    EXPECT_FALSE(f.PrintData.Enabled);
    EXPECT_FALSE(f.DataBase.Enabled);
    EXPECT_EQ(f.TreePicture.BackColor, InactiveBack);
    EXPECT_EQ(f.TotalAge.Caption, "0");
    EXPECT_EQ(f.PlantingYear.Caption, "2026");

    // Grey, but with the captions of the design until the first figures are shown.
    const std::vector<std::pair<const ui::Label*, const char*>> results = {
        {&f.CoreAge, "CoreAge"},   {&f.CoreRingWidth, "Width"},       {&f.CoreArea, "CoreArea"},
        {&f.AnnualGrowth, "CAI"},  {&f.BasalMinusCore, "Basal-Core"}, {&f.StemDiameter, "Diameter"},
        {&f.OuterAge, "OuterAge"}, {&f.StemRadius, "Radius"},         {&f.TotalBasal, "TotalArea"}};
    for (const auto& [label, caption] : results) {
        SCOPED_TRACE(label->name);
        EXPECT_EQ(label->Caption, caption);
        EXPECT_EQ(label->BackColor, InactiveBack);
    }

    EXPECT_EQ(f.VersionLevel.Caption, "V1.04 - 24/09/2004");
    EXPECT_EQ(h.model.AboutVeltrum.VersionLevel.Caption, "V1.04 - 24/09/2004");
    EXPECT_TRUE(h.model.AboutVeltrum.loaded);
    EXPECT_FALSE(h.model.AboutVeltrum.shown);
    // "OFF" creates the help window hidden.
    EXPECT_TRUE(h.model.HelpVeltrum.loaded);
    EXPECT_FALSE(h.model.HelpVeltrum.shown);
    EXPECT_FALSE(h.help.HelpOn);

    EXPECT_EQ(h.model.Focused(), &f.TreeType);
    EXPECT_EQ(h.form.HelpTopic(), 1);
    EXPECT_TRUE(h.platform.messageBoxes.shown.empty());
    EXPECT_FALSE(h.model.Ended());
}

struct DefaultTreeTypeRow {
    const char* name;
    const char* header;
    int listIndex;
};

class DefaultTreeType : public ::testing::TestWithParam<DefaultTreeTypeRow> {};

TEST_P(DefaultTreeType, SelectsItsPlaceInTheListOrNothing) {
    Harness h(SampleWith("[Tree types]3,1", GetParam().header));
    ASSERT_TRUE(h.Start());
    EXPECT_EQ(h.f.TreeType.ListIndex, GetParam().listIndex);
    EXPECT_EQ(h.f.TreeType.items.size(), 3U);
    EXPECT_EQ(h.model.Focused(), &h.f.TreeType);
}

INSTANTIATE_TEST_SUITE_P(, DefaultTreeType,
                         ::testing::Values(DefaultTreeTypeRow{"Third", "[Tree types]3,3", 2},
                                           DefaultTreeTypeRow{"Zero", "[Tree types]3,0", -1},
                                           DefaultTreeTypeRow{"BeyondTheList", "[Tree types]3,4",
                                                              -1},
                                           DefaultTreeTypeRow{"Negative", "[Tree types]3,-2", -1}),
                         testsupport::RowName);

struct DisplayRow {
    const char* name;
    const char* setting;
    int height;
    const char* pageSize;
    bool logo;
    int helpTopic;         // at the end of start-up, before TreeType has the focus
    const char* helpTitle; // of that topic, shown at start with help on
};

class DisplaySetting : public ::testing::TestWithParam<DisplayRow> {};

TEST_P(DisplaySetting, SetsTheViewAndTheTopicShownAtStart) {
    const DisplayRow& row = GetParam();
    Harness h(testsupport::SampleTreesDat(row.setting, "on"));
    ASSERT_TRUE(h.StartUpOnly());

    EXPECT_EQ(h.f.Height, row.height);
    EXPECT_EQ(h.f.PageSize.Caption, row.pageSize);
    EXPECT_EQ(h.f.Logo.Visible, row.logo);
    EXPECT_EQ(h.form.HelpTopic(), row.helpTopic);
    EXPECT_TRUE(h.model.HelpVeltrum.shown);
    EXPECT_EQ(h.model.HelpVeltrum.Title.Caption, row.helpTitle);

    h.model.RunPendingFocus();
    EXPECT_EQ(h.model.Focused(), &h.f.TreeType);
    EXPECT_EQ(h.form.HelpTopic(), 1);
    EXPECT_EQ(h.model.HelpVeltrum.Title.Caption, "Tree type");
}

INSTANTIATE_TEST_SUITE_P(
    , DisplaySetting,
    ::testing::Values(
        DisplayRow{"UpperMore", "MORE", ui::ExpandedHeight, "Less", false, 18, "Expanded view"},
        DisplayRow{"MixedLess", "Less", ui::CompactHeight, "More", true, 13, "Compact view"},
        DisplayRow{"LowerLess", "less", ui::CompactHeight, "More", true, 13, "Compact view"},
        DisplayRow{"Other", "big", ui::CompactHeight, "More", true, 16, "About Veltrum"}),
    testsupport::RowName);

// Records whether the main window was on screen when each box came up.
class BoxSpy : public ui::MessageBoxes {
public:
    const ui::WindowModel* model = nullptr;
    std::vector<testsupport::ShownBox> shown;
    std::vector<bool> mainWindowShown;
    void Show(const std::string& title, const std::string& text, ui::MessageIcon icon) override {
        shown.push_back({title, text, icon});
        mainWindowShown.push_back(model->Form1.shown);
    }
};

struct FaultRun {
    FaultRun() { boxes.model = &program.model; }

    testsupport::FakePlatform platform;
    BoxSpy boxes;
    testsupport::MemoryFiles files;
    app::Program program{WithSpy(), files};
    ui::WindowModel& model = program.model;

    ui::Platform WithSpy() {
        ui::Platform p = platform.Get();
        p.messageBoxes = &boxes;
        return p;
    }
};

struct FaultRow {
    const char* name;
    const char* from; // null: no "Trees.dat" at all
    const char* to;
    const char* message;
};

class DataFileFault : public ::testing::TestWithParam<FaultRow> {};

TEST_P(DataFileFault, ShowsOneCriticalBoxAndEndsWithoutTheMainWindow) {
    const FaultRow& row = GetParam();
    FaultRun run;
    if (row.from)
        run.files.files["Trees.dat"] = SampleWith(row.from, row.to);
    run.files.files["Veltrum.TXT"] = HelpTopics;

    EXPECT_FALSE(run.program.StartUp());
    run.model.RunPendingFocus();

    ASSERT_EQ(run.boxes.shown.size(), 1U);
    EXPECT_EQ(run.boxes.shown[0].title, "Critical error in Trees.dat at ");
    EXPECT_EQ(run.boxes.shown[0].text, row.message);
    EXPECT_EQ(run.boxes.shown[0].icon, ui::MessageIcon::Critical);
    EXPECT_FALSE(run.boxes.mainWindowShown[0]);
    EXPECT_TRUE(run.model.Ended());
    run.model.ForEachWindow([](const ui::Window& w) {
        SCOPED_TRACE(w.name);
        EXPECT_FALSE(w.shown);
    });
    EXPECT_EQ(run.model.Focused(), nullptr);
    EXPECT_EQ(run.files.opens["Veltrum.TXT"], 0);
}

INSTANTIATE_TEST_SUITE_P(
    , DataFileFault,
    ::testing::Values(FaultRow{"CategoryCountAboveCapacity", "[Category]3,2", "[Category]11,2",
                               "File error in Trees.DAT in the -> Tree Category <- section.\r\n"
                               "at line  2  - Veltrum cannot continue."},
                      FaultRow{"MisspeltDateDelimiters", "[Date delimiters]", "[Date delimiter]",
                               "File error in Trees.DAT in the -> Date Delimiter <- section.\r\n"
                               "at line  11  - Veltrum cannot continue."},
                      // The display setting has been applied by then; the window still never shows.
                      FaultRow{
                          "MisspeltHelpHeader", "[Help]", "[Hlep]",
                          "File error in Trees.DAT in the -> Help Display setting <- section.\r\n"
                          "at line  25  - Veltrum cannot continue."},
                      FaultRow{"MissingFile", nullptr, nullptr,
                               "Veltrum cannot find the file \"Trees.dat\" in the folder "
                               "/home/surveyor/trees.\r\n"
                               "Start Veltrum in the folder that holds its data files."}),
    testsupport::RowName);

} // namespace
} // namespace apptest
