// SPDX-License-Identifier: GPL-3.0-or-later
#include "data/SpeciesLoader.h"
#include "tests/support/TestRows.h"

#include "tests/support/MemoryFiles.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace data {
namespace {

// A small, sound "Trees.dat", one entry per physical line.
std::vector<std::string> SoundLines() {
    // Tests pick lines by the numbers at the right, so a line added or removed here shifts the
    // line numbers they expect. The outer blanks in "Yew ", " 150/1.2" and "Park " are expected
    // back untrimmed and must stay.
    return {
        "# Tree data",                              // 1
        "[Category]2,1",                            // 2
        "Open grown",                               // 3
        "Woodland",                                 // 4
        "[Tree types]2,1",                          // 5
        "Name,Species,Open grown,Woodland,Picture", // 6
        "Oak,Quercus robur,80/2.5,100/2.0,oak.gif", // 7
        "Yew ,Taxus baccata,0/0, 150/1.2,nc.gif",   // 8
        "[Date delimiters]",                        // 9
        "/-.",                                      // 10
        "[Location]",                               // 11
        "Park ",                                    // 12
        "[Grid]",                                   // 13
        "SU 123 456",                               // 14
        "[Date]",                                   // 15
        "Today",                                    // 16
        "[Measure]",                                // 17
        "4",                                        // 18
        "[Notes]",                                  // 19
        "Measure at 1.3 m",                         // 20
        "[More]",                                   // 21
        "less",                                     // 22
        "[Help]",                                   // 23
        "OFF",                                      // 24
    };
}

// Puts lineEnd after each line, the last one included: {"a", "b"} gives "a\r\nb\r\n", and an empty
// list gives an empty file.
std::string Join(const std::vector<std::string>& lines, const std::string& lineEnd = "\r\n") {
    std::string text;
    for (const std::string& line : lines) {
        text += line + lineEnd;
    }
    return text;
}

// The sound file with line `number` (1-based) replaced.
std::string WithLine(std::size_t number, const std::string& text) {
    std::vector<std::string> lines = SoundLines();
    // number must be 1 to 24; 0 wraps round to a huge index, and at() then throws instead of
    // writing outside the list. A line end inside text would push the later lines down.
    lines.at(number - 1) = text;
    return Join(lines);
}

// The first `count` lines of the sound file only.
std::string FirstLines(std::size_t count) {
    std::vector<std::string> lines = SoundLines();
    // A count above 24 would not fail but add empty lines, which the loader skips and still
    // counts.
    lines.resize(count);
    return Join(lines);
}

// What one load gave: its result, and for each call of the display hook the setting passed and the
// reader's line count at that moment. Equal indexes in the two lists belong to the same call.
struct Loaded {
    std::variant<SpeciesData, DataFileError> result;
    std::vector<std::string> displayCalls;
    std::vector<float> displayCallLine;
};

// Loads text as the in-memory Trees.dat. linesBefore presets the reader's counter, as if that many
// lines had been read already, so a reported line is linesBefore plus the line in text.
Loaded Load(const std::string& text, float linesBefore = 0) {
    testsupport::MemoryFiles files;
    files.files[SpeciesFileName] = text;
    LineReader reader;
    reader.LineCount = linesBefore;
    // loaded must exist before the load starts, because the hook writes to it while
    // LoadSpeciesData is still running. The empty SpeciesData only fills the variant until the
    // result is assigned.
    Loaded loaded{SpeciesData{}, {}, {}};
    loaded.result = LoadSpeciesData(files, reader, [&](const std::string& setting) {
        loaded.displayCalls.push_back(setting);
        loaded.displayCallLine.push_back(reader.LineCount);
    });
    return loaded;
}

// Takes the data out of a load that should have succeeded. An ASSERT cannot be used in a function
// that returns a value, so a fault is recorded as a failure and empty data goes back; the tests
// index it with at(), which throws on a missing element.
SpeciesData Data(const Loaded& loaded) {
    if (const auto* error = std::get_if<DataFileError>(&loaded.result)) {
        ADD_FAILURE() << "unexpected fault: " << DataFileErrorText(*error, "\r\n");
        return {};
    }
    return std::get<SpeciesData>(loaded.result);
}

TEST(LoadSpeciesData, SoundFileFillsEveryField) {
    const Loaded loaded = Load(Join(SoundLines()));
    const SpeciesData data = Data(loaded);
    EXPECT_EQ(data.CategoryCount, 2);
    EXPECT_EQ(data.DefaultCategory, 1);
    EXPECT_EQ(data.CategoryNames, (std::vector<std::string>{"Open grown", "Woodland"}));
    EXPECT_EQ(data.TreeTypeCount, 2);
    EXPECT_EQ(data.DefaultTreeType, 1);
    EXPECT_EQ(data.TreeTypeNames, (std::vector<std::string>{"Oak", "Yew "}));
    EXPECT_EQ(data.SpeciesNames, (std::vector<std::string>{"Quercus robur", "Taxus baccata"}));
    EXPECT_EQ(data.PictureFiles, (std::vector<std::string>{"oak.gif", "nc.gif"}));
    EXPECT_EQ(data.CoreCells,
              (std::vector<std::vector<std::string>>{{"80/2.5", "100/2.0"}, {"0/0", " 150/1.2"}}));
    EXPECT_EQ(data.DateDelimiters, "/-.");
    EXPECT_EQ(data.DefaultLocation, "Park ");
    EXPECT_EQ(data.DefaultGridRef, "SU 123 456");
    EXPECT_EQ(data.DefaultDate, "Today");
    EXPECT_EQ(data.DefaultUnit, 4);
    EXPECT_EQ(data.DefaultNotes, "Measure at 1.3 m");
    EXPECT_EQ(data.DisplaySetting, "less");
    EXPECT_EQ(data.HelpSetting, "OFF");
}

TEST(LoadSpeciesData, LfAloneAndNoFinalLineEndLoadTheSame) {
    const SpeciesData crLf = Data(Load(Join(SoundLines())));
    std::string lfAlone = Join(SoundLines(), "\n");
    // Takes off the single \n at the end, so the file stops right after OFF.
    lfAlone.pop_back();
    const SpeciesData lf = Data(Load(lfAlone));
    EXPECT_EQ(lf.CoreCells, crLf.CoreCells);
    // The picture is the last field on its line, so a \r left over from the CRLF file would show
    // up here.
    EXPECT_EQ(lf.PictureFiles, crLf.PictureFiles);
    EXPECT_EQ(lf.DefaultNotes, crLf.DefaultNotes);
    EXPECT_EQ(lf.HelpSetting, "OFF");
}

TEST(LoadSpeciesData, OpensTreesDatByItsExactNameOnce) {
    testsupport::MemoryFiles files;
    // Only the lower-case name exists, so the load fails; the list of opened names then shows that
    // no second spelling was tried.
    files.files["trees.dat"] = Join(SoundLines());
    LineReader reader;
    const auto result = LoadSpeciesData(files, reader, {});
    EXPECT_TRUE(std::holds_alternative<DataFileError>(result));
    EXPECT_EQ(files.opened, (std::vector<std::string>{"Trees.dat"}));
}

TEST(LoadSpeciesData, NothingAfterTheHelpValueIsRead) {
    const Loaded loaded = Load(Join(SoundLines()) + "[Category]0\r\nrubbish\r\n");
    EXPECT_EQ(Data(loaded).HelpSetting, "OFF");
}

TEST(LoadSpeciesData, RunsWithoutADisplayHook) {
    testsupport::MemoryFiles files;
    files.files[SpeciesFileName] = Join(SoundLines());
    LineReader reader;
    const auto result = LoadSpeciesData(files, reader, nullptr);
    ASSERT_TRUE(std::holds_alternative<SpeciesData>(result));
    EXPECT_EQ(std::get<SpeciesData>(result).DisplaySetting, "less");
}

struct ValueRow {
    const char* name;
    std::string file;
    std::int16_t categoryCount;
    std::int16_t defaultCategory;
    std::int16_t treeTypeCount;
    std::int16_t defaultTreeType;
    std::int16_t defaultUnit;
};

class LoadSpeciesDataValues : public testing::TestWithParam<ValueRow> {};

TEST_P(LoadSpeciesDataValues, ReadsCountsAndDefaults) {
    const ValueRow& row = GetParam();
    const SpeciesData data = Data(Load(row.file));
    EXPECT_EQ(data.CategoryCount, row.categoryCount);
    EXPECT_EQ(data.DefaultCategory, row.defaultCategory);
    EXPECT_EQ(data.TreeTypeCount, row.treeTypeCount);
    EXPECT_EQ(data.DefaultTreeType, row.defaultTreeType);
    EXPECT_EQ(data.DefaultUnit, row.defaultUnit);
    // The lists must match the counts even where the default points outside them, as in the row
    // "[Category]2,7".
    EXPECT_EQ(data.CategoryNames.size(), static_cast<std::size_t>(data.CategoryCount));
    EXPECT_EQ(data.TreeTypeNames.size(), static_cast<std::size_t>(data.TreeTypeCount));
    for (const auto& cells : data.CoreCells) {
        EXPECT_EQ(cells.size(), static_cast<std::size_t>(data.CategoryCount));
    }
}

// A header without a second number gives default 0, and so does a unit line without a number.
// Halves go to the even neighbour: 2.5 and 1.5 both become 2. Rounding 2.5 up would ask for three
// categories and take the tree-type header as a name. A default is kept as read even beyond its
// list or below zero, as long as it fits 16 bits, so code that uses it as an index has to check it
// first.
INSTANTIATE_TEST_SUITE_P(
    Headers, LoadSpeciesDataValues,
    testing::Values(
        ValueRow{"Sound", Join(SoundLines()), 2, 1, 2, 1, 4},
        ValueRow{"CategoryWithoutComma", WithLine(2, "[Category]2"), 2, 0, 2, 1, 4},
        ValueRow{"CategorySpaceAfterBracket", WithLine(2, "[Category] 2,2"), 2, 2, 2, 1, 4},
        ValueRow{"CategoryHalvesToEven", WithLine(2, "[Category]2.5,1.5"), 2, 2, 2, 1, 4},
        ValueRow{"CategoryTextAfterNumbers", WithLine(2, "[Category]2 kinds,1 first"), 2, 1, 2, 1,
                 4},
        ValueRow{"CategoryDefaultBeyondList", WithLine(2, "[Category]2,7"), 2, 7, 2, 1, 4},
        ValueRow{"CategoryDefaultNegative", WithLine(2, "[Category]2,-1"), 2, -1, 2, 1, 4},
        ValueRow{"TreeTypesWithoutComma", WithLine(5, "[Tree types]2"), 2, 1, 2, 0, 4},
        ValueRow{"TreeTypesDefaultBeyondList", WithLine(5, "[Tree types]2,3"), 2, 1, 2, 3, 4},
        ValueRow{"TreeTypesDefaultLargest16Bit", WithLine(5, "[Tree types]2,32767"), 2, 1, 2, 32767,
                 4},
        ValueRow{"UnitBeyondList", WithLine(18, "9"), 2, 1, 2, 1, 9},
        ValueRow{"UnitNegative", WithLine(18, "-1"), 2, 1, 2, 1, -1},
        ValueRow{"UnitWithoutNumber", WithLine(18, "Meters"), 2, 1, 2, 1, 0},
        ValueRow{"UnitHalfToEven", WithLine(18, "2.5"), 2, 1, 2, 1, 2}),
    testsupport::RowName);

TEST(LoadSpeciesData, FieldsAreTakenExactlyAsWritten) {
    std::vector<std::string> lines = SoundLines();
    // With two categories a line has two names, two cells and the picture. The split ends at the
    // fourth comma and the rest is the picture, so the comma in "pictures\oak,old.gif" stays. The
    // empty species is accepted.
    lines[6] = "Oak,, 80/2.5,100/2.0 ,pictures\\oak,old.gif";
    const SpeciesData data = Data(Load(Join(lines)));
    EXPECT_EQ(data.TreeTypeNames.at(0), "Oak");
    EXPECT_EQ(data.SpeciesNames.at(0), "");
    EXPECT_EQ(data.CoreCells.at(0), (std::vector<std::string>{" 80/2.5", "100/2.0 "}));
    EXPECT_EQ(data.PictureFiles.at(0), "pictures\\oak,old.gif");
}

TEST(LoadSpeciesData, EmptyPictureFieldAfterTheLastComma) {
    // The fourth comma is there, so the line is complete and the picture is empty; without that
    // comma the same line is a fault.
    const SpeciesData data = Data(Load(WithLine(7, "Oak,Quercus robur,80/2.5,100/2.0,")));
    EXPECT_EQ(data.PictureFiles.at(0), "");
}

TEST(LoadSpeciesData, TextsInWindows1252BecomeUtf8AndUtf8IsKept) {
    std::vector<std::string> lines = SoundLines();
    // Not valid UTF-8: \xea would need two continuation bytes and is followed by n. This line is
    // therefore converted, while the next one is valid UTF-8 and kept, so one file may mix both
    // encodings.
    lines[2] = "Ch\xeane isol\xe9";
    lines[3] = "For\xc3\xaat";
    const SpeciesData data = Data(Load(Join(lines)));
    EXPECT_EQ(data.CategoryNames,
              (std::vector<std::string>{"Ch\xc3\xaane isol\xc3\xa9", "For\xc3\xaat"}));
}

// The loader passes over one line after the tree-type header as the heading. Here the heading
// starts with # and is skipped as a comment, so the Oak line is dropped in its place. With a count
// of 1 the load still succeeds and gives only Yew.
TEST(LoadSpeciesData, CommentedHeadingSwallowsTheFirstTreeType) {
    std::vector<std::string> lines = SoundLines();
    lines[4] = "[Tree types]1,1";
    lines[5] = "#Name,Species,Open grown,Woodland,Picture";
    const SpeciesData data = Data(Load(Join(lines)));
    EXPECT_EQ(data.TreeTypeNames, (std::vector<std::string>{"Yew "}));
}

TEST(LoadSpeciesData, CommentsBetweenAnyLinesAreSkipped) {
    std::vector<std::string> withComments;
    for (const std::string& line : SoundLines()) {
        withComments.push_back(line);
        withComments.push_back("");
        // A line that starts with a blank counts as a comment, like an empty one or one with #.
        withComments.push_back(" note");
    }
    const SpeciesData data = Data(Load(Join(withComments)));
    EXPECT_EQ(data.CoreCells.at(1).at(1), " 150/1.2");
    EXPECT_EQ(data.HelpSetting, "OFF");
}

TEST(LoadSpeciesData, AValueLineThatLooksLikeACommentIsSkipped) {
    std::vector<std::string> lines = SoundLines();
    // Index 11 lies between "[Location]" and "Park ", so the new line stands where the value is
    // expected.
    lines.insert(lines.begin() + 11, "# not the location");
    const SpeciesData data = Data(Load(Join(lines)));
    EXPECT_EQ(data.DefaultLocation, "Park ");
}

// Loads the largest allowed table, 10 categories and 100 tree types; one more of either is a fault
// in the rows below.
TEST(LoadSpeciesData, FullCapacityLoads) {
    std::vector<std::string> lines{"[Category]10,10"};
    std::string cells;
    for (int i = 1; i <= 10; ++i) {
        lines.push_back("Category " + std::to_string(i));
        // Each cell ends with its comma, so the picture can be put straight after the last one.
        // For i = 10 the cell is "100/1.5".
        cells += std::to_string(i) + "0/1.5,";
    }
    lines.push_back("[Tree types]100,100");
    lines.push_back("Heading");
    for (int i = 1; i <= 100; ++i) {
        lines.push_back("Type " + std::to_string(i) + ",Species," + cells + "nc.gif");
    }
    const std::vector<std::string> sound = SoundLines();
    // Index 8 is "[Date delimiters]": the sections after the two tables come from the sound file.
    lines.insert(lines.end(), sound.begin() + 8, sound.end());
    const SpeciesData data = Data(Load(Join(lines)));
    EXPECT_EQ(data.CategoryCount, 10);
    EXPECT_EQ(data.TreeTypeCount, 100);
    EXPECT_EQ(data.TreeTypeNames.at(99), "Type 100");
    EXPECT_EQ(data.CoreCells.at(99).at(9), "100/1.5");
}

// A file that must fail, with the number of the section at fault, counted from 1 in file order,
// and the last line read before the load gave up.
struct FaultRow {
    const char* name;
    std::string file;
    std::int16_t section;
    float line;
};

class LoadSpeciesDataFault : public testing::TestWithParam<FaultRow> {};

TEST_P(LoadSpeciesDataFault, ReportsSectionAndLine) {
    const FaultRow& row = GetParam();
    const Loaded loaded = Load(row.file);
    const auto* error = std::get_if<DataFileError>(&loaded.result);
    ASSERT_NE(error, nullptr) << "the file loaded";
    EXPECT_EQ(error->ErrorSection, row.section);
    // LineCount is a float, yet exact comparison holds: whole numbers this small have an exact
    // float value.
    EXPECT_EQ(error->LineCount, row.line);
    EXPECT_EQ(error->what, DataFileFault::Content);
    EXPECT_EQ(error->file, "Trees.dat");
    EXPECT_EQ(error->folder, "/home/surveyor/trees");
}

// Headers must match in case and start at the line's first character, and those without numbers
// allow nothing after them, not even a blank. Counts are checked after rounding, so 0.5 becomes 0
// and fails; the limits are 10 and 100. A default fails only outside 16 bits: 32768 is a fault,
// 32767 loads. A count that fits the limits but not the table shows up later than its header, at
// the line that no longer fits.
INSTANTIATE_TEST_SUITE_P(
    WrongLines, LoadSpeciesDataFault,
    testing::Values(
        FaultRow{"CategoryHeaderLowerCase", WithLine(2, "[category]2,1"), 1, 2},
        FaultRow{"CategoryHeaderWithoutBracket", WithLine(2, "Category 2,1"), 1, 2},
        FaultRow{"CategoryHeaderTextBefore", WithLine(2, "x[Category]2,1"), 1, 2},
        FaultRow{"CategoryCountMissing", WithLine(2, "[Category]"), 1, 2},
        FaultRow{"CategoryCountZero", WithLine(2, "[Category]0,1"), 1, 2},
        FaultRow{"CategoryCountRoundsToZero", WithLine(2, "[Category]0.5,1"), 1, 2},
        FaultRow{"CategoryCountNegative", WithLine(2, "[Category]-2,1"), 1, 2},
        FaultRow{"CategoryCountAboveCapacity", WithLine(2, "[Category]11,1"), 1, 2},
        FaultRow{"CategoryCountBeyond16Bits", WithLine(2, "[Category]40000,1"), 1, 2},
        FaultRow{"CategoryCountBeyondDouble", WithLine(2, "[Category]1e400,1"), 1, 2},
        FaultRow{"CategoryDefaultBeyond16Bits", WithLine(2, "[Category]2,32768"), 1, 2},
        FaultRow{"TreeTypesHeaderCase", WithLine(5, "[Tree Types]2,1"), 2, 5},
        FaultRow{"TreeTypesHeaderMissing", WithLine(5, "Heading"), 2, 5},
        FaultRow{"TreeTypesCountZero", WithLine(5, "[Tree types]0,1"), 2, 5},
        FaultRow{"TreeTypesCountAboveCapacity", WithLine(5, "[Tree types]101,1"), 2, 5},
        FaultRow{"TreeTypesCountNegative", WithLine(5, "[Tree types]-1,1"), 2, 5},
        FaultRow{"TreeTypesDefaultBeyond16Bits", WithLine(5, "[Tree types]2,-40000"), 2, 5},
        FaultRow{"TreeTypeOneCommaTooFew", WithLine(7, "Oak,Quercus robur,80/2.5,oak.gif"), 2, 7},
        FaultRow{"TreeTypeWithoutComma", WithLine(8, "Yew"), 2, 8},
        FaultRow{"TreeTypeNameOnly", WithLine(8, "Yew,"), 2, 8},
        FaultRow{"DateDelimitersTrailingSpace", WithLine(9, "[Date delimiters] "), 3, 9},
        FaultRow{"LocationTrailingSpace", WithLine(11, "[Location] "), 4, 11},
        FaultRow{"GridTextAfter", WithLine(13, "[Grid]x"), 5, 13},
        FaultRow{"DateHeaderWrong", WithLine(15, "[date]"), 6, 15},
        FaultRow{"MeasureHeaderWrong", WithLine(17, "[Measures]"), 7, 17},
        FaultRow{"MeasureValueBeyond16Bits", WithLine(18, "40000"), 7, 18},
        FaultRow{"MeasureValueBeyondDouble", WithLine(18, "-1e999"), 7, 18},
        FaultRow{"NotesHeaderWrong", WithLine(19, "[Note]"), 8, 19},
        FaultRow{"MoreHeaderWrong", WithLine(21, "[MORE]"), 9, 21},
        FaultRow{"HelpHeaderWrong", WithLine(23, "[Help"), 10, 23},
        // Too many tree types: the first header after the table is read as a tree type.
        FaultRow{"TreeTypeCountAboveLines", WithLine(5, "[Tree types]3,1"), 2, 9},
        // Too few: the spare tree-type line stands where the delimiter header belongs.
        FaultRow{"TreeTypeCountBelowLines", WithLine(5, "[Tree types]1,1"), 3, 8},
        // The heading is skipped as a comment, so the delimiter header is the second tree type.
        FaultRow{"CommentedHeadingSwallowsATreeType",
                 WithLine(6, "# Name,Species,Open grown,Woodland,Picture"), 2, 9}),
    testsupport::RowName);

INSTANTIATE_TEST_SUITE_P(
    EndsEarly, LoadSpeciesDataFault,
    testing::Values(FaultRow{"EmptyFile", "", 1, 0}, FaultRow{"OnlyAComment", FirstLines(1), 1, 1},
                    FaultRow{"AfterCategoryHeader", FirstLines(2), 1, 2},
                    FaultRow{"InCategoryNames", FirstLines(3), 1, 3},
                    FaultRow{"BeforeTreeTypesHeader", FirstLines(4), 2, 4},
                    FaultRow{"BeforeHeading", FirstLines(5), 2, 5},
                    FaultRow{"InTreeTypes", FirstLines(7), 2, 7},
                    FaultRow{"BeforeDateDelimiters", FirstLines(8), 3, 8},
                    FaultRow{"BeforeDelimiterValue", FirstLines(9), 3, 9},
                    FaultRow{"BeforeLocation", FirstLines(10), 4, 10},
                    FaultRow{"BeforeMeasureValue", FirstLines(17), 7, 17},
                    FaultRow{"BeforeHelpHeader", FirstLines(22), 10, 22},
                    FaultRow{"BeforeHelpValue", FirstLines(23), 10, 23},
                    FaultRow{"HelpValueOnlyComments", FirstLines(23) + "# c\r\n\r\n", 10, 25}),
    testsupport::RowName);

TEST(LoadSpeciesData, FaultOnSixthPhysicalLineAfterLeadingComment) {
    const Loaded loaded =
        Load("# comment\r\n[Category]2,1\r\nOpen grown\r\n\r\nWoodland\r\n[Tree type]2,1\r\n");
    const auto* error = std::get_if<DataFileError>(&loaded.result);
    ASSERT_NE(error, nullptr);
    EXPECT_EQ(error->ErrorSection, 2);
    EXPECT_EQ(DataFileErrorText(*error, "\r\n"),
              "File error in Trees.DAT in the -> Tree Type <- section.\r\n"
              "at line  6  - Veltrum cannot continue.");
}

TEST(LoadSpeciesData, LineNumberCountsLinesReadBefore) {
    const Loaded loaded = Load(WithLine(11, "[Location] "), 5);
    const auto* error = std::get_if<DataFileError>(&loaded.result);
    ASSERT_NE(error, nullptr);
    EXPECT_EQ(error->LineCount, 16);
    EXPECT_EQ(DataFileErrorText(*error, "\r\n"),
              "File error in Trees.DAT in the -> Default Location text <- "
              "section.\r\nat line  16  - Veltrum cannot continue.");
}

TEST(LoadSpeciesData, DisplayHookRunsOnceAsSoonAsTheSettingIsRead) {
    const Loaded loaded = Load(WithLine(22, "MORE"));
    EXPECT_EQ(loaded.displayCalls, (std::vector<std::string>{"MORE"}));
    // At the call the count is 22, the line of the value itself, so the help section has not been
    // read yet.
    EXPECT_EQ(loaded.displayCallLine, (std::vector<float>{22}));
}

TEST(LoadSpeciesData, DisplayHookRunsEvenWhenTheHelpSectionIsFaulty) {
    // The file ends after the display value, so the load fails in section 10 with the hook already
    // run. A caller cannot take a failed load to mean that no setting was passed on.
    const Loaded loaded = Load(FirstLines(22));
    EXPECT_TRUE(std::holds_alternative<DataFileError>(loaded.result));
    EXPECT_EQ(loaded.displayCalls, (std::vector<std::string>{"less"}));
}

TEST(LoadSpeciesData, DisplayHookDoesNotRunWhenAFaultComesFirst) {
    const Loaded loaded = Load(WithLine(21, "[Less]"));
    EXPECT_TRUE(std::holds_alternative<DataFileError>(loaded.result));
    EXPECT_TRUE(loaded.displayCalls.empty());
}

TEST(LoadSpeciesData, MissingFileNamesFileAndFolder) {
    testsupport::MemoryFiles files;
    LineReader reader;
    reader.LineCount = 3;
    const auto result = LoadSpeciesData(files, reader, {});
    const auto* error = std::get_if<DataFileError>(&result);
    ASSERT_NE(error, nullptr);
    EXPECT_EQ(error->ErrorSection, 1);
    EXPECT_EQ(error->LineCount, 3);
    EXPECT_EQ(DataFileErrorText(*error, "\r\n"),
              "Veltrum cannot find the file \"Trees.dat\" in the folder /home/surveyor/trees.\r\n"
              "Start Veltrum in the folder that holds its data files.");
}

struct MessageRow {
    const char* name;
    std::int16_t section;
    float line;
    std::string message;
};

class DataFileErrorMessageText : public testing::TestWithParam<MessageRow> {};

TEST_P(DataFileErrorMessageText, NamesSectionAndLine) {
    const MessageRow& row = GetParam();
    // The members not named take their defaults, and what then selects the message with section
    // and line rather than the one for a missing file.
    EXPECT_EQ(DataFileErrorText({.ErrorSection = row.section, .LineCount = row.line}, "\r\n"),
              row.message);
}

// line carries its own leading blank, so " 9" gives "at line  9  - " with two blanks before the
// number.
std::string Message(const std::string& label, const std::string& line) {
    return "File error in Trees.DAT in the -> " + label + " <- section.\r\nat line " + line +
           "  - Veltrum cannot continue.";
}

INSTANTIATE_TEST_SUITE_P(
    Labels, DataFileErrorMessageText,
    testing::Values(MessageRow{"Section1", 1, 2, Message("Tree Category", " 2")},
                    MessageRow{"Section2", 2, 12, Message("Tree Type", " 12")},
                    MessageRow{"Section3", 3, 9, Message("Date Delimiter", " 9")},
                    MessageRow{"Section4", 4, 11, Message("Default Location text", " 11")},
                    MessageRow{"Section5", 5, 13, Message("Default Grid Reference", " 13")},
                    MessageRow{"Section6", 6, 15, Message("Default date", " 15")},
                    MessageRow{"Section7", 7, 17, Message("Default measurment type", " 17")},
                    MessageRow{"Section8", 8, 19, Message("Default notes", " 19")},
                    MessageRow{"Section9", 9, 21, Message("More/Less Display setting", " 21")},
                    MessageRow{"Section10", 10, 123, Message("Help Display setting", " 123")},
                    MessageRow{"LineZero", 1, 0, Message("Tree Category", " 0")}),
    testsupport::RowName);

} // namespace
} // namespace data
