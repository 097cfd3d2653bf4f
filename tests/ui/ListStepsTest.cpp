// SPDX-License-Identifier: GPL-3.0-or-later
// The tree type, category and unit lists.

#include "tests/support/FakePlatform.h"
#include "tests/ui/FormState.h"

#include <string>

namespace uitest {
namespace {

// Drives the tree type, category and unit lists as a user would, then compares the look of the
// fields, the focus, the beeps and the stored entry. RunTo walks the form to a given stop, and the
// test accepts, refuses or re-focuses a list from there. The parameterised suites take one table
// row per case. Tests built on EntryTest share its harness h and window f with the plain sample
// data, while NoSelection and CellRefusal build a harness of their own, because their data has to
// be altered before the window starts.
TEST_F(EntryTest, ChoosingATreeTypeShowsItsSpeciesAndOpensTheLocation) {
    RunTo(h, Stop::Location);

    EXPECT_EQ(Focused(), &f.Location);
    EXPECT_EQ(h.form.HelpTopic(), 2);
    // Stored counting from 1, while the list index counts from 0: Oak is entry 0 and gives 1.
    EXPECT_EQ(h.form.Entry().SelectedTreeType, 1);
    EXPECT_EQ(LookOf(f.Species),
              (Look{"Quercus robur", true, ActiveBack, ResultText, 10, true, true}));
    EXPECT_EQ(LookOf(f.Location), OpenField("Where is the tree?"));
    EXPECT_EQ(LookOf(f.GridRef), ClosedField("OS grid reference"));
    EXPECT_EQ(LookOf(f.MeasureDate), ClosedField("Today"));
    EXPECT_EQ(LookOf(f.StemGirth), ClosedField("Stem-Girth"));
    EXPECT_EQ(LookOf(f.DeclineYears), ClosedField("Decline-years"));
    EXPECT_EQ(LookOf(f.MiscNotes), DefaultNotes());
    // The age and planting year keep their start-up state, grey and off.
    EXPECT_EQ(LookOf(f.TotalAge), BigLabel("0", false, InactiveBack, NormalText));
    EXPECT_EQ(LookOf(f.PlantingYear), BigLabel("2026", false, InactiveBack, NormalText));
    EXPECT_FALSE(f.PrintData.Enabled);
    EXPECT_EQ(h.model.BeepCount(), 0);
}

// One choice made after Oak; tree is the list index counted from 0.
struct PictureRow {
    const char* name;
    int tree;
    bool visible;
    const char* shownImage; // null: the box is empty
};

using testsupport::PrintTo;

class Pictures : public EntryTest, public ::testing::WithParamInterface<PictureRow> {};

// Oak's picture is loaded first, so a later "nc.gif" can be seen to keep it, unseen.
const PictureRow PictureRows[] = {
    {"OakShowsItsPicture", 0, true, "oak.png"},
    {"NoPictureHidesTheBoxAndKeepsTheOldImage", 1, false, "oak.png"},
    {"MissingFileLeavesTheBoxEmpty", 2, true, nullptr},
};

TEST_P(Pictures, FollowTheTreeType) {
    const PictureRow& row = GetParam();
    RunTo(h, Stop::Location);
    h.model.UserFocus(f.TreeType);
    h.Choose(f.TreeType, row.tree);

    EXPECT_TRUE(f.TreePicture.Enabled);
    EXPECT_EQ(f.TreePicture.Visible, row.visible);
    // A dynamic_cast of a null pointer gives null, so null can mean an empty box or an image of
    // another type. The else branch therefore looks at Picture itself.
    const auto* image = dynamic_cast<const testsupport::FakeImage*>(f.TreePicture.Picture.get());
    if (row.shownImage) {
        // Ends the test before image->path would be read through a null pointer.
        ASSERT_NE(image, nullptr);
        EXPECT_EQ(image->path, row.shownImage);
    } else {
        EXPECT_EQ(f.TreePicture.Picture, nullptr);
    }
    // "nc.gif" is never read as a file.
    for (const std::string& path : h.platform.images.requested)
        EXPECT_NE(path, "nc.gif");
    // The step goes on whatever the picture did.
    EXPECT_EQ(Focused(), &f.Location);
    // SpeciesNames has the order of the list, so the same index finds the caption.
    EXPECT_EQ(f.Species.Caption, h.form.Species().SpeciesNames[static_cast<std::size_t>(row.tree)]);
    EXPECT_EQ(h.model.BeepCount(), 0);
}

// GoogleTest runs one test per row and takes the end of its name from the last argument; these
// names must differ within the suite and hold no spaces.
INSTANTIATE_TEST_SUITE_P(TreeTypes, Pictures, ::testing::ValuesIn(PictureRows),
                         testsupport::RowName);

struct KeyRow {
    const char* name;
    int keyCode;
    bool runsTheStep;
};

class ListKeys : public EntryTest, public ::testing::WithParamInterface<KeyRow> {};

const KeyRow KeyRows[] = {
    {"Enter", ui::KeyEnter, true},
    {"Space", ui::KeySpace, true},
    {"LetterA", 'A', false},
    {"Tab", 9, false},
};

TEST_P(ListKeys, OnlyEnterAndSpaceRunTheStep) {
    const KeyRow& row = GetParam();
    // A copy, since the row is const; the comparison after the press would show a change made to
    // it through a reference.
    int key = row.keyCode;
    // No route is run first, because the window opens with the focus on the tree type list.
    h.model.UserKeyPress(f.TreeType, key);
    EXPECT_EQ(key, row.keyCode);
    // The two fields have different types and ?: needs a common one; casting one to the base class
    // lets the other pointer convert as well.
    const ui::Control* expected =
        row.runsTheStep ? static_cast<ui::Control*>(&f.Location) : &f.TreeType;
    EXPECT_EQ(Focused(), expected);
    EXPECT_EQ(f.Location.Enabled, row.runsTheStep);
}

INSTANTIATE_TEST_SUITE_P(TreeType, ListKeys, ::testing::ValuesIn(KeyRows), testsupport::RowName);

struct NoSelectionRow {
    const char* name;
    const char* from; // in the sample data
    const char* to;
    // The stop that leads to the list, except that Stop::Location stands for the tree type list,
    // which comes before that stop.
    Stop list;
};

class NoSelection : public ::testing::TestWithParam<NoSelectionRow> {};

// Tree type and category defaults count from 1, so 0 and 4 both miss a list of three. The unit
// default counts from 0, so 0 would be a valid entry and the value just below the list is -1.
const NoSelectionRow NoSelectionRows[] = {
    {"DefaultTreeType0", "[Tree types]3,1", "[Tree types]3,0", Stop::Location},
    {"DefaultTreeTypeBeyondTheList", "[Tree types]3,1", "[Tree types]3,4", Stop::Location},
    {"DefaultCategory0", "[Category]3,2", "[Category]3,0", Stop::Category},
    {"DefaultCategoryBeyondTheList", "[Category]3,2", "[Category]3,4", Stop::Category},
    {"DefaultUnitMinus1", "[Measure]\r\n2", "[Measure]\r\n-1", Stop::Unit},
    {"DefaultUnitBeyondTheList", "[Measure]\r\n2", "[Measure]\r\n5", Stop::Unit},
};

// A list without a selection: Enter, Space and a double-click only beep.
TEST_P(NoSelection, ListStepOnlyBeeps) {
    const NoSelectionRow& row = GetParam();
    testsupport::ModelHarness h(SampleWith(row.from, row.to));
    // An unusable default must not keep the window from opening.
    ASSERT_TRUE(h.Start());
    // The road up to the list; the list's own focus then leaves it without a selection.
    ui::ListBox* list = &h.f.TreeType;
    if (row.list == Stop::Category)
        list = &h.f.TreeCategory;
    if (row.list == Stop::Unit)
        list = &h.f.UnitsOfMeasurement;
    // The tree type list has the focus right after the start; running to Stop::Location would
    // already go past it.
    if (row.list != Stop::Location)
        RunTo(h, row.list);
    ASSERT_EQ(h.model.Focused(), list);
    // Checked before the input, since with a selection the step would run and the beep count below
    // would prove nothing.
    ASSERT_EQ(list->ListIndex, -1);

    // Taken after the road to the list, so that the comparison covers the three inputs alone.
    const int beepsBefore = h.model.BeepCount();
    const Snapshot before = SnapshotOf(h.f);
    h.model.UserDblClick(*list);
    h.model.UserKeyPress(*list, int{ui::KeyEnter});
    h.model.UserKeyPress(*list, int{ui::KeySpace});

    EXPECT_EQ(h.model.BeepCount(), beepsBefore + 3);
    EXPECT_EQ(Changed(before, SnapshotOf(h.f)), std::set<std::string>{});
    EXPECT_EQ(h.model.Focused(), list);
}

INSTANTIATE_TEST_SUITE_P(Defaults, NoSelection, ::testing::ValuesIn(NoSelectionRows),
                         testsupport::RowName);

// The core figures belong together: 80 years of 0.25 cm rings make a radius of 20 cm, and pi x 20
// squared is 1256.6, shown as 1257. The growth is the last ring: 1257 less the 1225.42 of a radius
// of 19.75 cm gives 31.58.
TEST_F(EntryTest, AcceptedCategoryShowsTheCoreFiguresAndOpensTheUnits) {
    RunTo(h, Stop::Unit);

    EXPECT_EQ(Focused(), &f.UnitsOfMeasurement);
    EXPECT_EQ(f.UnitsOfMeasurement.ListIndex, 2); // DefaultUnit, 0-based
    EXPECT_EQ(LookOf(f.UnitsOfMeasurement), OpenField(""));
    EXPECT_EQ(h.form.HelpTopic(), 6);
    const std::pair<ui::Label*, const char*> core[] = {{&f.CoreAge, "80"},
                                                       {&f.CoreRingWidth, "0.25"},
                                                       {&f.CoreArea, "1257"},
                                                       {&f.AnnualGrowth, "31.58"}};
    for (const auto& [label, caption] : core)
        EXPECT_EQ(LookOf(*label), (Look{caption, true, ActiveBack})) << label->name;
    // The unit list's focus greys the outer figures, which keep their design captions.
    EXPECT_EQ(LookOf(f.OuterAge), (Look{"OuterAge", true, InactiveBack}));
    EXPECT_EQ(LookOf(f.StemGirth), ClosedField("Stem-Girth"));
    EXPECT_EQ(LookOf(f.DeclineYears), ClosedField("Decline-years"));
    EXPECT_EQ(LookOf(f.MiscNotes), DefaultNotes());
    EXPECT_EQ(LookOf(f.TotalAge), BigLabel("0", false, InactiveBack, NormalText));
    EXPECT_EQ(LookOf(f.PlantingYear), BigLabel("2026", false, InactiveBack, NormalText));
    EXPECT_EQ(h.form.Entry().CoreFigures.CoreAreaSqCm, 1257);
}

TEST_F(EntryTest, CategorySelectionJumpsBackToTheDefaultOnEachFocus) {
    Route route;
    // Must differ from the default, or the jump back on focus could not be seen.
    route.category = 0; // the default is the second, "Good site"
    RunTo(h, Stop::Unit, route);
    h.model.UserFocus(f.TreeCategory);
    EXPECT_EQ(f.TreeCategory.ListIndex, 1);
    for (ui::Label* label : {&f.CoreAge, &f.CoreArea, &f.CoreRingWidth, &f.AnnualGrowth})
        EXPECT_EQ(LookOf(*label).back, InactiveBack) << label->name;
    // Accepting the default gives the '100/1.8' cell.
    h.Enter(f.TreeCategory);
    // Traced: 100 years of 1.8 mm rings make a radius of 18 cm, and pi x 18 squared is 1017.9,
    // shown as 1018. Less the 997.62 of a radius of 17.82 cm, that leaves a growth of 20.38.
    EXPECT_EQ(f.CoreArea.Caption, "1018");
    EXPECT_EQ(f.AnnualGrowth.Caption, "20.38");
}

// A cell of the data table, with tree and category both counted from 0, and the message its
// refusal must show.
struct CellRefusalRow {
    const char* name;
    int tree;
    int category;
    const char* message;
};

class CellRefusal : public ::testing::TestWithParam<CellRefusalRow> {};

// For the cell beyond 16 bits, 20000 years of 0.1 mm rings make a radius of 200 cm and a core of
// about 125664 sq cm, more than even an unsigned 16-bit number holds.
const CellRefusalRow CellRefusalRows[] = {
    {"OakWoodlandNoData", 0, 2, "No data available for this Tree and Category type"},
    {"PlaneWithoutSlash", 2, 0, "Cannot calculate from the data for this Tree and Category type"},
    {"PlaneCoreAreaBeyond16Bits", 2, 1,
     "Cannot calculate from the data for this Tree and Category type"},
    // A core of no years, of negative years or of no ring width is no core.
    {"BeechNoCoreAge", 1, 0, "Cannot calculate from the data for this Tree and Category type"},
    {"BeechNegativeCoreAge", 1, 1,
     "Cannot calculate from the data for this Tree and Category type"},
    {"BeechZeroRingWidth", 1, 2, "Cannot calculate from the data for this Tree and Category type"},
};

// Plane's first two cells cannot be calculated, and Beech's three are not positive.
std::string RefusedCells() {
    std::string text =
        SampleWith("Platanus x hispanica,100/6,60/6,", "Platanus x hispanica,abc,20000/0.1,");
    const std::string beech = "Fagus sylvatica,70/4,0/0,120/3,";
    // If the sample no longer held this text, find would give npos and replace would throw, so a
    // changed sample cannot pass unnoticed.
    text.replace(text.find(beech), beech.size(), "Fagus sylvatica,/5,-80/2.5,80/0,");
    return text;
}

// Two beeps and a message; the core figures shown before stay, and so does the focus.
TEST_P(CellRefusal, LeavesEverythingButTheMessage) {
    const CellRefusalRow& row = GetParam();
    testsupport::ModelHarness h(RefusedCells());
    ASSERT_TRUE(h.Start());
    RunTo(h, Stop::Unit); // Oak's champion figures are shown
    // Taking another tree type closes the later fields, so the place and date steps are accepted
    // again to get back to the category list.
    h.model.UserFocus(h.f.TreeType);
    h.Choose(h.f.TreeType, row.tree);
    h.Enter(h.f.Location);
    h.Enter(h.f.GridRef);
    h.Enter(h.f.MeasureDate);
    // Selected after the list has gained the focus, which would put the default back, and before
    // the snapshot, so that the selection does not count as a change.
    h.f.TreeCategory.Select(row.category);

    const calc::CoreFigures coreBefore = h.form.Entry().CoreFigures;
    const Snapshot before = SnapshotOf(h.f);
    h.model.UserDblClick(h.f.TreeCategory);

    EXPECT_EQ(h.model.BeepCount(), 2);
    EXPECT_EQ(Changed(before, SnapshotOf(h.f)), std::set<std::string>{"MiscNotes"});
    // The message stands on the inactive colour because the notes have not been reached.
    EXPECT_EQ(LookOf(h.f.MiscNotes), ErrorMessage(row.message, InactiveBack));
    EXPECT_EQ(h.f.CoreAge.Caption, "80");
    EXPECT_EQ(h.f.AnnualGrowth.Caption, "31.58");
    EXPECT_EQ(h.form.Entry().CoreFigures.CoreAreaSqCm, coreBefore.CoreAreaSqCm);
    EXPECT_EQ(h.model.Focused(), &h.f.TreeCategory);
}

INSTANTIATE_TEST_SUITE_P(Cells, CellRefusal, ::testing::ValuesIn(CellRefusalRows),
                         testsupport::RowName);

} // namespace
} // namespace uitest
