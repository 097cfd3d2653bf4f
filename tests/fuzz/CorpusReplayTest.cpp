// SPDX-License-Identifier: GPL-3.0-or-later
// Every file of the fuzz corpus goes through the property checks of its fuzz target, and the
// checks themselves find the faults they are written for.

#include "fuzz/CsvReaderProperties.h"
#include "fuzz/Properties.h"
#include "tests/support/ModelHarness.h"
#include "tests/support/TestRows.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

namespace fuzz {
namespace {

// Runs each corpus file through the property check of its target, then tries the checks themselves
// on hand-made data. A check returns an empty string when the properties hold and otherwise a text
// saying what is wrong, so a sound case expects "" and a broken one anything else. The broken
// cases start from a sound value, TwoByOne for the species data and FinishedEstimate for the
// model, and change little, so that a failure points at one property. TargetRow ties a check to
// the folder that feeds it.
struct TargetRow {
    const char* name;
    const char* folder; // under fuzz/corpus, named after the fuzz target
    std::string (*check)(std::string_view bytes);
};

class CorpusReplay : public ::testing::TestWithParam<TargetRow> {};

std::vector<std::filesystem::path> CorpusFiles(const std::filesystem::path& folder) {
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        if (entry.is_regular_file()) {
            files.push_back(entry.path());
        }
    }
    // A directory is iterated in no specified order; sorting makes the failures come out in the
    // same order on every run.
    std::sort(files.begin(), files.end());
    return files;
}

std::string Contents(const std::filesystem::path& file) {
    // Binary mode hands the check the exact bytes; a text-mode read could turn CR LF into LF on
    // some platforms.
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST_P(CorpusReplay, EveryFileKeepsTheProperties) {
    const TargetRow& row = GetParam();
    const std::vector<std::filesystem::path> files =
        CorpusFiles(std::filesystem::path(VELTRUM_FUZZ_CORPUS_DIR) / row.folder);
    // Without this an empty folder would pass, since the loop below would have nothing to try.
    ASSERT_FALSE(files.empty()) << "no corpus for " << row.folder;
    for (const std::filesystem::path& file : files) {
        EXPECT_EQ(row.check(Contents(file)), "") << file.filename();
    }
}

const TargetRow TargetRows[] = {
    {"SpeciesLoader", "fuzz_species_loader", &CheckSpeciesLoader},
    {"HelpLookup", "fuzz_help_lookup", &CheckHelpLookup},
    {"Numbers", "fuzz_numbers", &CheckNumbers},
    {"AgeCalculation", "fuzz_age_calculation", &CheckAgeCalculation},
    {"ModelEvents", "fuzz_model_events", &CheckModelEvents},
    {"CsvReader", "fuzz_csv_reader", &CheckCsvReader},
};

INSTANTIATE_TEST_SUITE_P(Targets, CorpusReplay, ::testing::ValuesIn(TargetRows),
                         testsupport::RowName);

// The checks must not pass everything: each of these breaks one property.

data::SpeciesData TwoByOne() {
    // Two tree types by one category. The counts, the name lists and the rows of CoreCells must
    // agree with each other: two rows here, each with one cell. A test that alters a copy has to
    // keep the rest in step, or it breaks more than the property it is after.
    data::SpeciesData s;
    s.CategoryCount = 1;
    s.CategoryNames = {"Open grown"};
    s.TreeTypeCount = 2;
    s.TreeTypeNames = {"Oak", "Yew"};
    s.SpeciesNames = {"Quercus robur", "Taxus baccata"};
    s.PictureFiles = {"oak.gif", "nc.gif"};
    s.CoreCells = {{"80/2.5"}, {"0/0"}};
    s.DateDelimiters = "/";
    s.DefaultLocation = "Park";
    s.DefaultGridRef = "SU";
    s.DefaultDate = "Today";
    s.DefaultNotes = "Notes";
    s.DisplaySetting = "less";
    s.HelpSetting = "OFF";
    return s;
}

TEST(PropertyChecks, PassASoundSpeciesData) {
    EXPECT_EQ(CheckSpeciesResult(TwoByOne(), "", 1), "");
}

TEST(PropertyChecks, FindAnInconsistentSpeciesData) {
    // The second tree type loses its only cell while CategoryCount still says 1.
    data::SpeciesData shortRow = TwoByOne();
    shortRow.CoreCells[1].clear();
    EXPECT_NE(CheckSpeciesResult(shortRow, "", 1), "");

    // The names and every row of cells grow to 11 along with the count, so the sizes still agree
    // and the number of categories itself is what must be refused.
    data::SpeciesData overCapacity = TwoByOne();
    overCapacity.CategoryCount = 11;
    overCapacity.CategoryNames.resize(11, "More");
    for (auto& row : overCapacity.CoreCells) {
        row.resize(11, "0/0");
    }
    EXPECT_NE(CheckSpeciesResult(overCapacity, "", 1), "");

    data::SpeciesData commaInName = TwoByOne();
    commaInName.TreeTypeNames[0] = "Oak,Quercus";
    EXPECT_NE(CheckSpeciesResult(commaInName, "", 1), "");

    // The data is sound here; the last argument, 0 where the sound case passes 1, is what makes
    // the check object.
    EXPECT_NE(CheckSpeciesResult(TwoByOne(), "", 0), "") << "display setting never applied";
}

TEST(PropertyChecks, FindAFaultReportBeyondTheFile) {
    const std::string threeLines = "a\r\nb\r\nc\r\n";
    auto fault = [](std::int16_t section, float line) {
        return data::DataFileError{.ErrorSection = section, .LineCount = line};
    };
    EXPECT_EQ(CheckSpeciesResult(fault(2, 3), threeLines, 0), "");
    EXPECT_NE(CheckSpeciesResult(fault(2, 4), threeLines, 0), "");
    EXPECT_NE(CheckSpeciesResult(fault(11, 3), threeLines, 0), "");
    EXPECT_NE(CheckSpeciesResult(fault(0, 3), threeLines, 0), "");
    EXPECT_NE(CheckSpeciesResult(data::DataFileError{.ErrorSection = 2,
                                                     .LineCount = 3,
                                                     .what = data::DataFileFault::Missing},
                                 threeLines, 0),
              "");
}

struct ShortRealRow {
    const char* name;
    float value;
    const char* written;
    bool holds;
};

class ShortRealCheck : public ::testing::TestWithParam<ShortRealRow> {};

// The check's own text is printed on a mismatch; it is empty when a wrong form was let through.
TEST_P(ShortRealCheck, JudgesTheWrittenText) {
    const ShortRealRow& row = GetParam();
    EXPECT_EQ(CheckShortRealForm(row.value, row.written).empty(), row.holds)
        << CheckShortRealForm(row.value, row.written);
}

// The written text must be the one expected form, not merely a text of equal value: 0.50 is
// refused for 0.5. 1234.5678 has eight digits and must be rounded to seven, 1234.568.
const ShortRealRow ShortRealRows[] = {
    {"Tenth", 0.1F, "0.1", true},
    {"TenthWithoutZero", 0.1F, ".1", false},
    {"TenthWrong", 0.1F, "0.2", false},
    {"TrailingZero", 0.5F, "0.50", false},
    {"EightDigits", 1234.5678F, "1234.5678", false},
    {"SevenDigits", 1234.5678F, "1234.568", true},
    {"Exponent", 1e20F, "1E+20", true},
    {"NegativeWithoutSign", -2.0F, "2", false},
};

INSTANTIATE_TEST_SUITE_P(Forms, ShortRealCheck, ::testing::ValuesIn(ShortRealRows),
                         testsupport::RowName);

// A line break ends a line and does not open another, so "a" and "a\r\n" both count 1, while text
// after the last break counts as a line of its own.
TEST(PropertyChecks, CountPhysicalLinesAsTheReaderDoes) {
    EXPECT_EQ(PhysicalLines(""), 0U);
    EXPECT_EQ(PhysicalLines("a"), 1U);
    EXPECT_EQ(PhysicalLines("a\r\n"), 1U);
    EXPECT_EQ(PhysicalLines("a\r\nb"), 2U);
    EXPECT_EQ(PhysicalLines("\n\n"), 2U);
}

// The whole estimate of the sample: Oak, good site (core age 100), 300 cm, 20 decline years.
struct FinishedEstimate {
    testsupport::ModelHarness h;
    ModelMemory memory;
    // The steps run in the order in which the form opens its fields. The memory is filled last
    // because it must match the finished model: the beeps so far and the 20 decline years behind
    // the shown age.
    FinishedEstimate() {
        h.Start();
        h.Choose(h.f.TreeType, 0);
        h.Enter(h.f.Location);
        h.Enter(h.f.GridRef);
        h.Enter(h.f.MeasureDate);
        h.Enter(h.f.TreeCategory);
        h.Enter(h.f.UnitsOfMeasurement);
        h.TypeAndEnter(h.f.StemGirth, "300");
        h.TypeAndEnter(h.f.DeclineYears, "20");
        memory.beeps = h.model.BeepCount();
        memory.shownDecline = 20;
    }
};

TEST(PropertyChecks, PassAFinishedEstimate) {
    FinishedEstimate e;
    // 418 is 100 core years, 298 outer years and 20 decline years. The assertions pin the starting
    // point on which the changes in ModelRows depend.
    ASSERT_EQ(e.h.f.TotalAge.Caption, "418");
    ASSERT_EQ(e.h.model.Focused(), &e.h.f.MiscNotes);
    EXPECT_EQ(CheckModelState(e.h, e.memory), "");
}

struct ModelRow {
    const char* name;
    std::function<void(testsupport::ModelHarness&, ModelMemory&)> change;
    bool holds;
};

class ModelStateCheck : public ::testing::TestWithParam<ModelRow> {};

TEST_P(ModelStateCheck, JudgesTheChangedModel) {
    const ModelRow& row = GetParam();
    // A fresh estimate for each row keeps one change from leaking into the next. The change may
    // touch the model, the memory or both.
    FinishedEstimate e;
    row.change(e.h, e.memory);
    EXPECT_EQ(CheckModelState(e.h, e.memory).empty(), row.holds) << CheckModelState(e.h, e.memory);
}

// Gives the notes box the look of a refusal as well as its text; the rows below vary the text
// alone, so the wording decides the outcome.
void ShowMessage(testsupport::ModelHarness& h, const std::string& text) {
    ui::TextBox& notes = h.f.MiscNotes;
    notes.Text = text;
    notes.ForeColor = ui::ErrorText;
    notes.font.bold = true;
    notes.font.size = 10;
}

using H = testsupport::ModelHarness;

// Each change is made to an estimate that passes. For example, 417 breaks the sum 100 + 298 + 20 =
// 418, and a shownDecline of -1 leaves the shown age without accepted decline years.
const ModelRow ModelRows[] = {
    {"SelectionBeyondTheList", [](H& h, ModelMemory&) { h.f.TreeCategory.ListIndex = 3; }, false},
    {"SelectionBelowNone", [](H& h, ModelMemory&) { h.f.TreeType.ListIndex = -2; }, false},
    {"FocusOnAClosedField", [](H& h, ModelMemory&) { h.f.MiscNotes.Enabled = false; }, false},
    {"FocusInAHiddenWindow", [](H& h, ModelMemory&) { h.f.shown = false; }, false},
    {"AgeNotTheSum", [](H& h, ModelMemory&) { h.f.TotalAge.Caption = "417"; }, false},
    {"PlantingYearNotTheDifference", [](H& h, ModelMemory&) { h.f.PlantingYear.Caption = "1609"; },
     false},
    {"AgeWithoutAcceptedDecline", [](H&, ModelMemory& m) { m.shownDecline = -1; }, false},
    {"AgeWithTheGirthClosed", [](H& h, ModelMemory&) { h.f.StemGirth.Enabled = false; }, false},
    {"AgeInGreenPlantingYearBlack",
     [](H& h, ModelMemory&) { h.f.PlantingYear.ForeColor = ui::NormalText; }, false},
    {"AgeInBlack",
     [](H& h, ModelMemory&) {
         // Both captions must change colour together, as the row above shows. Once both are in
         // NormalText, an age of 0 passes although it is neither the sum nor in step with the
         // planting year.
         h.f.TotalAge.ForeColor = ui::NormalText;
         h.f.PlantingYear.ForeColor = ui::NormalText;
         h.f.TotalAge.Caption = "0";
     },
     true},
    {"Refusal",
     [](H& h, ModelMemory&) { ShowMessage(h, "Incorrect date format\r\nPlease re-enter"); }, true},
    {"RefusalTwice",
     [](H& h, ModelMemory&) {
         ShowMessage(h, "Incorrect date format\r\nPlease re-enter\r\nPlease re-enter");
     },
     false},
    {"MessageWithoutSuffix", [](H& h, ModelMemory&) { ShowMessage(h, "Incorrect date format"); },
     false},
    {"MessageTypedOver",
     [](H& h, ModelMemory& m) {
         ShowMessage(h, "Incorrect date format");
         // The same text fails in MessageWithoutSuffix; the memory that the user typed into the
         // notes is what excuses the missing ending.
         m.typedIntoNotes = true;
     },
     true},
    {"NotesInBold", [](H& h, ModelMemory&) { h.f.MiscNotes.font.bold = true; }, false},
    {"CaptionNotUtf8", [](H& h, ModelMemory&) { h.f.Species.Caption = "Qu\xE9rcus"; }, false},
    {"HelpTitleNotUtf8", [](H& h, ModelMemory&) { h.model.HelpVeltrum.Title.Caption = "\xC3"; },
     false},
    {"FewerBeeps", [](H& h, ModelMemory& m) { m.beeps = h.model.BeepCount() + 1; }, false},
    {"BeepNotSounded",
     [](H& h, ModelMemory&) {
         // Taking one beep back from the platform's beeper leaves the model's count ahead of what
         // was sounded.
         h.model.Beep();
         --h.platform.beeper.beeps;
     },
     false},
};

INSTANTIATE_TEST_SUITE_P(Changes, ModelStateCheck, ::testing::ValuesIn(ModelRows),
                         testsupport::RowName);

} // namespace
} // namespace fuzz
