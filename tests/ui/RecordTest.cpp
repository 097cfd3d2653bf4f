// SPDX-License-Identifier: GPL-3.0-or-later
// "Print results" and "DataBase" on the window model, with a fake printer, file dialog and
// survey database: the record of a finished estimate, nothing before the estimate is finished,
// and what the window says about each record.

#include "ui/Record.h"
#include "tests/support/TestRows.h"
#include "tests/ui/FormState.h"
#include "ui/FixedValues.h"

#include <deque>
#include <functional>

namespace uitest {
namespace {

using testsupport::PrintTo;
using testsupport::RowName;

// Clicks the two result buttons with fakes in place of the printer, the file dialog and the survey
// database. SetUp hands the fakes to the form, and Finish enters a complete estimate. The test
// then sets the fakes' answers, clicks, and reads what they were given and which message boxes
// appeared. A print is silent unless it fails, while a survey record is confirmed or refused in a
// box. The form keeps the chosen survey file between clicks, so the order of clicks within a test
// matters.
class FakePrinter : public ui::RecordPrinter {
public:
    std::vector<ui::Record> printed;
    // Success unless a test sets another answer before the click.
    ui::PrintResult answer{ui::PrintOutcome::Printed, {}};
    ui::PrintResult Print(const ui::Record& record) override {
        printed.push_back(record);
        return answer;
    }
};

// Answers the dialog with the next of `answers`; none left is a cancelled dialog.
class FakeChooser : public ui::SurveyFileChooser {
public:
    // An empty optional in the queue would act as a cancelled dialog too.
    std::deque<std::optional<std::string>> answers;
    std::vector<std::string> asked; // the file each dialog started on
    std::optional<std::string> ChooseSurveyFile(const std::string& current) override {
        // Noted before the answer is looked up, so a cancelled dialog counts as asked.
        asked.push_back(current);
        if (answers.empty())
            return std::nullopt;
        // Copied out first, because pop_front destroys the element that front refers to.
        std::optional<std::string> answer = answers.front();
        answers.pop_front();
        return answer;
    }
};

class FakeSurvey : public ui::SurveyStore {
public:
    std::vector<std::pair<std::string, ui::Record>> added;
    std::string refusal; // non-empty: every append is refused so
    // A refused append leaves nothing in added. An accepted one returns the number of records so
    // far as the tree count, taken over all paths together and not per file.
    ui::SurveyResult Append(const std::string& path, const ui::Record& record) override {
        if (!refusal.empty())
            return {false, refusal, 0};
        added.emplace_back(path, record);
        return {true, {}, static_cast<std::int64_t>(added.size())};
    }
};

class RecordTest : public EntryTest {
protected:
    // The base class is set up first; the services are in place before a test can click a button.
    void SetUp() override {
        EntryTest::SetUp();
        // The form gets pointers to the fixture's members, so a test can still change their
        // answers later and read what reached them.
        h.form.SetRecordServices({&printer, &chooser, &survey});
    }

    // A finished estimate with every field typed.
    void Finish(const std::string& grid = "SU 970 730") {
        RunTo(h, Stop::Location);
        h.TypeAndEnter(f.Location, "Windsor Great Park");
        h.TypeAndEnter(f.GridRef, grid);
        // Supplies the default category, unit and girth; only the date is replaced.
        Route route;
        route.date = "24/09/2004";
        h.TypeAndEnter(f.MeasureDate, route.date);
        h.Choose(f.TreeCategory, route.category);
        h.Choose(f.UnitsOfMeasurement, route.unit);
        h.TypeAndEnter(f.StemGirth, route.girth);
        h.TypeAndEnter(f.DeclineYears, "20");
        // ASSERT macros return from the function they stand in, which is why this helper has to
        // return void.
        ASSERT_EQ(Focused(), &f.MiscNotes);
        // Written after the decline step, because accepting that step puts the default notes back.
        f.MiscNotes.Text = "Hollow at the base";
    }

    // The message boxes shown so far, oldest first; a reference, so it follows later clicks.
    const std::vector<testsupport::ShownBox>& Boxes() { return h.platform.messageBoxes.shown; }

    FakePrinter printer;
    FakeChooser chooser;
    FakeSurvey survey;
};

TEST_F(RecordTest, PrintResultsShowsItsTopicAndPrintsTheWholeRecord) {
    Finish();
    h.model.UserClick(f.PrintData);
    EXPECT_EQ(h.form.HelpTopic(), ui::PrintDataTopic);
    // Must hold before element 0 is read below.
    ASSERT_EQ(printer.printed.size(), 1u);
    const ui::Record& r = printer.printed[0];
    EXPECT_EQ(r.treeType, "Oak");
    EXPECT_EQ(r.species, "Quercus robur");
    EXPECT_EQ(r.location, "Windsor Great Park");
    EXPECT_EQ(r.gridReference, "SU 970 730");
    // Square SU starts at 400000 east and 100000 north. 970 and 730 name a 100 m square at 497000,
    // 173000, and the point is its middle, 50 m further each way.
    EXPECT_EQ(r.point, (calc::GridPoint{497050, 173050, 100}));
    EXPECT_EQ(r.measureDate, "24/09/2004");
    // The typed date, day first, turned into year, month, day.
    EXPECT_EQ(r.isoDate, "2004-09-24");
    EXPECT_EQ(r.category, "Champion");
    EXPECT_EQ(r.unit, "Cm");
    EXPECT_EQ(r.girth, "300");
    EXPECT_EQ(r.declineYears, 20);
    // Core 80, outer stem 185 and decline 20 add up to 285; 2026, the clock's year, less 285 gives
    // 1741.
    EXPECT_EQ(r.age, 285);
    EXPECT_EQ(r.planted, 1741);
    EXPECT_EQ(r.notes, "Hollow at the base");
    EXPECT_NE(r.picture, nullptr);
    EXPECT_EQ(r.version, ui::ProgramVersion);

    // Every figure of the window, in its order, with the window's text and a unit.
    const std::vector<ui::RecordFigure> figures = {
        {"Core age", f.CoreAge.Caption, "years"},
        {"Core ring width", f.CoreRingWidth.Caption, "cm"},
        {"Core area", f.CoreArea.Caption, "sq cm"},
        {"Annual increment (CAI)", f.AnnualGrowth.Caption, "sq cm"},
        {"Stem diameter", "95", "cm"},
        {"Stem radius", "47.5", "cm"},
        {"Total basal area", "7088.213", "sq cm"},
        {"Basal area less core", "5831.213", "sq cm"},
        {"Outer stem age", "185", "years"},
        {"Tree's age", "285", "years"},
        {"Planted in", "1741", ""}};
    // Traced: a girth of 300 over pi is 95.49, shown as 95, with half of it, 47.5, as the radius.
    // The basal area of 7088.213 less the core's 1257 leaves 5831.213, and at 31.58 a year that is
    // 184.6, shown as 185.
    EXPECT_EQ(r.figures, figures);
    // The core figures above are compared with the labels they come from; this pins one of them to
    // a known value.
    EXPECT_EQ(f.CoreAge.Caption, "80");
    EXPECT_TRUE(Boxes().empty());
}

// Ways to reach the result buttons, or to click them, without a finished estimate on screen.
struct UnfinishedRow {
    const char* name;
    std::function<void(testsupport::ModelHarness&)> reach;
};

// Starts from RecordTest without calling Finish, so the row's function alone decides how far the
// entry has come.
class Unfinished : public RecordTest, public testing::WithParamInterface<UnfinishedRow> {};

// The clicks are sent whether the buttons are on or off. Nothing may follow, not even the file
// dialog, which would otherwise open before there is a record to add.
TEST_P(Unfinished, ButtonsPrintAndRecordNothing) {
    GetParam().reach(h);
    h.model.UserClick(f.PrintData);
    h.model.UserClick(f.DataBase);
    EXPECT_TRUE(printer.printed.empty());
    EXPECT_TRUE(chooser.asked.empty());
    EXPECT_TRUE(survey.added.empty());
    EXPECT_TRUE(Boxes().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Entries, Unfinished,
    testing::Values(UnfinishedRow{"AtStartUp", [](testsupport::ModelHarness&) {}},
                    UnfinishedRow{"GirthAccepted", [](auto& h) { RunTo(h, Stop::Decline); }},
                    // The refusal's message opens the notes, and a click into it makes both buttons
                    // active, though no age was given.
                    UnfinishedRow{"ClickIntoTheDeclineRefusal",
                                  [](auto& h) {
                                      RunTo(h, Stop::Decline);
                                      // Above the limit of 500, so the step is refused and gives
                                      // no age.
                                      h.TypeAndEnter(h.f.DeclineYears, "900");
                                      h.model.UserFocus(h.f.MiscNotes);
                                      // Shows that the row tests what it claims: the button is on,
                                      // so the click has to be turned down for want of an
                                      // estimate.
                                      ASSERT_TRUE(h.f.PrintData.Enabled);
                                  }},
                    // Back in the girth field, the figures are greyed: they may be typed over.
                    UnfinishedRow{"GirthEnteredAgain",
                                  [](auto& h) {
                                      RunTo(h, Stop::Notes);
                                      h.model.UserFocus(h.f.StemGirth);
                                      h.Type(h.f.StemGirth, "400");
                                      // The old estimate's buttons stay on while the girth is
                                      // typed over, so being enabled is again not enough.
                                      ASSERT_TRUE(h.f.PrintData.Enabled);
                                  }},
                    UnfinishedRow{"TreeTypeEnteredAgain",
                                  [](auto& h) {
                                      RunTo(h, Stop::Notes);
                                      h.model.UserFocus(h.f.TreeType);
                                      // Accepts Beech, entry 1, which undoes the finished
                                      // estimate.
                                      h.Choose(h.f.TreeType, 1);
                                  }}),
    RowName);

TEST_F(RecordTest, DataBaseAsksOnceThenAddsAndSaysWhere) {
    Finish();
    chooser.answers = {"/survey/trees.gpkg"};
    h.model.UserClick(f.DataBase);
    EXPECT_EQ(h.form.HelpTopic(), ui::DataBaseTopic);
    // The first dialog starts on an empty path, since no survey file has been chosen yet.
    EXPECT_EQ(chooser.asked, std::vector<std::string>{""});
    ASSERT_EQ(survey.added.size(), 1u);
    EXPECT_EQ(survey.added[0].first, "/survey/trees.gpkg");
    EXPECT_EQ(survey.added[0].second.notes, "Hollow at the base");
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(Boxes()[0].icon, ui::MessageIcon::Information);
    EXPECT_EQ(Boxes()[0].text,
              "The tree is recorded in /survey/trees.gpkg, which now holds 1 tree.");

    // The same estimate again: not added, and said so.
    h.model.UserClick(f.DataBase);
    // The second click reaches no append: the form compares the estimate with what it already
    // recorded in this file.
    EXPECT_EQ(survey.added.size(), 1u);
    ASSERT_EQ(Boxes().size(), 2u);
    EXPECT_NE(Boxes()[1].text.find("already recorded in /survey/trees.gpkg, which holds 1 tree"),
              std::string::npos)
        << Boxes()[1].text;

    // Changed notes make another record, in the same file without asking.
    f.MiscNotes.Text = "Hollow at the base; bat roost";
    h.model.UserClick(f.DataBase);
    // Still the one dialog of the first click; the file is remembered once a record has gone into
    // it.
    EXPECT_EQ(chooser.asked.size(), 1u);
    ASSERT_EQ(survey.added.size(), 2u);
    EXPECT_EQ(survey.added[1].first, "/survey/trees.gpkg");
    EXPECT_EQ(Boxes().back().text,
              "The tree is recorded in /survey/trees.gpkg, which now holds 2 trees.");
}

TEST_F(RecordTest, ANewEstimateIsANewRecord) {
    Finish();
    chooser.answers = {"/survey/trees.gpkg"};
    h.model.UserClick(f.DataBase);
    // A decline of another number of years, entered and accepted.
    h.model.UserFocus(f.DeclineYears);
    h.TypeAndEnter(f.DeclineYears, "30");
    // The decline step has reset the notes. Writing the same text again leaves the years as the
    // difference between the two records.
    f.MiscNotes.Text = "Hollow at the base";
    h.model.UserClick(f.DataBase);
    ASSERT_EQ(survey.added.size(), 2u);
    // 80 + 185 + 30 = 295.
    EXPECT_EQ(survey.added[1].second.age, 295);
}

TEST_F(RecordTest, AReferenceThatIsNotAGridReferenceIsKeptAsTextAndSaidSo) {
    Finish("Behind the church");
    chooser.answers = {"/survey/trees.gpkg"};
    h.model.UserClick(f.DataBase);
    ASSERT_EQ(survey.added.size(), 1u);
    EXPECT_EQ(survey.added[0].second.gridReference, "Behind the church");
    // The point is optional and stays empty, while the typed text is stored; the record is added
    // all the same.
    EXPECT_FALSE(survey.added[0].second.point.has_value());
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_NE(Boxes()[0].text.find("\"Behind the church\" is not an Ordnance Survey grid "
                                   "reference"),
              std::string::npos)
        << Boxes()[0].text;
}

TEST_F(RecordTest, ACancelledDialogRecordsNothing) {
    Finish();
    // No answer is queued, so the fake dialog reports a cancel.
    h.model.UserClick(f.DataBase);
    EXPECT_EQ(chooser.asked.size(), 1u);
    EXPECT_TRUE(survey.added.empty());
    EXPECT_TRUE(Boxes().empty());
    // The cancel leaves no file behind, so there is still none to record into.
    EXPECT_EQ(h.form.SurveyFile(), "");
}

TEST_F(RecordTest, AFileThatCannotBeWrittenIsNamedAndTheNextClickAsksAgain) {
    Finish();
    chooser.answers = {"/survey/locked.gpkg", "/survey/other.gpkg"};
    survey.refusal = "it is locked by another program (database is locked)";
    h.model.UserClick(f.DataBase);
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(Boxes()[0].icon, ui::MessageIcon::Critical);
    // rfind with position 0 can match only at the start, so this compares the beginning of the
    // text and leaves open what follows the reason.
    EXPECT_EQ(Boxes()[0].text.rfind("The tree could not be recorded in /survey/locked.gpkg: it is "
                                    "locked by another program (database is locked)",
                                    0),
              0u)
        << Boxes()[0].text;
    // The estimate is still on screen, and another file can be tried.
    EXPECT_TRUE(f.DataBase.Enabled);
    EXPECT_EQ(f.MiscNotes.Text, "Hollow at the base");
    survey.refusal.clear();
    h.model.UserClick(f.DataBase);
    // The file that refused the record is not kept, or this click would go to it again without a
    // dialog.
    EXPECT_EQ(chooser.asked.size(), 2u);
    ASSERT_EQ(survey.added.size(), 1u);
    EXPECT_EQ(survey.added[0].first, "/survey/other.gpkg");
}

TEST_F(RecordTest, TheMenuEntryChoosesAnotherSurveyFile) {
    Finish();
    chooser.answers = {"/survey/first.gpkg", "/survey/second.gpkg"};
    h.model.UserClick(f.DataBase);
    // Chooses a file without recording anything: the second record comes from the click below.
    h.model.UserMenu(f.MenuFileSurvey);
    // The second dialog starts on the file in use.
    EXPECT_EQ(chooser.asked, (std::vector<std::string>{"", "/survey/first.gpkg"}));
    EXPECT_EQ(h.form.SurveyFile(), "/survey/second.gpkg");
    // The same estimate goes into the other file: it is not there yet.
    h.model.UserClick(f.DataBase);
    // What counts as already recorded depends on the file as well as on the estimate.
    ASSERT_EQ(survey.added.size(), 2u);
    EXPECT_EQ(survey.added[1].first, "/survey/second.gpkg");
    EXPECT_EQ(chooser.asked.size(), 2u);
}

struct PrintRow {
    const char* name;
    ui::PrintResult answer;
    std::size_t boxes;
};

// Within this namespace the name hides nothing of ui's, but the enum has to be written as
// ui::PrintOutcome to be told from this suite.
class PrintOutcome : public RecordTest, public testing::WithParamInterface<PrintRow> {};

TEST_P(PrintOutcome, OnlyAFailureIsShown) {
    Finish();
    // Set before the click, as the fake hands it back from Print.
    printer.answer = GetParam().answer;
    h.model.UserClick(f.PrintData);
    ASSERT_EQ(Boxes().size(), GetParam().boxes);
    if (GetParam().boxes) {
        EXPECT_EQ(Boxes()[0].icon, ui::MessageIcon::Critical);
        // A fixed opening followed by the printer's own reason from the row.
        EXPECT_EQ(Boxes()[0].text, "The record could not be printed: the printer is out of paper");
    }
    // The estimate stays on screen whatever the printer answered, so the print can be tried again.
    EXPECT_EQ(f.TotalAge.Caption, "285");
    EXPECT_TRUE(f.PrintData.Enabled);
}

// A cancelled print counts as the user's own choice and shows no box, just like a successful one.
INSTANTIATE_TEST_SUITE_P(
    Outcomes, PrintOutcome,
    testing::Values(PrintRow{"Printed", {ui::PrintOutcome::Printed, {}}, 0},
                    PrintRow{"Cancelled", {ui::PrintOutcome::Cancelled, {}}, 0},
                    PrintRow{
                        "Failed", {ui::PrintOutcome::Failed, "the printer is out of paper"}, 1}),
    RowName);

} // namespace
} // namespace uitest
