// SPDX-License-Identifier: GPL-3.0-or-later
// The module that the window opens the first time "Print results" is pressed: the desktop's
// print dialog, then the record on one page. Its one entry is looked up by name; the window
// declares the same signature where it opens the module.

#include "RecordPage.h"

#include <QPrintDialog>
#include <QPrinter>

namespace {

enum Outcome : int { Printed = 0, Cancelled = 1, Failed = 2 };

} // namespace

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
    reason = printing::PaintRecord(printer, record, picture, QDate::currentDate());
    if (reason.isEmpty() && printer.printerState() == QPrinter::Error)
        reason = QStringLiteral("the printer reported an error");
    return reason.isEmpty() ? Printed : Failed;
}

// The record painted on a device the caller has set up, such as a PDF file: empty when done,
// else the reason.
extern "C" Q_DECL_EXPORT void VeltrumPaintRecord(QPagedPaintDevice& device,
                                                 const ui::Record& record, const QImage& picture,
                                                 const QDate& printed, QString& reason) {
    reason = printing::PaintRecord(device, record, picture, printed);
}
