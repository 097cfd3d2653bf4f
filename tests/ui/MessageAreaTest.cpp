// SPDX-License-Identifier: GPL-3.0-or-later
// The notes box as the message area: set, reset, and left readable on grey.

#include "tests/ui/FormState.h"

#include <functional>
#include <string>

namespace uitest {
namespace {

using testsupport::ModelHarness;

// Checks the notes box in its second role, as the place where refused dates and decline years are
// explained. A refusal writes its message over the box, and a later refusal replaces it. What
// happens next depends on the step accepted afterwards: some put the default notes back, while the
// unit and girth steps only close the box with the message still in it. AfterMessage runs that
// choice through a table of actions.
TEST_F(EntryTest, TwoRefusalsInARowShowOnlyTheSecondMessage) {
    RunTo(h, Stop::MeasureDate);
    h.TypeAndEnter(f.MeasureDate, "24092004");
    h.TypeAndEnter(f.MeasureDate, "24/09/04x");
    EXPECT_EQ(LookOf(f.MiscNotes), ErrorMessage("Incorrect YEAR format", InactiveBack));
    EXPECT_EQ(h.model.BeepCount(), 2);
}

TEST_F(EntryTest, TwoDeclineRefusalsInARowShowOneSuffix) {
    RunTo(h, Stop::Decline);
    h.TypeAndEnter(f.DeclineYears, "-1");
    // One past the upper limit of 500, as -1 above is one below the lower limit of 0.
    h.TypeAndEnter(f.DeclineYears, "501");
    EXPECT_EQ(LookOf(f.MiscNotes), ErrorMessage("Must be =<  500", InactiveBack));
    EXPECT_EQ(LookOf(f.DeclineYears), RefusedField("Too large !"));
    // Three beeps for each of the two refusals.
    EXPECT_EQ(h.model.BeepCount(), 6);
}

// The open message can be clicked into, which counts as reaching the notes.
TEST_F(EntryTest, ClickIntoTheMessageOpensTheNotes) {
    RunTo(h, Stop::Decline);
    h.TypeAndEnter(f.DeclineYears, "-1");
    h.model.UserFocus(f.MiscNotes);

    EXPECT_EQ(Focused(), &f.MiscNotes);
    EXPECT_EQ(LookOf(f.MiscNotes), ErrorMessage("Must be >=  0", ActiveBack));
    EXPECT_EQ(h.form.HelpTopic(), 9);
    // Both buttons come on although no decline was accepted, so an enabled button does not prove a
    // finished estimate.
    for (ui::CommandButton* b : {&f.PrintData, &f.DataBase}) {
        EXPECT_TRUE(b->Enabled) << b->name;
        EXPECT_TRUE(b->font.bold) << b->name;
    }
}

struct AfterMessageRow {
    const char* name;
    // Accepts one field on the harness; run while the date's refusal is showing.
    std::function<void(ModelHarness&)> accept;
    Look notes;
};

using testsupport::PrintTo;

class AfterMessage : public EntryTest, public ::testing::WithParamInterface<AfterMessageRow> {};

// The message as the unit and girth steps leave it: same text and error colour, but disabled and
// grey.
const Look ClosedMessage = {
    "Incorrect date format\r\nPlease re-enter", false, InactiveBack, ErrorText, 10, true};

// Accepts a field with what it already holds. The date row types "Today" instead, because the
// refused text is still in that field and would be refused again.
void FocusAndEnter(ModelHarness& h, ui::Control& c) {
    h.model.UserFocus(c);
    h.Enter(c);
}

const AfterMessageRow AfterMessageRows[] = {
    {"TreeType", [](ModelHarness& h) { FocusAndEnter(h, h.f.TreeType); }, DefaultNotes()},
    {"Location", [](ModelHarness& h) { FocusAndEnter(h, h.f.Location); }, DefaultNotes()},
    {"GridRef", [](ModelHarness& h) { FocusAndEnter(h, h.f.GridRef); }, DefaultNotes()},
    {"Date", [](ModelHarness& h) { h.TypeAndEnter(h.f.MeasureDate, "Today"); }, DefaultNotes()},
    {"Category", [](ModelHarness& h) { FocusAndEnter(h, h.f.TreeCategory); }, DefaultNotes()},
    {"Unit", [](ModelHarness& h) { FocusAndEnter(h, h.f.UnitsOfMeasurement); }, ClosedMessage},
    {"Girth", [](ModelHarness& h) { FocusAndEnter(h, h.f.StemGirth); }, ClosedMessage},
    // The reset, then the notes open.
    {"Decline",
     [](ModelHarness& h) { FocusAndEnter(h, h.f.DeclineYears); },
     {"Notes about this tree", true, ActiveBack, NormalText, 8}},
};

// A refused date after a finished estimate, then one earlier or later field accepted again.
TEST_P(AfterMessage, OnlyTheResettingStepsBringBackTheNotes) {
    const AfterMessageRow& row = GetParam();
    RunTo(h, Stop::Notes);
    h.model.UserFocus(f.MeasureDate);
    h.TypeAndEnter(f.MeasureDate, "24092004");
    // On the active colour, unlike a refusal on the first way through, because the finished
    // estimate had already opened the notes.
    ASSERT_EQ(LookOf(f.MiscNotes), ErrorMessage("Incorrect date format", ActiveBack));

    row.accept(h);
    EXPECT_EQ(LookOf(f.MiscNotes), row.notes);
    // The refused date's beep; accepting the row's field adds none.
    EXPECT_EQ(h.model.BeepCount(), 1);
}

INSTANTIATE_TEST_SUITE_P(Steps, AfterMessage, ::testing::ValuesIn(AfterMessageRows),
                         testsupport::RowName);

} // namespace
} // namespace uitest
