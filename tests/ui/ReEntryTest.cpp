// SPDX-License-Identifier: GPL-3.0-or-later
// Accepting an earlier field again after a finished estimate undoes the later steps, each step
// in its own way.

#include "tests/ui/FormState.h"

#include <algorithm>
#include <string>
#include <vector>

namespace uitest {
namespace {

// Accepts one field a second time after a finished estimate and checks how far the form falls
// back. Each row names the field, the field that must gain the focus, the look of the two result
// labels and the input fields that must be closed. The test runs to the notes, focuses the row's
// field and presses Enter on the value it already holds. The rows follow the order of entry, so
// the list of closed fields shrinks from row to row until the decline step, which closes none and
// shows the result again.
struct ReEntryRow {
    const char* name;
    // A function, because the window belongs to the fixture and does not exist yet when the table
    // is built; a lambda without captures converts to this pointer.
    ui::Control& (*field)(ui::Form1Window&);
    ui::Control& (*next)(ui::Form1Window&);
    Look totalAge;
    Look plantingYear;
    // Names as in InputFields. A misspelt one would match nothing, and the field it meant would
    // then be expected open.
    std::vector<std::string> closed;
};

using testsupport::PrintTo;

class ReEntry : public EntryTest, public ::testing::WithParamInterface<ReEntryRow> {};

// Used as keys into the snapshot, where at() throws for a name it does not hold. A field missing
// from this list would not be checked at all.
const std::vector<std::string> InputFields = {"TreeType",    "Location",     "GridRef",
                                              "MeasureDate", "TreeCategory", "UnitsOfMeasurement",
                                              "StemGirth",   "DeclineYears", "MiscNotes"};

// The finished estimate shows 265 years, planted in 1761.
const ReEntryRow ReEntryRows[] = {
    {"TreeType",
     [](ui::Form1Window& f) -> ui::Control& { return f.TreeType; },
     [](ui::Form1Window& f) -> ui::Control& { return f.Location; },
     BigLabel("0", true, ActiveBack, NormalText),
     BigLabel("2026", true, ActiveBack, NormalText),
     {"GridRef", "MeasureDate", "TreeCategory", "UnitsOfMeasurement", "StemGirth", "DeclineYears",
      "MiscNotes"}},
    {"Location",
     [](ui::Form1Window& f) -> ui::Control& { return f.Location; },
     [](ui::Form1Window& f) -> ui::Control& { return f.GridRef; },
     BigLabel("0", true, ActiveBack, NormalText),
     BigLabel("2026", true, ActiveBack, NormalText),
     {"MeasureDate", "TreeCategory", "UnitsOfMeasurement", "StemGirth", "DeclineYears",
      "MiscNotes"}},
    {"GridRef",
     [](ui::Form1Window& f) -> ui::Control& { return f.GridRef; },
     [](ui::Form1Window& f) -> ui::Control& { return f.MeasureDate; },
     BigLabel("0", true, ActiveBack, NormalText),
     BigLabel("2026", true, ActiveBack, NormalText),
     {"TreeCategory", "UnitsOfMeasurement", "StemGirth", "DeclineYears", "MiscNotes"}},
    // The date keeps the planting year's number and only turns it black.
    {"MeasureDate",
     [](ui::Form1Window& f) -> ui::Control& { return f.MeasureDate; },
     [](ui::Form1Window& f) -> ui::Control& { return f.TreeCategory; },
     BigLabel("0", true, ActiveBack, NormalText),
     BigLabel("1761", true, ActiveBack, NormalText),
     {"UnitsOfMeasurement", "StemGirth", "DeclineYears", "MiscNotes"}},
    {"TreeCategory",
     [](ui::Form1Window& f) -> ui::Control& { return f.TreeCategory; },
     [](ui::Form1Window& f) -> ui::Control& { return f.UnitsOfMeasurement; },
     BigLabel("0", false, InactiveBack, NormalText),
     BigLabel("2026", false, InactiveBack, NormalText),
     {"StemGirth", "DeclineYears", "MiscNotes"}},
    // The unit greys both labels but leaves them on.
    {"Unit",
     [](ui::Form1Window& f) -> ui::Control& { return f.UnitsOfMeasurement; },
     [](ui::Form1Window& f) -> ui::Control& { return f.StemGirth; },
     BigLabel("0", true, InactiveBack, NormalText),
     BigLabel("2026", true, InactiveBack, NormalText),
     {"DeclineYears", "MiscNotes"}},
    {"Girth",
     [](ui::Form1Window& f) -> ui::Control& { return f.StemGirth; },
     [](ui::Form1Window& f) -> ui::Control& { return f.DeclineYears; },
     BigLabel("0", false, InactiveBack, NormalText),
     BigLabel("2026", false, InactiveBack, NormalText),
     {"MiscNotes"}},
    {"Decline",
     [](ui::Form1Window& f) -> ui::Control& { return f.DeclineYears; },
     [](ui::Form1Window& f) -> ui::Control& { return f.MiscNotes; },
     BigLabel("265", true, ActiveBack, ResultText),
     BigLabel("1761", true, ActiveBack, ResultText),
     {}},
};

TEST_P(ReEntry, ClosesTheLaterFieldsAndResetsTheResult) {
    const ReEntryRow& row = GetParam();
    // With the default route the estimate is complete here: 265 years back from the clock's 2026
    // gives 1761.
    RunTo(h, Stop::Notes);
    ui::Control& field = row.field(f);
    h.model.UserFocus(field);
    // Nothing is typed, so what changes comes from accepting the field and not from a new value.
    // That is also why the decline row ends with the same 265 and 1761.
    h.Enter(field);

    EXPECT_EQ(Focused(), &row.next(f));
    EXPECT_EQ(LookOf(f.TotalAge), row.totalAge);
    EXPECT_EQ(LookOf(f.PlantingYear), row.plantingYear);
    const Snapshot now = SnapshotOf(f);
    for (const std::string& name : InputFields) {
        const bool closed =
            std::find(row.closed.begin(), row.closed.end(), name) != row.closed.end();
        // Checked both ways: a listed field must be off, and one not listed must still be on.
        EXPECT_EQ(now.at(name).look.enabled, !closed) << name;
        // The colour is compared for closed fields alone; an open field's colour is left unchecked
        // here.
        if (closed) {
            EXPECT_EQ(now.at(name).look.back, InactiveBack) << name;
        }
    }
    // Only the decline row closes nothing. It ends in the notes, and the result buttons must be on
    // and bold exactly then.
    const bool notesOpen = row.closed.empty();
    for (ui::CommandButton* b : {&f.PrintData, &f.DataBase}) {
        EXPECT_EQ(b->Enabled, notesOpen) << b->name;
        EXPECT_EQ(b->font.bold, notesOpen) << b->name;
    }
    // Accepting a field again is no refusal, so nothing beeps on the way back.
    EXPECT_EQ(h.model.BeepCount(), 0);
}

INSTANTIATE_TEST_SUITE_P(Fields, ReEntry, ::testing::ValuesIn(ReEntryRows), testsupport::RowName);

} // namespace
} // namespace uitest
