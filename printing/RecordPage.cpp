// SPDX-License-Identifier: GPL-3.0-or-later
#include "RecordPage.h"

#include <QAbstractTextDocumentLayout>
#include <QLocale>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QTextDocument>
#include <QUrl>

#include <cmath>

namespace printing {

namespace {

QString Html(const std::string& text) {
    return QString::fromStdString(text).toHtmlEscaped();
}

// The notes keep their line breaks; the window writes them as CR LF.
QString NotesHtml(const std::string& notes) {
    QString text = QString::fromStdString(notes);
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text = text.toHtmlEscaped();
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

} // namespace

QString RecordHtml(const ui::Record& r, bool hasPicture, const QDate& printed) {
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
    html += QStringLiteral("</table>");
    html += QStringLiteral("<p class='small'>Tree's age = core age + outer stem age + decline "
                           "years. The planting year is the current year of the estimate less "
                           "the age.</p>");

    html += QStringLiteral("<h2>Notes</h2><p>%1</p>").arg(NotesHtml(r.notes));

    html += QStringLiteral(
        "<h2>Method and source</h2>"
        "<p class='small'>J. White (1998), \"Estimating the age of large and veteran trees in "
        "Britain\", Forestry Commission Information Note 12 (FCIN12). A tree first grows a core "
        "whose age and ring width depend on its type and its site; after that it is taken to add "
        "the same area of wood each year as in the core's last year.</p>"
        "<p class='small'><b>Treat the age as an estimate.</b> Ages from girth are rough: later "
        "ring counts on yews and sweet chestnuts found girth-based ages too high for some "
        "famous trees. Weigh the result with other evidence, such as records, old maps and ring "
        "counts, and quote it as a round figure.</p>");

    html += QStringLiteral("<p class='small'>Veltrum %1. Printed on %2.</p>")
                .arg(Html(r.version), printed.toString(Qt::ISODate));
    html += QStringLiteral("</body></html>");
    return html;
}

QString PaintRecord(QPagedPaintDevice& device, const ui::Record& record, const QImage& picture,
                    const QDate& printed) {
    device.setPageMargins(QMarginsF(PageMarginMm, PageMarginMm, PageMarginMm, PageMarginMm),
                          QPageLayout::Millimeter);
    const QRect page = device.pageLayout().paintRectPixels(device.logicalDpiX());
    if (page.isEmpty())
        return QStringLiteral("the page has no room to print on");

    QTextDocument document;
    document.documentLayout()->setPaintDevice(&device);
    if (!picture.isNull())
        document.addResource(QTextDocument::ImageResource, QUrl(QStringLiteral("record:picture")),
                             picture);
    document.setHtml(RecordHtml(record, !picture.isNull(), printed));
    document.setPageSize(page.size());

    // From 11 points down to 7 until the record fits on the page.
    for (int points = 11; points >= 7; --points) {
        QFont font(QStringLiteral("Liberation Sans"), points);
        font.setStyleHint(QFont::SansSerif);
        document.setDefaultFont(font);
        document.setPageSize(page.size());
        if (document.pageCount() <= 1)
            break;
    }

    QPainter painter;
    if (!painter.begin(&device))
        return QStringLiteral("the printer could not be started");
    const QRectF first(0, 0, page.width(), page.height());
    document.drawContents(&painter, first);
    if (!painter.end())
        return QStringLiteral("the printer did not finish the page");
    return {};
}

} // namespace printing
