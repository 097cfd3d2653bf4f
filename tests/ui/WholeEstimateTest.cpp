// SPDX-License-Identifier: GPL-3.0-or-later
// One whole estimate per unit, with the worked figures of the method.

#include "calc/Estimate.h"
#include "tests/ui/FormState.h"
#include "ui/FixedValues.h"

namespace uitest {
namespace {

// Takes one girth per unit through the form as far as the notes and compares the results shown
// with figures worked out beforehand. Each table row carries both the input and the expected
// captions; the parameterised test feeds it through RunTo and then reads the form. A second test
// reaches the same end with hand-driven key presses and 20 decline years. Both rely on each field
// being prepared as it gains the focus, so the steps must run in form order.
struct EstimateRow {
    const char* name;
    int unit;
    const char* girth;
    const char* shownGirth;
    const char* diameter;
    const char* radius;
    const char* totalArea;
    const char* basalMinusCore;
    const char* outerAge;
    const char* age;
    const char* planted; // 2026 less the age
};

using testsupport::PrintTo;

class WholeEstimate : public EntryTest, public ::testing::WithParamInterface<EstimateRow> {};

// Every unit but feet is given about 300 cm, so they share the figures of the centimetre row.
const EstimateRow EstimateRows[] = {
    {"Cm300", Cm, "300", "300", "95", "47.5", "7088.213", "5831.213", "185", "265", "1761"},
    {"Feet10_6", Feet, "10.6", "10.6", "102", "51", "8171.276", "6914.276", "219", "299", "1727"},
    {"In118_11", In, "118.11", "118.11", "95", "47.5", "7088.213", "5831.213", "185", "265",
     "1761"},
    {"MM3000", MM, "3000", "3000", "95", "47.5", "7088.213", "5831.213", "185", "265", "1761"},
    {"Meters3", Meters, "3", "3", "95", "47.5", "7088.213", "5831.213", "185", "265", "1761"},
};

// The figures form a chain. In the Cm300 row 7088.213 - 1257 gives 5831.213, which divided by the
// growth of 31.58 is about 184.65, shown as 185; the core age of 80 makes it 265, and 2026 - 265
// gives 1761.
TEST_P(WholeEstimate, ShowsTheFiguresTheAgeAndOpensTheNotes) {
    const EstimateRow& row = GetParam();
    Route route;
    route.unit = row.unit;
    route.girth = row.girth;
    RunTo(h, Stop::Notes, route);

    EXPECT_EQ(Focused(), &f.MiscNotes);
    EXPECT_EQ(h.model.BeepCount(), 0);
    // MiscNotes is ninth among the entry fields, and a field's topic is its place counted from 1.
    EXPECT_EQ(h.form.HelpTopic(), 9);

    EXPECT_EQ(LookOf(f.Species),
              (Look{"Quercus robur", true, ActiveBack, ResultText, 10, true, true}));
    EXPECT_EQ(LookOf(f.Location), OpenField("Where is the tree?"));
    EXPECT_EQ(LookOf(f.GridRef), OpenField("OS grid reference"));
    EXPECT_EQ(LookOf(f.MeasureDate), OpenField("20/12/2026"));
    EXPECT_EQ(LookOf(f.StemGirth), OpenField(row.shownGirth));
    EXPECT_EQ(LookOf(f.DeclineYears), OpenField("0"));
    for (ui::ListBox* list : {&f.TreeType, &f.TreeCategory, &f.UnitsOfMeasurement})
        EXPECT_EQ(LookOf(*list), OpenField("")) << list->name;
    EXPECT_EQ(f.TreeCategory.ListIndex, 0);
    // List order and unit numbers must agree, because the row's unit is the list index here and
    // the index into calc::Units below.
    EXPECT_EQ(f.UnitsOfMeasurement.ListIndex, row.unit);

    const std::pair<ui::Label*, const char*> figures[] = {
        {&f.CoreAge, "80"},
        {&f.CoreRingWidth, "0.25"},
        {&f.CoreArea, "1257"},
        {&f.AnnualGrowth, "31.58"},
        {&f.StemDiameter, row.diameter},
        {&f.StemRadius, row.radius},
        {&f.TotalBasal, row.totalArea},
        {&f.BasalMinusCore, row.basalMinusCore},
        {&f.OuterAge, row.outerAge},
    };
    for (const auto& [label, caption] : figures)
        EXPECT_EQ(LookOf(*label), (Look{caption, true, ActiveBack})) << label->name;

    EXPECT_EQ(LookOf(f.TotalAge), BigLabel(row.age, true, ActiveBack, ResultText));
    EXPECT_EQ(LookOf(f.PlantingYear), BigLabel(row.planted, true, ActiveBack, ResultText));

    EXPECT_EQ(LookOf(f.MiscNotes),
              (Look{"Notes about this tree", true, ActiveBack, NormalText, 8, false}));
    EXPECT_EQ(LookOf(f.PrintData),
              (Look{"Print results", true, ui::ToolkitDefault, NormalText, 8.25, true}));
    EXPECT_EQ(LookOf(f.DataBase),
              (Look{"DataBase", true, ui::ToolkitDefault, NormalText, 8.25, true}));

    EXPECT_EQ(h.form.Entry().SelectedUnit, calc::Units[static_cast<std::size_t>(row.unit)].unit);
}

// GoogleTest accepts only letters, digits and underscores in a case name, hence Feet10_6 for a
// girth of 10.6.
INSTANTIATE_TEST_SUITE_P(Units, WholeEstimate, ::testing::ValuesIn(EstimateRows),
                         testsupport::RowName);

// The keyboard alone: Space and Enter in the lists, Enter in the text boxes.
TEST_F(EntryTest, RunsByKeyboardAlone) {
    int space = ui::KeySpace;
    h.model.UserKeyPress(f.TreeType, space);
    EXPECT_EQ(space, ui::KeySpace); // passed on to the list unchanged
    h.Enter(f.Location);
    h.Enter(f.GridRef);
    h.Enter(f.MeasureDate);
    // The category list selects its default when it gains the focus, so the choice has to follow
    // the date step; made earlier, it would be overwritten.
    f.TreeCategory.Select(0);
    h.Enter(f.TreeCategory);
    h.model.UserKeyPress(f.UnitsOfMeasurement, int{ui::KeySpace});
    h.TypeAndEnter(f.StemGirth, "300");
    h.TypeAndEnter(f.DeclineYears, "20");

    EXPECT_EQ(Focused(), &f.MiscNotes);
    // The decline years come on top of the centimetre row's 265: 80 + 185 + 20 = 285, and 2026 -
    // 285 = 1741.
    EXPECT_EQ(LookOf(f.TotalAge), BigLabel("285", true, ActiveBack, ResultText));
    EXPECT_EQ(LookOf(f.PlantingYear), BigLabel("1741", true, ActiveBack, ResultText));
    EXPECT_EQ(h.model.BeepCount(), 0);
}

} // namespace
} // namespace uitest
