// SPDX-License-Identifier: GPL-3.0-or-later
// The girth and decline steps, the notes and the two buttons.

#include "calc/Estimate.h"
#include "tests/ui/FormState.h"

#include <string>

namespace uitest {
namespace {

struct GirthRow {
    const char* name;
    int unit;
    const char* text;
    const char* shown; // the normalised entry, or the refusal
    bool accepted;
    char separator = '.'; // the locale's decimal separator
};

using testsupport::PrintTo;

class GirthStep : public EntryTest, public ::testing::WithParamInterface<GirthRow> {};

const GirthRow GirthRows[] = {
    {"Cm20", Cm, "20", "20", true},
    {"Cm3000", Cm, "3000", "3000", true},
    {"Cm300_50", Cm, "300.50", "300.5", true},
    {"Feet0_8", Feet, "0.8", "0.8", true},
    {"Feet10", Feet, "10", "10.0", true},
    {"Feet10_06", Feet, "10.06", "10.6", true},
    {"MM200", MM, "200", "200", true},
    {"Meters0_5", Meters, "0.5", ".5", true},
    {"Cm19_99", Cm, "19.99", "Too small !", false},
    {"Cm3000_01", Cm, "3000.01", "Too large !", false},
    {"Meters30_01", Meters, "30.01", "Too large !", false},
    {"Letters", Cm, "abc", "Too small !", false},
    {"TheRefusalTextItself", Cm, "Too small !", "Too small !", false},
    {"BeyondSingle", Cm, "1e39", "Too large !", false},
    {"NegativeBeyondSingle", Cm, "-1e39", "Too small !", false},
    {"BeyondDouble", In, "1e400", "Too large !", false},
    {"InchesBeyondSingle", Feet, "10.1e39", "Too large !", false},
    {"NegativeFeetBeyondSingle", Feet, "-1e39.0", "Too small !", false},
    // Where the locale writes decimals with a comma, a typed comma is read as the point.
    {"CommaLocaleCm300c5", Cm, "300,5", "300.5", true, ','},
    {"CommaLocalePointCm300_5", Cm, "300.5", "300.5", true, ','},
    {"CommaLocaleFeet10c6", Feet, "10,6", "10.6", true, ','},
    {"CommaLocaleFeet0c8", Feet, "0,8", "0.8", true, ','},
    {"CommaLocaleMeters0c5", Meters, "0,5", ".5", true, ','},
    {"CommaLocaleCm19c99", Cm, "19,99", "Too small !", false, ','},
    {"CommaLocaleMeters30c01", Meters, "30,01", "Too large !", false, ','},
    // Elsewhere a comma ends the number: the digits after it are not read.
    {"PointLocaleCm300c5", Cm, "300,5", "300", true},
    {"PointLocaleCm19c99", Cm, "19,99", "Too small !", false},
};

TEST_P(GirthStep, BoundsTheGirthInCentimetres) {
    const GirthRow& row = GetParam();
    h.platform.locale.decimalSeparator = row.separator;
    Route route;
    route.unit = row.unit;
    RunTo(h, Stop::Girth, route);
    h.Type(f.StemGirth, row.text);
    const Snapshot before = SnapshotOf(f);
    h.Enter(f.StemGirth);

    if (row.accepted) {
        EXPECT_EQ(LookOf(f.StemGirth), OpenField(row.shown));
        EXPECT_EQ(Focused(), &f.DeclineYears);
        EXPECT_EQ(LookOf(f.DeclineYears), OpenField("Decline-years"));
        EXPECT_EQ(h.model.BeepCount(), 0);
    } else {
        // The message area is not used for the girth.
        EXPECT_EQ(Changed(before, SnapshotOf(f)), std::set<std::string>{"StemGirth"});
        EXPECT_EQ(LookOf(f.StemGirth), RefusedField(row.shown));
        EXPECT_EQ(Focused(), &f.StemGirth);
        EXPECT_EQ(h.model.BeepCount(), 1);
    }
}

INSTANTIATE_TEST_SUITE_P(Girths, GirthStep, ::testing::ValuesIn(GirthRows), testsupport::RowName);

TEST_F(EntryTest, AcceptedGirthShowsTheOuterFiguresAndClosesTheResult) {
    RunTo(h, Stop::Notes);
    h.model.UserFocus(f.StemGirth);
    for (ui::Label* label : {&f.StemDiameter, &f.OuterAge})
        EXPECT_EQ(LookOf(*label).back, InactiveBack) << label->name;
    h.TypeAndEnter(f.StemGirth, "60");

    // A stem smaller than the core gives a negative outer age, shown as it is.
    const std::pair<ui::Label*, const char*> outer[] = {{&f.StemDiameter, "19"},
                                                        {&f.StemRadius, "9.5"},
                                                        {&f.TotalBasal, "283.5285"},
                                                        {&f.BasalMinusCore, "-973.4715"},
                                                        {&f.OuterAge, "-31"}};
    for (const auto& [label, caption] : outer)
        EXPECT_EQ(LookOf(*label), (Look{caption, true, ActiveBack})) << label->name;
    EXPECT_EQ(LookOf(f.TotalAge), BigLabel("0", false, InactiveBack, NormalText));
    EXPECT_EQ(LookOf(f.PlantingYear), BigLabel("2026", false, InactiveBack, NormalText));
    // Greyed and closed from the open notes; the text and font stay.
    EXPECT_EQ(LookOf(f.MiscNotes), DefaultNotes());
    EXPECT_FALSE(f.PrintData.Enabled || f.DataBase.Enabled || f.PrintData.font.bold ||
                 f.DataBase.font.bold);
    EXPECT_EQ(Focused(), &f.DeclineYears);

    h.TypeAndEnter(f.DeclineYears, "0");
    EXPECT_EQ(LookOf(f.TotalAge), BigLabel("49", true, ActiveBack, ResultText));
}

// The caption under the age shows the range once the age is shown, and nothing while the age
// is taken back; the tree's cautions go with the estimate.
TEST_F(EntryTest, RangeBesideTheAgeComesAndGoesWithIt) {
    EXPECT_EQ(f.AgeRange.Caption, "");
    RunTo(h, Stop::Decline);
    EXPECT_EQ(f.AgeRange.Caption, "");
    const Snapshot before = SnapshotOf(f);
    h.TypeAndEnter(f.DeclineYears, "20");
    // '80/2.5' at 300 cm with 20 years of decline is 285; the good site's '100/1.8', 418.
    EXPECT_EQ(LookOf(f.TotalAge), BigLabel("285", true, ActiveBack, ResultText));
    EXPECT_EQ(f.AgeRange.Caption, "285 to 418");
    EXPECT_TRUE(Changed(before, SnapshotOf(f)).count("AgeRange"));
    EXPECT_EQ(f.AgeRange.place, (ui::Place{3240, 1860, 1335, 255}));
    EXPECT_EQ(f.AgeRange.accessibleDescription, "Age range");
    EXPECT_EQ(h.form.Entry().Cautions, "");

    // A girth within the core: the age stands, with its caution.
    h.model.UserFocus(f.StemGirth);
    h.TypeAndEnter(f.StemGirth, "60");
    EXPECT_EQ(f.AgeRange.Caption, "");
    h.TypeAndEnter(f.DeclineYears, "0");
    EXPECT_EQ(LookOf(f.TotalAge), BigLabel("49", true, ActiveBack, ResultText));
    EXPECT_EQ(f.AgeRange.Caption, "49 to 64");
    EXPECT_EQ(h.form.Entry().Cautions, calc::WithinTheCoreCaution);

    // Accepting the date again takes the age back, and its range with it.
    h.model.UserFocus(f.MeasureDate);
    h.Enter(f.MeasureDate);
    EXPECT_EQ(f.AgeRange.Caption, "");
}

// One side only: the plane's good site has figures only on its better side.
TEST_F(EntryTest, RangeOfOneSide) {
    Route route;
    route.tree = 2;     // Plane: '100/6', '60/6', '0/0'
    route.category = 1; // Good site
    RunTo(h, Stop::Notes, route);
    const std::string age = f.TotalAge.Caption;
    const std::string range = f.AgeRange.Caption;
    ASSERT_NE(range.find(" to "), std::string::npos) << range;
    // The range holds the age at one of its ends.
    EXPECT_TRUE(range.rfind(age + " to ", 0) == 0 || range.ends_with(" to " + age)) << range;
}

struct DeclineRow {
    const char* name;
    const char* text;
    const char* shown; // the whole number accepted, or the refusal
    const char* age;   // empty for a refusal
    const char* limit;
    char separator = '.'; // the locale's decimal separator
};

class DeclineStep : public EntryTest, public ::testing::WithParamInterface<DeclineRow> {};

// Outer age 185 and core age 80 from the worked example.
const DeclineRow DeclineRows[] = {
    {"Empty", "", "0", "265", ""},
    {"Twenty", "20", "20", "285", ""},
    {"HalfDownToEven", "12.5", "12", "277", ""},
    {"HalfUpToEven", "13.5", "14", "279", ""},
    {"FiveHundred", "500", "500", "765", ""},
    {"MinusOne", "-1", "Too small !", "", "Must be >=  0"},
    {"FiveHundredAndOne", "501", "Too large !", "", "Must be =<  500"},
    {"Beyond16Bits", "40000", "Too large !", "", "Must be =<  500"},
    {"NegativeBeyond16Bits", "-40000", "Too small !", "", "Must be >=  0"},
    {"BeyondDouble", "1e400", "Too large !", "", "Must be =<  500"},
    {"TheRefusalTextItself", "Too small !", "0", "265", ""},
    {"CommaLocaleHalfDownToEven", "12,5", "12", "277", "", ','},
    {"CommaLocaleHalfUpToEven", "13,5", "14", "279", "", ','},
    {"CommaLocalePoint13_5", "13.5", "14", "279", "", ','},
    {"CommaLocaleMinusHalf", "-0,6", "Too small !", "", "Must be >=  0", ','},
    {"PointLocaleComma13c5", "13,5", "13", "278", ""},
};

TEST_P(DeclineStep, BoundsTheDeclineYears) {
    const DeclineRow& row = GetParam();
    h.platform.locale.decimalSeparator = row.separator;
    RunTo(h, Stop::Decline);
    h.Type(f.DeclineYears, row.text);
    const Snapshot before = SnapshotOf(f);
    h.Enter(f.DeclineYears);

    if (*row.age) {
        EXPECT_EQ(LookOf(f.DeclineYears), OpenField(row.shown));
        EXPECT_EQ(LookOf(f.TotalAge), BigLabel(row.age, true, ActiveBack, ResultText));
        EXPECT_EQ(LookOf(f.PlantingYear), BigLabel(std::to_string(2026 - std::stoi(row.age)), true,
                                                   ActiveBack, ResultText));
        EXPECT_EQ(Focused(), &f.MiscNotes);
        EXPECT_EQ(h.model.BeepCount(), 0);
    } else {
        EXPECT_EQ(Changed(before, SnapshotOf(f)),
                  (std::set<std::string>{"DeclineYears", "MiscNotes"}));
        EXPECT_EQ(LookOf(f.DeclineYears), RefusedField(row.shown));
        EXPECT_EQ(LookOf(f.MiscNotes), ErrorMessage(row.limit, InactiveBack));
        EXPECT_EQ(Focused(), &f.DeclineYears);
        EXPECT_EQ(h.model.BeepCount(), 3);
    }
}

INSTANTIATE_TEST_SUITE_P(Texts, DeclineStep, ::testing::ValuesIn(DeclineRows),
                         testsupport::RowName);

// Plane's cells: '32000/0.00051562' has a core age of 32000, a core area of 9 and an annual
// increment of 0.45; '30000/0.001' a core area of 28 and an increment of -0.27, as its rounded
// core area is smaller than the area inside its last ring; '1/1' an increment of 0, as its
// rounded core area is 0.
std::string ExtremeCells() {
    return SampleWith("Platanus x hispanica,100/6,60/6,0/0,",
                      "Platanus x hispanica,32000/0.00051562,30000/0.001,1/1,");
}

struct OuterFiguresRow {
    const char* name;
    int category;
    const char* refusal;
};

class OuterFiguresRefused : public ::testing::TestWithParam<OuterFiguresRow> {};

const OuterFiguresRow OuterFiguresRows[] = {
    {"OuterAgeBeyond16Bits", 0, "Too large !"},
    {"NegativeOuterAgeBeyond16Bits", 1, "Too small !"},
    {"ZeroIncrement", 2, "Too large !"},
};

// A girth within its bounds whose outer figures cannot be computed is refused in the field.
TEST_P(OuterFiguresRefused, IsRefusedInTheGirthField) {
    const OuterFiguresRow& row = GetParam();
    testsupport::ModelHarness h(ExtremeCells());
    ASSERT_TRUE(h.Start());
    Route route;
    route.tree = 2;
    route.category = row.category;
    RunTo(h, Stop::Girth, route);
    h.Type(h.f.StemGirth, "3000");
    const Snapshot before = SnapshotOf(h.f);
    h.Enter(h.f.StemGirth);

    EXPECT_EQ(Changed(before, SnapshotOf(h.f)), std::set<std::string>{"StemGirth"});
    EXPECT_EQ(LookOf(h.f.StemGirth), RefusedField(row.refusal));
    EXPECT_EQ(h.model.Focused(), &h.f.StemGirth);
    EXPECT_EQ(h.model.BeepCount(), 1);
}

INSTANTIATE_TEST_SUITE_P(Cells, OuterFiguresRefused, ::testing::ValuesIn(OuterFiguresRows),
                         testsupport::RowName);

// With the core age of 32000, a 50 cm stem gives an outer age of 427, so the largest decline
// takes the age past 16 bits.
TEST(DeclineBeyond16Bits, TotalAgeIsRefusedAsTooLarge) {
    testsupport::ModelHarness h(ExtremeCells());
    ASSERT_TRUE(h.Start());
    Route route;
    route.tree = 2;
    route.girth = "50";
    RunTo(h, Stop::Decline, route);
    ASSERT_EQ(h.f.OuterAge.Caption, "427");
    ASSERT_EQ(h.f.AnnualGrowth.Caption, "0.45");

    h.TypeAndEnter(h.f.DeclineYears, "500");
    EXPECT_EQ(LookOf(h.f.DeclineYears), RefusedField("Too large !"));
    EXPECT_EQ(LookOf(h.f.MiscNotes), ErrorMessage("Must be =<  500", InactiveBack));
    EXPECT_EQ(LookOf(h.f.TotalAge), BigLabel("0", false, InactiveBack, NormalText));
    EXPECT_EQ(h.model.BeepCount(), 3);

    h.TypeAndEnter(h.f.DeclineYears, "0");
    EXPECT_EQ(LookOf(h.f.TotalAge), BigLabel("32427", true, ActiveBack, ResultText));
    EXPECT_EQ(h.f.PlantingYear.Caption, "-30401");
}

TEST_F(EntryTest, ButtonsOnlyShowTheirHelpTopics) {
    RunTo(h, Stop::Notes);
    const Snapshot before = SnapshotOf(f);
    h.model.UserClick(f.PrintData);
    EXPECT_EQ(h.form.HelpTopic(), 14);
    h.model.UserClick(f.DataBase);
    EXPECT_EQ(h.form.HelpTopic(), 15);
    EXPECT_EQ(Changed(before, SnapshotOf(f)), std::set<std::string>{});
    EXPECT_EQ(Focused(), &f.MiscNotes);
}

} // namespace
} // namespace uitest
