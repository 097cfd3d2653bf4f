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

// The page as rich text; the picture, where there is one, is the document's resource
// "record:picture".
QString RecordHtml(const ui::Record& record, bool hasPicture, const QDate& printed);

// Lays the record out on the device's page and paints it: one page whatever the notes hold,
// the text made smaller where needed and the notes cut short only where even the smallest
// text cannot hold them. Empty when printed, else the reason.
QString PaintRecord(QPagedPaintDevice& device, const ui::Record& record, const QImage& picture,
                    const QDate& printed);

} // namespace printing
