// SPDX-License-Identifier: GPL-3.0-or-later
#include "RecordPage.h"

#include <QAbstractTextDocumentLayout>
#include <QFontMetrics>
#include <QLocale>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <QUrl>

#include <cmath>

namespace printing {

namespace {

QString Html(const std::string& text) {
    return QString::fromStdString(text).toHtmlEscaped();
}

// The notes keep their line breaks; the window writes them as CR LF.
QString NotesText(const std::string& notes) {
    QString text = QString::fromStdString(notes);
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return text;
}

QString NotesHtml(const QString& notes) {
    QString text = notes.toHtmlEscaped();
    text.replace(QLatin1Char('\n'), QStringLiteral("<br>"));
    return text;
}

QString Row(const QString& name, const QString& value) {
    return QStringLiteral("<tr><td class='name'>%1</td><td>%2</td></tr>").arg(name, value);
}

QString Metres(double value) {
    return QString::number(value, 'f', std::floor(value) == value ? 0 : 1);
}

QString PrecisionText(int metres) {
    return metres >= 1000 ? QStringLiteral("%1 km").arg(metres / 1000)
                          : QStringLiteral("%1 m").arg(metres);
}

QString GridText(const ui::Record& r) {
    QString text = Html(r.gridReference);
    if (r.point)
        text += QStringLiteral("<br><span class='small'>British National Grid: E %1 m, N %2 m, "
                               "the centre of a %3 square</span>")
                    .arg(Metres(r.point->easting), Metres(r.point->northing),
                         PrecisionText(r.point->precision));
    else
        text += QStringLiteral("<br><span class='small'>not an Ordnance Survey grid "
                               "reference</span>");
    return text;
}

// The range of the age, with its planting years; or why there is none.
QString RangeText(const ui::Record& r) {
    if (r.range.Empty())
        return QStringLiteral("none: no neighbouring site category gives an age");
    return QStringLiteral("%1 to %2 years (planted %3 to %4)")
        .arg(*r.range.ageLow)
        .arg(*r.range.ageHigh)
        .arg(*r.range.plantedLow)
        .arg(*r.range.plantedHigh);
}

QString UnitName(const std::string& unit) {
    if (unit == "Feet")
        return QStringLiteral("feet and inches (feet.inches)");
    if (unit == "In")
        return QStringLiteral("inches");
    if (unit == "Cm")
        return QStringLiteral("cm");
    if (unit == "MM")
        return QStringLiteral("mm");
    if (unit == "Meters")
        return QStringLiteral("metres");
    return Html(unit);
}

constexpr double PageMarginMm = 15;
constexpr int LargestPoints = 11;
constexpr int SmallestPoints = 7;
// The notes that the first page cannot hold, on the pages after it.
constexpr int ContinuedPoints = 10;
constexpr int FooterPoints = 8;

QFont TextFont(int points) {
    QFont font(QStringLiteral("Liberation Sans"), points);
    font.setStyleHint(QFont::SansSerif);
    return font;
}

QString Footer(const ui::Record& r, const QDate& printed) {
    return QStringLiteral("Veltrum %1. Printed on %2.")
        .arg(QString::fromStdString(r.version), printed.toString(Qt::ISODate));
}

QString PageOf(int page, int pages) {
    return QStringLiteral("Page %1 of %2.").arg(page).arg(pages);
}

// Where notes may be cut within their first `length` characters: after the last whole line
// where that leaves out no more than a few lines of text, else after the last blank, else at
// `length` itself; never inside a character.
qsizetype CutBefore(const QString& notes, qsizetype length) {
    constexpr qsizetype FewLines = 300;
    if (length >= notes.size())
        return notes.size();
    if (length <= 0)
        return 0;
    const qsizetype line = notes.lastIndexOf(QLatin1Char('\n'), length - 1);
    if (line >= 0 && length - (line + 1) <= FewLines)
        return line + 1;
    for (qsizetype at = length; at > 0; --at)
        if (notes[at - 1].isSpace())
            return at;
    return notes[length].isLowSurrogate() ? length - 1 : length;
}

} // namespace

QString RecordHtml(const ui::Record& r, bool hasPicture, const QDate& printed,
                   const FirstPageNotes& notes) {
    QString html = QStringLiteral("<html><head><style>"
                                  "body { color: black; }"
                                  "h1 { font-size: 160%; margin-bottom: 0; }"
                                  "h2 { font-size: 115%; margin-top: 14px; margin-bottom: 4px; }"
                                  "td { padding: 2px 6px 2px 0; vertical-align: top; }"
                                  "td.name { font-weight: bold; padding-right: 12px; }"
                                  "td.figure { text-align: right; padding-right: 4px; }"
                                  ".small { font-size: 85%; }"
                                  ".age { font-size: 150%; font-weight: bold; }"
                                  "</style></head><body>");
    html += QStringLiteral("<h1>Veltrum: estimated age of a tree</h1>");
    html += QStringLiteral("<p class='small'>Estimated from the girth of the stem by the "
                           "method of FCIN12 (J. White, 1998)</p>");

    html += QStringLiteral("<table width='100%' cellspacing='0'><tr><td>");
    html += QStringLiteral("<h2>The tree</h2><table cellspacing='0' cellpadding='3'>");
    html += Row(QStringLiteral("Tree type"), Html(r.treeType));
    html += Row(QStringLiteral("Species"), QStringLiteral("<i>%1</i>").arg(Html(r.species)));
    html += Row(QStringLiteral("Location"), Html(r.location));
    html += Row(QStringLiteral("Grid reference"), GridText(r));
    html += Row(QStringLiteral("Date measured"), Html(r.measureDate));
    html += Row(QStringLiteral("Site category"), Html(r.category));
    html +=
        Row(QStringLiteral("Girth"), QStringLiteral("%1 %2").arg(Html(r.girth), UnitName(r.unit)));
    html += Row(QStringLiteral("Decline years"), QStringLiteral("%1 years").arg(r.declineYears));
    html += QStringLiteral("</table></td>");
    if (hasPicture)
        html += QStringLiteral("<td align='right' width='30%'><img src='record:picture' "
                               "width='146'></td>");
    html += QStringLiteral("</tr></table>");

    html += QStringLiteral("<h2>The estimate</h2><table cellspacing='0' cellpadding='3'>");
    // The last two, the age and the planting year, stand out as the window shows them.
    for (std::size_t i = 0; i < r.figures.size(); ++i) {
        const ui::RecordFigure& figure = r.figures[i];
        const bool result = i + 2 >= r.figures.size();
        html +=
            QStringLiteral("<tr><td class='name'>%1</td><td class='figure'>%2</td>"
                           "<td>%3</td></tr>")
                .arg(Html(figure.name),
                     result ? QStringLiteral("<span class='age'>%1</span>").arg(Html(figure.text))
                            : Html(figure.text),
                     Html(figure.unit));
    }
    html += QStringLiteral("<tr><td class='name'>Age range</td><td colspan='2'>%1</td></tr>")
                .arg(RangeText(r));
    html += QStringLiteral("<tr><td class='name'>Cautions</td><td colspan='2'>%1</td></tr>")
                .arg(r.cautions.empty() ? QStringLiteral("none") : Html(r.cautions));
    html += QStringLiteral("</table>");
    html += QStringLiteral("<p class='small'>Tree's age = core age + outer stem age + decline "
                           "years; the planting year is the current year less the age. The range "
                           "spans the age and the ages with the nearest site categories either "
                           "side that have figures for the tree type.</p>");

    html += QStringLiteral("<h2>Notes</h2><p>%1").arg(NotesHtml(notes.text));
    if (notes.pages > 1)
        html += QStringLiteral("%1<b><i>The notes continue on page 2.</i></b>")
                    .arg(notes.text.isEmpty() || notes.text.endsWith(QLatin1Char('\n'))
                             ? QString()
                             : QStringLiteral("<br>"));
    html += QStringLiteral("</p>");

    html += QStringLiteral(
        "<h2>Method and source</h2>"
        "<p class='small'>J. White (1998), \"Estimating the age of large and veteran trees in "
        "Britain\", Forestry Commission Information Note 12 (FCIN12). A tree first grows a core "
        "whose age and ring width depend on its type and its site; after that it is taken to add "
        "the same area of wood each year as in the core's last year.</p>"
        "<p class='small'><b>Treat the age as an estimate.</b> Ages from girth are rough: "
        "published checks on single trees found a mean deviation of 26 % (Ranius, Niklasson "
        "&amp; Berg 2009, Ecoscience 16(2), pasture oaks); Veltrum's own check on 19 trees of "
        "known age found its ages 76 % too high on average. Weigh the result with records, "
        "old maps and ring counts, and quote it as a round figure.</p>");

    QString footer = Footer(r, printed);
    if (notes.pages > 1)
        footer += QLatin1Char(' ') + PageOf(1, notes.pages);
    html += QStringLiteral("<p class='small'>%1</p>").arg(footer.toHtmlEscaped());
    html += QStringLiteral("</body></html>");
    return html;
}

namespace {

// The record's first page, laid out on the device's page.
class FirstPage {
public:
    FirstPage(QPagedPaintDevice& device, const QSize& page, const ui::Record& record,
              const QImage& picture, const QDate& printed)
        : m_record(record), m_hasPicture(!picture.isNull()), m_printed(printed) {
        m_document.documentLayout()->setPaintDevice(&device);
        if (m_hasPicture)
            m_document.addResource(QTextDocument::ImageResource,
                                   QUrl(QStringLiteral("record:picture")), picture);
        m_document.setPageSize(page);
    }

    // Laid out with these notes at this size: whether it fits on the page.
    bool Fits(const FirstPageNotes& notes, int points) {
        m_document.setDefaultFont(TextFont(points));
        m_document.setHtml(RecordHtml(m_record, m_hasPicture, m_printed, notes));
        return m_document.pageCount() <= 1;
    }

    QTextDocument& Document() { return m_document; }

private:
    const ui::Record& m_record;
    bool m_hasPicture;
    QDate m_printed;
    QTextDocument m_document;
};

// The notes the first page cannot hold, on pages of their own, each with the footer.
class ContinuedNotes {
public:
    ContinuedNotes(QPagedPaintDevice& device, const QSize& page, const QString& notes) {
        m_document.documentLayout()->setPaintDevice(&device);
        m_document.setDefaultFont(TextFont(ContinuedPoints));
        const QFontMetrics footer(TextFont(FooterPoints), &device);
        m_footerHeight = 3 * footer.height();
        m_pageSize = QSize(page.width(), page.height() - m_footerHeight);
        m_document.setPageSize(m_pageSize);
        m_document.setHtml(QStringLiteral("<html><body style='color: black;'>"
                                          "<h2 style='font-size: 115%;'>Notes, continued</h2>"
                                          "<p>%1</p></body></html>")
                               .arg(NotesHtml(notes)));
    }

    int Pages() { return m_document.pageCount(); }

    // Page `index` of these, with its footer. Each line is painted on the one page the layout
    // gave it, so that no line is also written, clipped out of sight, into the page before or
    // after.
    void Paint(QPainter& painter, int index, const QString& footer) {
        const qreal top = index * m_pageSize.height();
        painter.save();
        painter.setPen(Qt::black);
        for (QTextBlock block = m_document.begin(); block.isValid(); block = block.next()) {
            const QPointF at = m_document.documentLayout()->blockBoundingRect(block).topLeft();
            const QTextLayout* layout = block.layout();
            for (int i = 0; i < layout->lineCount(); ++i) {
                const QTextLine line = layout->lineAt(i);
                if (std::floor((at.y() + line.y()) / m_pageSize.height()) == index)
                    line.draw(&painter, at - QPointF(0, top));
            }
        }
        painter.setFont(TextFont(FooterPoints));
        painter.drawText(QRectF(0, m_pageSize.height(), m_pageSize.width(), m_footerHeight),
                         Qt::AlignLeft | Qt::AlignBottom, footer);
        painter.restore();
    }

private:
    QTextDocument m_document;
    QSize m_pageSize;
    int m_footerHeight = 0;
};

// The longest beginning of the notes that leaves the first page whole, at the smallest size.
qsizetype NotesThatFit(FirstPage& first, const QString& notes) {
    // Written as if the notes took many pages, the widest the page numbers can be.
    const auto fits = [&](qsizetype length) {
        return first.Fits(FirstPageNotes{notes.left(CutBefore(notes, length)), 9999},
                          SmallestPoints);
    };
    qsizetype low = 0; // fits, or nothing does
    qsizetype high = notes.size();
    while (low < high) {
        const qsizetype middle = low + (high - low + 1) / 2;
        if (fits(middle))
            low = middle;
        else
            high = middle - 1;
    }
    return CutBefore(notes, low);
}

} // namespace

QString PaintRecord(QPagedPaintDevice& device, const ui::Record& record, const QImage& picture,
                    const QDate& printed) {
    device.setPageMargins(QMarginsF(PageMarginMm, PageMarginMm, PageMarginMm, PageMarginMm),
                          QPageLayout::Millimeter);
    const QRect page = device.pageLayout().paintRectPixels(device.logicalDpiX());
    if (page.isEmpty())
        return QStringLiteral("the page has no room to print on");

    // The whole record on one page, from 11 points down to 7 until it fits; notes that even 7
    // points cannot hold are cut at the end of a line or at a blank, marked, and continue on the
    // pages after it, so that the method, its caution and the footer stay on the first.
    const QString notes = NotesText(record.notes);
    FirstPage first(device, page.size(), record, picture, printed);
    bool fits = false;
    for (int points = LargestPoints; points >= SmallestPoints && !fits; --points)
        fits = first.Fits(FirstPageNotes{notes, 1}, points);
    std::unique_ptr<ContinuedNotes> continued;
    if (!fits && !notes.isEmpty()) {
        const qsizetype shown = NotesThatFit(first, notes);
        continued = std::make_unique<ContinuedNotes>(device, page.size(), notes.mid(shown));
        first.Fits(FirstPageNotes{notes.left(shown), 1 + continued->Pages()}, SmallestPoints);
    }

    QPainter painter;
    if (!painter.begin(&device))
        return QStringLiteral("the printer could not be started");
    first.Document().drawContents(&painter, QRectF(0, 0, page.width(), page.height()));
    if (continued) {
        const int pages = 1 + continued->Pages();
        for (int index = 0; index + 1 < pages; ++index) {
            if (!device.newPage())
                return QStringLiteral("the printer did not start page %1").arg(index + 2);
            continued->Paint(painter, index,
                             Footer(record, printed) + QLatin1Char(' ') + PageOf(index + 2, pages));
        }
    }
    if (!painter.end())
        return QStringLiteral("the printer did not finish the page");
    return {};
}

} // namespace printing
