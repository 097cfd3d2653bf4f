// SPDX-License-Identifier: GPL-3.0-or-later
// Dates read and written with Qt's own locale data, as people of four locales write them.

#include "desktop/QtPlatform.h"

#include <gtest/gtest.h>

#include <QLocale>

#include <optional>
#include <ostream>
#include <string>

namespace ui {
// Placed in ui, beside CivilDate, because GoogleTest looks for it in the namespace of the type; it
// also serves the dates inside an optional. Numbers are not padded, so a failure shows 2004-9-24.
void PrintTo(const CivilDate& d, std::ostream* os) {
    *os << d.year << "-" << d.month << "-" << d.day;
}
} // namespace ui

namespace {

using ui::CivilDate;

// The tables name a locale by one of these values, and LocaleOf turns it into a QLocale only when
// the test runs.
enum class Where { GB, US, DE, FR, C };

// Built from Qt's own data, so no locale need be installed on the machine.
QLocale LocaleOf(Where where) {
    // There is no default label, so a compiler that checks switches can point out a value added to
    // Where but not handled here. C leaves the switch and gets its locale from the last line.
    switch (where) {
    case Where::GB:
        return QLocale(QLocale::English, QLocale::UnitedKingdom);
    case Where::US:
        return QLocale(QLocale::English, QLocale::UnitedStates);
    case Where::DE:
        return QLocale(QLocale::German, QLocale::Germany);
    case Where::FR:
        return QLocale(QLocale::French, QLocale::France);
    case Where::C:
        break;
    }
    return QLocale::c();
}

// One text and what it must be read as in that locale. A nullopt date means the text has to be
// refused, not read in some other order.
struct LocaleDateRow {
    const char* name;
    Where where;
    const char* text;
    std::optional<CivilDate> date;
};

void PrintTo(const LocaleDateRow& row, std::ostream* os) {
    *os << row.name;
}

class QtLocaleToDate : public ::testing::TestWithParam<LocaleDateRow> {};

// A day above 12 cannot pass for a month, so reading the fields in the wrong order gives a refusal
// and not another valid date: 09/24/2004 is September 24 for US and nothing for GB. The date is a
// Friday, which the rows with a weekday rely on.
const CivilDate September24{2004, 9, 24};

// Two-digit years land in this century: 04 is 2004, 15 is 2015 and 00 is the leap year 2000. A
// month's name may be shortened to three letters if they fit one month only; "jui" begins both
// juin and juillet and is refused. Texts are UTF-8. A hex escape runs on through any hex digit
// after it, so \xA4 can be followed directly by r but not by a letter from a to f.
const LocaleDateRow LocaleDateRows[] = {
    {"GbNumbers", Where::GB, "24/09/2004", September24},
    {"GbTwoDigitYear", Where::GB, "24.09.04", September24},
    {"GbMonthFirst", Where::GB, "09/24/2004", std::nullopt},
    {"GbShortName", Where::GB, "24-Sep-2004", September24},
    {"GbQtsShortName", Where::GB, "24-Sept-2004", September24},
    {"GbLowerCaseName", Where::GB, "24-sep-2004", September24},
    {"GbFullName", Where::GB, "24/September/2004", September24},
    {"GbNameAndTwoDigitYear", Where::GB, "24-Sep-04", September24},
    {"GbLeapDayOf2000Named", Where::GB, "29-Feb-00", CivilDate{2000, 2, 29}},
    {"GbNoSuchDayNamed", Where::GB, "31-Feb-2004", std::nullopt},
    {"GbIsoNamed", Where::GB, "2004-Sep-24", September24},
    {"GbLongForm", Where::GB, "24 September 2004", September24},
    {"GbLongFormShortName", Where::GB, "24 Sep 2004", September24},
    {"GbLongFormWithWeekday", Where::GB, "Friday, 24 September 2004", September24},
    {"GbWrongWeekday", Where::GB, "Monday, 24 September 2004", std::nullopt},
    {"GbLetterForADelimiter", Where::GB, "24/09x2004", std::nullopt},
    {"GbLetterAfterTheName", Where::GB, "24-Sepx-2004", std::nullopt},
    {"GbTwoLettersAreNoName", Where::GB, "24-Se-2004", std::nullopt},
    {"GbNotAMonth", Where::GB, "24-Foo-2004", std::nullopt},
    {"GbTwoNames", Where::GB, "24-Sep-Oct-2004", std::nullopt},
    {"GbBlankNotADelimiter", Where::GB, "24 09 2004", std::nullopt},
    {"UsNumbers", Where::US, "09/24/2004", September24},
    {"UsShortForm", Where::US, "9/24/04", September24},
    {"UsDayFirst", Where::US, "24/09/2004", std::nullopt},
    {"UsNamed", Where::US, "Sep-24-2004", September24},
    {"UsLongForm", Where::US, "September 24, 2004", September24},
    {"UsLongFormShortName", Where::US, "Sep 24, 2004", September24},
    {"UsLongFormWithWeekday", Where::US, "Friday, September 24, 2004", September24},
    {"DeNumbers", Where::DE, "24.09.2004", September24},
    {"DeShortForm", Where::DE, "24.09.04", September24},
    {"DeLongForm", Where::DE, "24. September 2004", September24},
    {"DeLongFormShortName", Where::DE, "24. Sept. 2004", September24},
    {"DeNamedBetweenPoints", Where::DE, "24.Sept.2004", September24},
    {"DeLongFormWithWeekday", Where::DE, "Freitag, 24. September 2004", September24},
    {"DeUmlaut", Where::DE, "24. M\xC3\xA4rz 2004", CivilDate{2004, 3, 24}},
    {"DeUmlautAbbreviated", Where::DE, "24-M\xC3\xA4r-2004", CivilDate{2004, 3, 24}},
    {"DeEnglishName", Where::DE, "24-Oct-2004", std::nullopt},
    {"FrNamed", Where::FR, "24-juil-2004", CivilDate{2004, 7, 24}},
    {"FrAmbiguousStart", Where::FR, "24-jui-2004", std::nullopt},
    {"FrLongForm", Where::FR, "24 septembre 2004", September24},
    {"FrLongFormShortName", Where::FR, "24 sept. 2004", September24},
    // No order named: day first, unless the first field is a four-digit year.
    {"CDayFirst", Where::C, "24/09/2004", September24},
    {"CTwoDigitYear", Where::C, "24/09/04", September24},
    {"CLastDayOfFebruary", Where::C, "28/02/15", CivilDate{2015, 2, 28}},
    {"CYearFirst", Where::C, "2004-09-24", September24},
    {"CMonthFirst", Where::C, "09/24/2004", std::nullopt},
    {"CShortForm", Where::C, "24 Sep 2004", September24},
    {"CNamed", Where::C, "24-Sep-2004", September24},
};

TEST_P(QtLocaleToDate, ReadsWhatPeopleOfTheLocaleWrite) {
    const LocaleDateRow& row = GetParam();
    // The locale is passed in, so the result does not depend on the settings of the machine
    // running the test.
    const desktop::QtLocale locale(LocaleOf(row.where));
    // The second argument lists the characters that may separate the fields. A blank is not among
    // them, which is why "24 09 2004" is refused while "24 September 2004" is read as the locale's
    // long form.
    EXPECT_EQ(locale.ToDate(row.text, "/-."), row.date) << row.text;
}

INSTANTIATE_TEST_SUITE_P(Texts, QtLocaleToDate, ::testing::ValuesIn(LocaleDateRows),
                         [](const auto& row) { return std::string(row.param.name); });

struct ShortDateRow {
    const char* name;
    Where where;
    const char* text; // of 2026-12-20
};

void PrintTo(const ShortDateRow& row, std::ostream* os) {
    *os << row.name;
}

class QtLocaleShortDate : public ::testing::TestWithParam<ShortDateRow> {};

// The number of year digits follows the locale's own short form: four for GB, two for US and DE.
// Day 20 cannot be a month, so each text shows its order of fields plainly.
const ShortDateRow ShortDateRows[] = {
    {"GB", Where::GB, "20/12/2026"},
    {"US", Where::US, "12/20/26"},
    {"DE", Where::DE, "20.12.26"},
    // The C locale's short form names the month, so the date is written year first.
    {"C", Where::C, "2026-12-20"},
};

// Besides the exact text, the test demands that the two methods fit together: what ShortDate
// writes, ToDate must read as the same day in the same locale. A change to one of them may
// therefore need a change to the other.
TEST_P(QtLocaleShortDate, WritesTodayAsTheDateTestReadsItBack) {
    const ShortDateRow& row = GetParam();
    const desktop::QtLocale locale(LocaleOf(row.where));
    // A fixed day and not the clock's, since the expected texts are written out in the table.
    const CivilDate today{2026, 12, 20};
    EXPECT_EQ(locale.ShortDate(today), row.text);
    // The century has to survive although US and DE do not write it: "12/20/26" must come back as
    // 2026.
    EXPECT_EQ(locale.ToDate(locale.ShortDate(today), "/-."), today);
}

INSTANTIATE_TEST_SUITE_P(Locales, QtLocaleShortDate, ::testing::ValuesIn(ShortDateRows),
                         [](const auto& row) { return std::string(row.param.name); });

} // namespace
