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

#include <unistd.h>

namespace desktop {

ui::CivilDate QtClock::Today() const {
    const QDate d = QDate::currentDate();
    return {d.year(), d.month(), d.day()};
}

namespace {

// The order of day, month and year in a Qt date format, or empty when the form is not all
// numbers between delimiters (a month name, say).
std::optional<ui::DateOrder> NumericOrder(const QString& format) {
    if (format.contains(QLatin1String("MMM")) || format.contains(QLatin1String("ddd")))
        return std::nullopt;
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

} // namespace

QtLocale::QtLocale() {
    const QLocale locale = QLocale::system();
    m_format = locale.dateFormat(QLocale::ShortFormat);
    if (auto order = NumericOrder(m_format)) {
        m_order = *order;
    } else {
        m_format = QStringLiteral("yyyy-MM-dd");
        m_order = ui::DateOrder::YearMonthDay;
    }
    const QString point = locale.decimalPoint();
    if (point.size() == 1 && point.at(0).unicode() < 128)
        m_decimal = static_cast<char>(point.at(0).unicode());
}

std::string QtLocale::ShortDate(const ui::CivilDate& date) const {
    return QDate(date.year, date.month, date.day).toString(m_format).toStdString();
}

std::optional<ui::CivilDate> QtLocale::ToDate(std::string_view text) const {
    return ui::ParseDateText(text, m_order);
}

std::shared_ptr<const ui::Image> QtImageLoader::Load(const std::string& path) {
    // Qt would open a FIFO by name and wait in it for ever: only a regular file is read, from
    // the descriptor that was checked.
    const data::RegularFile opened = data::OpenRegularFile(path);
    if (opened.descriptor < 0)
        return nullptr;
    QFile file;
    if (!file.open(opened.descriptor, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(opened.descriptor);
        return nullptr;
    }
    // Opened by name, the reader would take the format from the suffix first; so it does here.
    QImageReader reader(&file, QFileInfo(QString::fromStdString(path)).suffix().toLatin1());
    const QImage image = reader.read();
    if (image.isNull())
        return nullptr;
    return std::make_shared<QtImage>(QPixmap::fromImage(image));
}

void QtBeeper::Beep() {
    QApplication::beep();
}

void QtMessageBoxes::Show(const std::string& title, const std::string& text, ui::MessageIcon) {
    QMessageBox box(QMessageBox::Critical, QString::fromStdString(title),
                    QString::fromStdString(text), QMessageBox::Ok);
    box.setObjectName(QStringLiteral("CriticalMessage"));
    box.exec();
}

void QtHelpViewer::ShowContext(const std::string& helpFile, int) {
    const QFileInfo file(QString::fromStdString(helpFile));
    if (file.exists())
        QDesktopServices::openUrl(QUrl::fromLocalFile(file.absoluteFilePath()));
}

} // namespace desktop
