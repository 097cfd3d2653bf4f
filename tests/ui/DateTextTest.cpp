// SPDX-License-Identifier: GPL-3.0-or-later
// Reading a date text as three numbers in the locale's order between the accepted delimiters.

#include "ui/DateText.h"
#include "tests/support/TestRows.h"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>

namespace ui {
// Checks the date reader against a table in which each row pairs a text, a field order and a
// delimiter set with the date expected, or with no date where the text must be refused. One
// parameterised test runs the rows, and each becomes a test case named after its row. This printer
// makes a mismatch readable, as 2004-9-24 without zero padding. It stands in the namespace of
// CivilDate because GoogleTest finds printers by argument-dependent lookup, also for a date held
// in an optional.
void PrintTo(const CivilDate& d, std::ostream* os) {
    *os << d.year << "-" << d.month << "-" << d.day;
}
} // namespace ui

namespace {

using ui::CivilDate;
using ui::DateOrder;

constexpr DateOrder Dmy = DateOrder::DayMonthYear;
constexpr DateOrder Mdy = DateOrder::MonthDayYear;
constexpr DateOrder Ymd = DateOrder::YearMonthDay;

struct DateTextRow {
    const char* name;
    const char* text;
    DateOrder order;
    // Empty means that the text must be refused.
    std::optional<CivilDate> date;
    // Kept last so that a row can leave it out. An explicit "" replaces the default and leaves no
    // delimiter, so even "24/09/2004" is refused.
    const char* delimiters = "/-."; // those of the sample data
};

using testsupport::PrintTo;

// Shares its name with the function under test, so the test body has to call that one as
// ui::ParseDateText.
class ParseDateText : public ::testing::TestWithParam<DateTextRow> {};

// Neighbouring rows pin the edges of a rule: year 29 gives 2029 but 30 gives 1930, and a
// four-digit first field is the year whatever the order. A delimiter beyond ASCII must match
// whole: C2 B8 is refused where the set holds C2 B7. Those literals are split because "\xB7"
// followed directly by "09" would be read as one longer hex escape.
const DateTextRow DateTextRows[] = {
    {"DayMonthYear", "24/09/2004", Dmy, CivilDate{2004, 9, 24}},
    {"SingleDigitDayAndMonth", "1.2.2004", Dmy, CivilDate{2004, 2, 1}},
    {"AnyDelimiters", "24 / 09 - 2004", Dmy, CivilDate{2004, 9, 24}},
    {"BlanksAround", "  24/09/2004 ", Dmy, CivilDate{2004, 9, 24}},
    {"MonthDayYear", "09/24/2004", Mdy, CivilDate{2004, 9, 24}},
    {"YearMonthDayTwoDigits", "04/09/24", Ymd, CivilDate{2004, 9, 24}},
    {"IsoWhateverTheOrder", "2004-09-24", Dmy, CivilDate{2004, 9, 24}},
    {"IsoInMonthFirstLocale", "2004-09-24", Mdy, CivilDate{2004, 9, 24}},
    {"Year00", "01/01/00", Dmy, CivilDate{2000, 1, 1}},
    {"Year29", "31/12/29", Dmy, CivilDate{2029, 12, 31}},
    {"Year30", "01/01/30", Dmy, CivilDate{1930, 1, 1}},
    {"Year99", "01/01/99", Dmy, CivilDate{1999, 1, 1}},
    {"LeapDay2004", "29/02/2004", Dmy, CivilDate{2004, 2, 29}},
    {"LeapDay2000", "29/02/2000", Dmy, CivilDate{2000, 2, 29}},
    {"NoLeapDay1900", "29/02/1900", Dmy, std::nullopt},
    {"NoLeapDay2003", "29/02/2003", Dmy, std::nullopt},
    {"February31", "31/02/2004", Dmy, std::nullopt},
    {"April31", "31/04/2004", Dmy, std::nullopt},
    {"Month99", "99/99/1999", Dmy, std::nullopt},
    {"Month13", "01/13/2004", Dmy, std::nullopt},
    {"Day0", "00/01/2004", Dmy, std::nullopt},
    {"Year0000", "01/01/0000", Dmy, std::nullopt},
    {"DayFirstInMonthFirstLocale", "24/09/2004", Mdy, std::nullopt},
    {"OneField", "24092004", Dmy, std::nullopt},
    {"TwoFields", "24/09", Dmy, std::nullopt},
    {"FourFields", "24/09/2004/1", Dmy, std::nullopt},
    {"LetterAfter", "24/09/04x", Dmy, std::nullopt},
    {"LetterBefore", "x24/09/04", Dmy, std::nullopt},
    {"MonthName", "24 Sep 2004", Dmy, std::nullopt},
    {"ThreeDigitYear", "24/09/204", Dmy, std::nullopt},
    {"FiveDigitYear", "24/09/20041", Dmy, std::nullopt},
    {"ThreeDigitDay", "024/09/2004", Dmy, std::nullopt},
    {"IsoThreeDigitDay", "2004-09-024", Dmy, std::nullopt},
    {"Empty", "", Dmy, std::nullopt},
    {"Blanks", "   ", Dmy, std::nullopt},
    {"ManyDigits", "99999999999999999999/1/2004", Dmy, std::nullopt},
    {"MixedDelimiters", "24/09-2004", Dmy, CivilDate{2004, 9, 24}},
    {"LetterForADelimiter", "24/09x2004", Dmy, std::nullopt},
    {"TwoDelimitersInARow", "24//09/2004", Dmy, std::nullopt},
    {"DelimiterAndLetter", "24/09/x2004", Dmy, std::nullopt},
    {"BlankNotADelimiter", "24 09 2004", Dmy, std::nullopt},
    {"BlankAsADelimiter", "24 09 2004", Dmy, CivilDate{2004, 9, 24}, " "},
    {"BlanksAsADelimiter", "24  09 2004", Dmy, CivilDate{2004, 9, 24}, " /"},
    {"DelimiterNotInTheSet", "24/09/2004", Dmy, std::nullopt, "-."},
    {"ColonInTheSet", "24:09:2004", Dmy, CivilDate{2004, 9, 24}, ":"},
    {"NoDelimitersAtAll", "24/09/2004", Dmy, std::nullopt, ""},
    {"TwoByteDelimiter",
     "24\xC2\xB7"
     "09\xC2\xB7"
     "2004",
     Dmy, CivilDate{2004, 9, 24}, "/\xC2\xB7"},
    {"FirstByteOfATwoByteDelimiter",
     "24\xC2\xB8"
     "09\xC2\xB8"
     "2004",
     Dmy, std::nullopt, "\xC2\xB7"},
    // Day first where the locale names no order: only a four-digit first field is a year.
    {"TwoDigitFirstFieldIsTheDay", "24/09/04", Dmy, CivilDate{2004, 9, 24}},
    {"TwoDigitYearLast", "28/02/15", Dmy, CivilDate{2015, 2, 28}},
    {"LeapDay00", "29/02/00", Dmy, CivilDate{2000, 2, 29}},
};

TEST_P(ParseDateText, ReadsOnlyDatesThatExist) {
    const DateTextRow& row = GetParam();
    // Compares optionals, so a refusal matches only an empty expectation, and a date only an equal
    // one.
    EXPECT_EQ(ui::ParseDateText(row.text, row.order, row.delimiters), row.date) << row.text;
}

// The row names become part of the test names, so they must be unique and hold only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Texts, ParseDateText, ::testing::ValuesIn(DateTextRows),
                         testsupport::RowName);

} // namespace
