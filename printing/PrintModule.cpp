// SPDX-License-Identifier: GPL-3.0-or-later
// The module that the window opens the first time "Print results" is pressed: the desktop's
// print dialog, then the record on its page. Its entries are looked up by name; the window
// declares the same signatures where it opens the module.

#include "RecordPage.h"

#include <QFileInfo>
#include <QPdfWriter>
#include <QPrintDialog>
#include <QPrinter>
#include <QSaveFile>

namespace {

enum Outcome : int { Printed = 0, Cancelled = 1, Failed = 2 };

// Qt's PDF engine does not look at its writes, and it truncates the file before the first: a
// full disk would leave a cut, unreadable file in place of the one the user agreed to replace.
// The PDF goes to a file of its own beside the target, through a writer whose every write is
// checked, and takes the target's name only once it is whole and on disk; until then the old
// file is as it was. The writer is set up as the dialog set the printer.
QString PrintToPdfFile(const QPrinter& printer, const ui::Record& record, const QImage& picture,
                       const QDate& printed) {
    const QString path = printer.outputFileName();
    const bool existed = QFileInfo::exists(path);
    const auto failed = [&](const QString& why) {
        return QStringLiteral("%1 while writing %2; %3")
            .arg(why, path,
                 existed ? QStringLiteral("the file is as it was")
                         : QStringLiteral("no file was written"));
    };
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return failed(file.errorString());
    QString reason;
    {
        QPdfWriter writer(&file);
        writer.setPdfVersion(printer.pdfVersion());
        writer.setResolution(printer.resolution());
        writer.setPageLayout(printer.pageLayout());
        writer.setTitle(printer.docName());
        writer.setCreator(printer.creator());
        // The one thing in colour is the picture; a grey print greys it as the printer would.
        const QImage shown = printer.colorMode() == QPrinter::GrayScale
                                 ? picture.convertToFormat(QImage::Format_Grayscale8)
                                 : picture;
        reason = printing::PaintRecord(writer, record, shown, printed);
    }
    if (!reason.isEmpty()) {
        file.cancelWriting();
        return reason;
    }
    if (!file.commit())
        return failed(file.errorString());
    return {};
}

// The record on the printer as the dialog, or the caller, has set it up: empty when printed,
// else the reason.
QString PrintOn(QPrinter& printer, const ui::Record& record, const QImage& picture,
                const QDate& printed) {
    if (printer.outputFormat() == QPrinter::PdfFormat && !printer.outputFileName().isEmpty())
        return PrintToPdfFile(printer, record, picture, printed);
    QString reason = printing::PaintRecord(printer, record, picture, printed);
    if (reason.isEmpty() && printer.printerState() == QPrinter::Error)
        reason = QStringLiteral("the printer reported an error");
    return reason;
}

} // namespace

// The build the module is of; the program opens it only when this is its own.
extern "C" Q_DECL_EXPORT ui::ModuleBuild VeltrumModuleBuild() {
    constexpr std::uint64_t layout = ui::RecordLayout();
    return {ui::ProgramVersion, layout};
}

extern "C" Q_DECL_EXPORT int VeltrumPrintRecord(const ui::Record& record, const QImage& picture,
                                                QWidget* parent, QString& reason) {
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(QStringLiteral("Veltrum - %1").arg(QString::fromStdString(record.treeType)));
    printer.setCreator(QStringLiteral("Veltrum %1").arg(QString::fromStdString(record.version)));
    QPrintDialog dialog(&printer, parent);
    dialog.setObjectName(QStringLiteral("PrintDialog"));
    dialog.setWindowTitle(QStringLiteral("Print results"));
    if (dialog.exec() != QDialog::Accepted)
        return Cancelled;
    reason = PrintOn(printer, record, picture, QDate::currentDate());
    return reason.isEmpty() ? Printed : Failed;
}

// The record printed as "Print results" prints it once the dialog is closed, on a printer the
// caller has set up, such as a PDF file: empty when done, else the reason.
extern "C" Q_DECL_EXPORT void VeltrumPrintOn(QPrinter& printer, const ui::Record& record,
                                             const QImage& picture, const QDate& printed,
                                             QString& reason) {
    reason = PrintOn(printer, record, picture, printed);
}
