// SPDX-License-Identifier: GPL-3.0-or-later
// The location, grid reference and date steps.

#include "tests/ui/FormState.h"

#include <string>
#include <utility>

namespace uitest {
namespace {

// Takes the location, grid reference and date steps through accepted and refused texts. A test
// runs to the step, types, and presses Enter; a snapshot taken between typing and Enter limits the
// comparison to what the step itself changed. The three steps refuse differently: a long location
// is overwritten in its own field, a grid reference is taken as it is, and a date is either
// explained in the notes box or replaced by a prompt. The last two tests swap the species data
// before the route starts, to show that the date delimiters come from there.
std::string Repeat(const std::string& piece, int times) {
    std::string text;
    for (int i = 0; i < times; ++i)
        text += piece;
    return text;
}

struct LocationRow {
    const char* name;
    // A std::string, since most rows build their text with Repeat.
    std::string text;
    bool accepted;
};

using testsupport::PrintTo;

class LocationLength : public EntryTest, public ::testing::WithParamInterface<LocationRow> {};

// The limit is 30 characters: thirty accented letters take 60 bytes and pass, thirty-one are
// refused. The refusal's own text is accepted when entered, unlike the date's prompt, which is
// refused again.
const LocationRow LocationRows[] = {
    {"Empty", "", true},
    {"ThirtyLetters", Repeat("a", 30), true},
    {"ThirtyOneLetters", Repeat("a", 31), false},
    // Characters are counted, not the two bytes of each.
    {"ThirtyAccentedLetters", Repeat("\xC3\xA9", 30), true},
    {"ThirtyOneAccentedLetters", Repeat("\xC3\xA9", 31), false},
    {"TheRefusalTextItself", "Too long !", true},
};

TEST_P(LocationLength, IsAtMostThirtyCharacters) {
    const LocationRow& row = GetParam();
    RunTo(h, Stop::Location);
    h.Type(f.Location, row.text);
    const Snapshot before = SnapshotOf(f);
    h.Enter(f.Location);

    if (row.accepted) {
        EXPECT_EQ(Focused(), &f.GridRef);
        EXPECT_EQ(LookOf(f.GridRef), OpenField("OS grid reference"));
        // An accepted field keeps its open look after the focus has moved on.
        EXPECT_EQ(LookOf(f.Location), OpenField(row.text));
        EXPECT_EQ(h.model.BeepCount(), 0);
    } else {
        EXPECT_EQ(Focused(), &f.Location);
        // The refused text is lost, as the message takes its place in the field; the notes box
        // stays as it was.
        EXPECT_EQ(Changed(before, SnapshotOf(f)), std::set<std::string>{"Location"});
        EXPECT_EQ(LookOf(f.Location), RefusedField("Too long !"));
        EXPECT_EQ(h.model.BeepCount(), 1);
    }
}

INSTANTIATE_TEST_SUITE_P(Texts, LocationLength, ::testing::ValuesIn(LocationRows),
                         testsupport::RowName);

TEST_F(EntryTest, LocationStaysPinkAfterARefusalUntilItGainsTheFocusAgain) {
    RunTo(h, Stop::Location);
    h.TypeAndEnter(f.Location, Repeat("a", 31));
    h.TypeAndEnter(f.Location, "Sherwood");
    EXPECT_EQ(Focused(), &f.GridRef);
    // The new text is accepted and the focus moves on, yet the refusal colours stay: accepting
    // does not clear them.
    EXPECT_EQ(LookOf(f.Location), RefusedField("Sherwood"));

    h.Enter(f.GridRef);
    h.Enter(f.MeasureDate);
    EXPECT_EQ(LookOf(f.Location).back, ErrorBack);
    // Gaining the focus is what restores the colours; the two steps accepted above did not.
    h.model.UserFocus(f.Location);
    EXPECT_EQ(LookOf(f.Location), OpenField("Sherwood"));
}

TEST_F(EntryTest, GridReferenceTakesAnyTextAndAClickShowsItsTopic) {
    RunTo(h, Stop::GridRef);
    h.model.UserClick(f.GridRef);
    EXPECT_EQ(h.form.HelpTopic(), 3);
    // Even an empty reference is accepted and opens the date.
    h.TypeAndEnter(f.GridRef, "");
    EXPECT_EQ(Focused(), &f.MeasureDate);
    EXPECT_EQ(LookOf(f.MeasureDate), OpenField("Today"));
    EXPECT_EQ(LookOf(f.GridRef), OpenField(""));
    EXPECT_EQ(h.form.HelpTopic(), 4);
    EXPECT_EQ(h.model.BeepCount(), 0);
}

// Accepted moves on to the category list. Message explains the refusal in the notes and leaves the
// field alone. Placeholder overwrites the field with a prompt in the refusal colours and leaves
// the notes alone.
enum class DateOutcome { Accepted, Message, Placeholder };

struct DateRow {
    const char* name;
    const char* text;
    DateOutcome outcome;
    const char* expected; // the field's text once accepted, or the message
};

// The rows show that the future test goes by the year: with the clock at 20/12/2026, 31/12/2026
// passes and 01/01/2027 is refused. An accepted date keeps its spelling, except that an empty
// field and "Today" become the clock's date.
class DateStep : public EntryTest, public ::testing::WithParamInterface<DateRow> {};

// The clock reads 20/12/2026; the delimiters are '/-.'.
const DateRow DateRows[] = {
    {"Empty", "", DateOutcome::Accepted, "20/12/2026"},
    {"Today", "Today", DateOutcome::Accepted, "20/12/2026"},
    {"DayMonthYear", "24/09/2004", DateOutcome::Accepted, "24/09/2004"},
    {"TwoDigitYearWithPoints", "24.09.04", DateOutcome::Accepted, "24.09.04"},
    {"IsoForm", "2004-09-24", DateOutcome::Accepted, "2004-09-24"},
    {"LaterDayOfThisYear", "31/12/2026", DateOutcome::Accepted, "31/12/2026"},
    {"LowerCaseToday", "today", DateOutcome::Message, "Incorrect date format"},
    {"NoDelimiter", "24092004", DateOutcome::Message, "Incorrect date format"},
    {"OtherDelimiter", "24 09 2004", DateOutcome::Message, "Incorrect date format"},
    {"LetterAfterTheYear", "24/09/04x", DateOutcome::Message, "Incorrect YEAR format"},
    {"NextYear", "01/01/2027", DateOutcome::Message,
     "You cannot have a measure date in the future!"},
    {"NoSuchMonth", "99/99/1999", DateOutcome::Message, "Incorrect date format"},
    {"NoSuchDay", "31/02/2004", DateOutcome::Message, "Incorrect date format"},
    {"TwoFields", "09/2004", DateOutcome::Message, "Incorrect date format"},
    {"MixedDelimiters", "24/09-2004", DateOutcome::Accepted, "24/09-2004"},
    {"LetterForADelimiter", "24/09x2004", DateOutcome::Message, "Incorrect date format"},
    {"DesignText", "Measurement-Date", DateOutcome::Placeholder, "Please enter a date"},
    {"PlaceholderRefusal", "Please enter a date", DateOutcome::Placeholder, "Please enter a date"},
};

TEST_P(DateStep, TestsTheDate) {
    const DateRow& row = GetParam();
    RunTo(h, Stop::MeasureDate);
    h.Type(f.MeasureDate, row.text);
    // Taken after typing, so the typed text itself does not count as a change.
    const Snapshot before = SnapshotOf(f);
    h.Enter(f.MeasureDate);

    switch (row.outcome) {
    case DateOutcome::Accepted:
        EXPECT_EQ(LookOf(f.MeasureDate), OpenField(row.expected));
        EXPECT_EQ(Focused(), &f.TreeCategory);
        EXPECT_EQ(LookOf(f.TreeCategory), OpenField(""));
        EXPECT_EQ(f.TreeCategory.ListIndex, 1); // DefaultCategory, 1-based
        EXPECT_EQ(h.model.BeepCount(), 0);
        break;
    case DateOutcome::Message:
        // The field keeps its text and colour; only the message area changes.
        EXPECT_EQ(Changed(before, SnapshotOf(f)), std::set<std::string>{"MiscNotes"});
        EXPECT_EQ(LookOf(f.MiscNotes), ErrorMessage(row.expected, InactiveBack));
        EXPECT_EQ(Focused(), &f.MeasureDate);
        EXPECT_EQ(h.model.BeepCount(), 1);
        break;
    case DateOutcome::Placeholder:
        // This holds even when the prompt itself was entered: the text is then the same, and the
        // colours make the change.
        EXPECT_EQ(Changed(before, SnapshotOf(f)), std::set<std::string>{"MeasureDate"});
        EXPECT_EQ(LookOf(f.MeasureDate), RefusedField(row.expected));
        EXPECT_EQ(Focused(), &f.MeasureDate);
        EXPECT_EQ(h.model.BeepCount(), 1);
        break;
    }
}

INSTANTIATE_TEST_SUITE_P(Texts, DateStep, ::testing::ValuesIn(DateRows), testsupport::RowName);

TEST_F(EntryTest, DateWithoutDelimitersInTheDataIsNeverAccepted) {
    // A copy, so one member can be altered and the whole handed back before the route reaches the
    // date.
    data::SpeciesData species = h.form.Species();
    species.DateDelimiters.clear();
    h.form.UseSpeciesData(std::move(species));
    RunTo(h, Stop::MeasureDate);
    h.TypeAndEnter(f.MeasureDate, "24/09/2004");
    EXPECT_EQ(LookOf(f.MiscNotes), ErrorMessage("Incorrect date format", InactiveBack));
    // "Today" needs no delimiter test.
    h.TypeAndEnter(f.MeasureDate, "Today");
    EXPECT_EQ(Focused(), &f.TreeCategory);
}

TEST_F(EntryTest, OnlyTheDataFilesDelimitersPartTheDate) {
    data::SpeciesData species = h.form.Species();
    species.DateDelimiters = "/";
    h.form.UseSpeciesData(std::move(species));
    RunTo(h, Stop::MeasureDate);
    // Both marks part a date under the sample's delimiters; here the point is no longer one of
    // them.
    h.TypeAndEnter(f.MeasureDate, "24/09.2004");
    EXPECT_EQ(LookOf(f.MiscNotes), ErrorMessage("Incorrect date format", InactiveBack));
    EXPECT_EQ(Focused(), &f.MeasureDate);
    // The same date with the one remaining delimiter is accepted, so the refusal came from the
    // point.
    h.TypeAndEnter(f.MeasureDate, "24/09/2004");
    EXPECT_EQ(Focused(), &f.TreeCategory);
}

} // namespace
} // namespace uitest
