// SPDX-License-Identifier: GPL-3.0-or-later
#include "desktop/QtPlatform.h"

#include "data/FileSystem.h"

#include <QApplication>
#include <QDate>
#include <QDesktopServices>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QLocale>
#include <QMessageBox>
#include <QUrl>

#include <algorithm>

#include <unistd.h>

namespace desktop {

ui::CivilDate QtClock::Today() const {
    const QDate d = QDate::currentDate();
    return {d.year(), d.month(), d.day()};
}

namespace {

bool IsNumeric(const QString& format) {
    return !format.contains(QLatin1String("MMM")) && !format.contains(QLatin1String("ddd"));
}

// The order of day, month and year in a Qt date format, the month a number or a name.
std::optional<ui::DateOrder> FieldOrder(const QString& format) {
    const qsizetype d = format.indexOf(QLatin1Char('d'));
    const qsizetype m = format.indexOf(QLatin1Char('M'));
    const qsizetype y = format.indexOf(QLatin1Char('y'));
    if (d < 0 || m < 0 || y < 0)
        return std::nullopt;
    if (y < m && m < d)
        return ui::DateOrder::YearMonthDay;
    if (m < d && d < y)
        return ui::DateOrder::MonthDayYear;
    if (d < m && m < y)
        return ui::DateOrder::DayMonthYear;
    return std::nullopt;
}

bool IsBlankOrComma(QChar c) {
    return c == QLatin1Char(' ') || c == QLatin1Char(',');
}

// A date form without a day of the week at its start or end ('dddd, d MMMM yyyy').
QString WithoutWeekday(QString form) {
    const QLatin1String weekday("dddd");
    if (form.startsWith(weekday)) {
        form.remove(0, weekday.size());
        while (!form.isEmpty() && IsBlankOrComma(form.front()))
            form.remove(0, 1);
    } else if (form.endsWith(weekday)) {
        form.chop(weekday.size());
        while (!form.isEmpty() && IsBlankOrComma(form.back()))
            form.chop(1);
    }
    return form;
}

// A date form with its month name written as `month` ("MMM" short, "MMMM" long).
QString WithMonthName(QString form, QLatin1String month) {
    const qsizetype at = form.indexOf(QLatin1String("MMM"));
    qsizetype end = at;
    while (end < form.size() && form.at(end) == QLatin1Char('M'))
        ++end;
    return form.replace(at, end - at, month);
}

// The locale's own forms that name the month: its long and short date forms, the long one
// also without the day of the week ('24 September 2004'), each also with the month's short
// name ('24 Sept 2004').
QStringList NamedForms(const QLocale& locale) {
    const QString longForm = locale.dateFormat(QLocale::LongFormat);
    QStringList forms;
    for (const QString& form :
         {longForm, WithoutWeekday(longForm), locale.dateFormat(QLocale::ShortFormat)}) {
        if (!form.contains(QLatin1String("MMM")))
            continue;
        forms << WithMonthName(form, QLatin1String("MMMM"))
              << WithMonthName(form, QLatin1String("MMM"));
    }
    forms.removeDuplicates();
    return forms;
}

QString WithoutFinalPoint(QString name) {
    if (name.endsWith(QLatin1Char('.')))
        name.chop(1);
    return name;
}

// The month that a word names in the locale: its long or short name in any case, or the start
// (three letters or more) of the long name of only one month ('Sep', 'Sept', 'sept' for
// September wherever its short name is one of them).
int MonthOfWord(const QLocale& locale, QStringView word) {
    constexpr QLocale::FormatType Long = QLocale::LongFormat, Short = QLocale::ShortFormat;
    for (int month = 1; month <= 12; ++month) {
        for (const QString& name :
             {locale.monthName(month, Long), locale.standaloneMonthName(month, Long),
              WithoutFinalPoint(locale.monthName(month, Short)),
              WithoutFinalPoint(locale.standaloneMonthName(month, Short))}) {
            if (word.compare(name, Qt::CaseInsensitive) == 0)
                return month;
        }
    }
    if (word.size() < 3)
        return 0;
    int found = 0;
    for (int month = 1; month <= 12; ++month) {
        if (locale.monthName(month, Long).startsWith(word, Qt::CaseInsensitive) ||
            locale.standaloneMonthName(month, Long).startsWith(word, Qt::CaseInsensitive)) {
            if (found != 0)
                return 0;
            found = month;
        }
    }
    return found;
}

bool HasLetter(QStringView text) {
    return std::any_of(text.begin(), text.end(), [](QChar c) { return c.isLetter(); });
}

} // namespace

QtLocale::QtLocale() : QtLocale(QLocale::system()) {}

QtLocale::QtLocale(const QLocale& locale) : m_locale(locale) {
    const QString shortForm = locale.dateFormat(QLocale::ShortFormat);
    const std::optional<ui::DateOrder> order =
        locale.language() == QLocale::C ? std::nullopt : FieldOrder(shortForm);
    // Day first where the locale names no order: the order of the method's home.
    m_order = order.value_or(ui::DateOrder::DayMonthYear);
    m_format = order && IsNumeric(shortForm) ? shortForm : QStringLiteral("yyyy-MM-dd");
    const QString point = locale.decimalPoint();
    if (point.size() == 1 && point.at(0).unicode() < 128)
        m_decimal = static_cast<char>(point.at(0).unicode());
}

std::string QtLocale::ShortDate(const ui::CivilDate& date) const {
    return QDate(date.year, date.month, date.day).toString(m_format).toStdString();
}

std::optional<ui::CivilDate> QtLocale::ToDate(std::string_view text,
                                              std::string_view delimiters) const {
    if (std::optional<ui::CivilDate> date = ui::ParseDateText(text, m_order, delimiters))
        return date;
    const QString written =
        QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())).trimmed();
    // Texts of numbers alone are read above, by the program's own rules for years.
    if (!HasLetter(written))
        return std::nullopt;
    return ToDateWithMonthName(written, delimiters);
}

std::optional<ui::CivilDate> QtLocale::ToDateWithMonthName(const QString& text,
                                                           std::string_view delimiters) const {
    // The first word that names a month.
    qsizetype start = 0, length = 0;
    int month = 0;
    for (qsizetype i = 0; i < text.size() && month == 0; i += std::max<qsizetype>(length, 1)) {
        start = i;
        length = 0;
        while (start + length < text.size() && text.at(start + length).isLetter())
            ++length;
        if (length > 0)
            month = MonthOfWord(m_locale, QStringView(text).mid(start, length));
    }
    if (month == 0)
        return std::nullopt;

    // The numeric forms with the month named ('24-Sep-2004', '24-Sept.-04'): the number in its
    // place, read as numbers are, so that two-digit years and leap days follow the same rules.
    QString numbered = text;
    qsizetype named = length;
    if (start + named < text.size() && text.at(start + named) == QLatin1Char('.') &&
        !(start + named + 1 < text.size() && text.at(start + named + 1).isDigit()))
        ++named;
    numbered.replace(start, named, QString::number(month));
    if (!HasLetter(numbered)) {
        const QByteArray bytes = numbered.toUtf8();
        const std::string_view numbers(bytes.constData(), static_cast<std::size_t>(bytes.size()));
        if (std::optional<ui::CivilDate> date = ui::ParseDateText(numbers, m_order, delimiters))
            return date;
    }

    // The locale's own forms ('Friday, 24 September 2004', 'September 24, 2004'), as written
    // and with the month spelt out in full.
    QString spelt = text;
    spelt.replace(start, length, m_locale.monthName(month, QLocale::LongFormat));
    for (const QString& form : NamedForms(m_locale)) {
        for (const QString& candidate : {text, spelt}) {
            const QDate date = m_locale.toDate(candidate, form);
            if (!date.isValid())
                continue;
            int year = date.year();
            // Qt reads two-digit years as 19xx.
            if (!form.contains(QLatin1String("yyyy")) && form.contains(QLatin1String("yy")))
                year = ui::YearOfTwoDigits(year % 100);
            if (!QDate::isValid(year, date.month(), date.day()))
                return std::nullopt;
            return ui::CivilDate{year, date.month(), date.day()};
        }
    }
    return std::nullopt;
}

std::shared_ptr<const ui::Image> QtImageLoader::Load(const std::string& path) {
    // Qt would open a FIFO by name and wait in it for ever: only a regular file is read, from
    // the descriptor that was checked.
    const data::RegularFile opened = data::OpenRegularFile((m_folder / path).string());
    if (opened.descriptor < 0)
        return nullptr;
    QFile file;
    if (!file.open(opened.descriptor, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(opened.descriptor);
        return nullptr;
    }
    // The content decides the format, not the name: a JPEG saved as "oak.png" is a JPEG. The
    // format that the suffix names is tried first, on its own, so that a picture named for what
    // it is loads no other image plugin (a PNG none at all); only a picture that it does not fit
    // is offered to every reader Qt has.
    QImageReader named(&file, QFileInfo(QString::fromStdString(path)).suffix().toLatin1());
    named.setAutoDetectImageFormat(false);
    QImage image;
    if (named.canRead()) {
        image = named.read();
    } else if (file.seek(0)) {
        QImageReader reader(&file);
        reader.setDecideFormatFromContent(true);
        image = reader.read();
    }
    if (image.isNull())
        return nullptr;
    return std::make_shared<QtImage>(QPixmap::fromImage(image));
}

void QtBeeper::Beep() {
    QApplication::beep();
}

void QtMessageBoxes::Show(const std::string& title, const std::string& text, ui::MessageIcon icon) {
    const bool critical = icon == ui::MessageIcon::Critical;
    QMessageBox box(critical ? QMessageBox::Critical : QMessageBox::Information,
                    QString::fromStdString(title), QString::fromStdString(text), QMessageBox::Ok);
    box.setObjectName(critical ? QStringLiteral("CriticalMessage")
                               : QStringLiteral("InformationMessage"));
    box.exec();
}

void QtHelpViewer::ShowContext(const std::string& helpFile, int) {
    const QFileInfo file(QString::fromStdString((m_folder / helpFile).string()));
    if (file.exists())
        QDesktopServices::openUrl(QUrl::fromLocalFile(file.absoluteFilePath()));
}

} // namespace desktop
