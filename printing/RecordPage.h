// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The printed record of an estimate: one page of text, laid out for A4 and Letter alike and
// legible in black and white, with the tree's picture beside its details.

#include "ui/Record.h"

#include <QDate>
#include <QImage>
#include <QString>

#include <memory>

class QPagedPaintDevice;
class QTextDocument;

namespace printing {

// The notes that the first page shows: all of them on a record of one page, or their
// beginning, marked as continued on the `pages - 1` pages after it.
struct FirstPageNotes {
    QString text; // line breaks as LF
    int pages = 1;
};

// The first page as rich text, with the notes given; the picture, where there is one, is the
// document's resource "record:picture".
QString RecordHtml(const ui::Record& record, bool hasPicture, const QDate& printed,
                   const FirstPageNotes& notes);

// Lays the record out on the device's page and paints it: one page, the text made smaller
// where needed; where even the smallest text cannot hold the notes, the first page still holds
// the whole record with the beginning of the notes, marked as continued, and the rest of the
// notes follows on pages of their own. Empty when printed, else the reason.
QString PaintRecord(QPagedPaintDevice& device, const ui::Record& record, const QImage& picture,
                    const QDate& printed);

} // namespace printing
