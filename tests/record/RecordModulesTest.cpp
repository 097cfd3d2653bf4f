// SPDX-License-Identifier: GPL-3.0-or-later
// The two modules as the window opens them: the record printed to PDF on A4 and Letter and read
// back with poppler's tools, and the record added to a survey database and read back with GDAL.

#include "calc/AddedColumns.h"
#include "desktop/RecordServices.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TestRows.h"
#include "ui/Record.h"

#include <QDate>
#include <QImage>
#include <QPageSize>
#include <QPainter>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>

#include <gdal_priv.h>
#include <ogr_spatialref.h>
#include <ogrsf_frmts.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

using testsupport::PrintTo;
using testsupport::RowName;

const QStringList BuiltModules = {QStringLiteral(VELTRUM_MODULE_BUILD_DIR)};

// An oak of 300 cm on a site whose core is 80 years of 2.5 mm rings, with 20 decline years.
ui::Record Oak() {
    ui::Record r;
    r.treeType = "Oak";
    r.species = "Quercus robur";
    r.location = "Windsor Great Park";
    r.gridReference = "SU 970 730";
    r.point = calc::GridPoint{497050, 173050, 100};
    r.measureDate = "24/09/2004";
    r.isoDate = "2004-09-24";
    r.category = "Champion";
    r.unit = "Cm";
    r.girth = "300";
    r.girthShown = "300";
    r.declineYears = 20;
    r.core = {80, 0.25f, 1257, 6.28f};
    r.outer = {95, 47.5f, 7088.213f, 5831.213f, 185};
    r.age = 285;
    r.planted = 1741;
    r.figures = {{"Core age", "80", "years"},
                 {"Core ring width", "0.25", "cm"},
                 {"Core area", "1257", "sq cm"},
                 {"Annual increment (CAI)", "6.28", "sq cm"},
                 {"Stem diameter", "95", "cm"},
                 {"Stem radius", "47.5", "cm"},
                 {"Total basal area", "7088.213", "sq cm"},
                 {"Basal area less core", "5831.213", "sq cm"},
                 {"Outer stem age", "185", "years"},
                 {"Tree's age", "285", "years"},
                 {"Planted in", "1741", ""}};
    r.notes = "Hollow at the base\r\nMeasured at 1.5 m";
    return r;
}

QString RunTool(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.start(program, arguments);
    // Two minutes: only a hang takes so long, not a loaded machine.
    EXPECT_TRUE(process.waitForFinished(120'000)) << program.toStdString();
    EXPECT_EQ(process.exitCode(), 0) << program.toStdString();
    return QString::fromUtf8(process.readAllStandardOutput());
}

// The page text with runs of blanks made one, so that the layout's columns do not matter.
QString PageText(const QString& pdf) {
    return RunTool(QStringLiteral("pdftotext"),
                   {QStringLiteral("-layout"), pdf, QStringLiteral("-")})
        .simplified();
}

using PaintEntry = void (*)(QPagedPaintDevice&, const ui::Record&, const QImage&, const QDate&,
                            QString&);

struct PageRow {
    const char* name;
    QPageSize::PageSizeId size;
    const char* pdfinfoSize;
};

class PrintedRecord : public testing::TestWithParam<PageRow> {
protected:
    // The record printed through QPrinter into a PDF file, as the print dialog's "Print to
    // File" does.
    QString Print(const ui::Record& record, const QImage& picture) {
        desktop::Module module(QStringLiteral("veltrum-printing.so"), BuiltModules);
        const auto paint = reinterpret_cast<PaintEntry>(module.Entry("VeltrumPaintRecord"));
        EXPECT_NE(paint, nullptr) << module.Error().toStdString();
        const QString pdf = QString::fromStdString((folder / "record.pdf").string());
        if (!paint)
            return pdf;
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
        printer.setPageSize(QPageSize(GetParam().size));
        QString reason;
        paint(printer, record, picture, QDate(2026, 12, 20), reason);
        EXPECT_TRUE(reason.isEmpty()) << reason.toStdString();
        return pdf;
    }

    void ExpectOnePage(const QString& pdf) {
        const QString info = RunTool(QStringLiteral("pdfinfo"), {pdf});
        EXPECT_TRUE(info.contains(
            QRegularExpression(QStringLiteral("^Pages: +1$"), QRegularExpression::MultilineOption)))
            << info.toStdString();
        EXPECT_TRUE(info.contains(QString::fromLatin1(GetParam().pdfinfoSize)))
            << info.toStdString();
    }

    testsupport::TempFolder folder{"veltrum-print"};
};

TEST_P(PrintedRecord, HoldsEveryFigureTheNotesAndTheSourceOnOnePage) {
    QImage picture(97, 137, QImage::Format_RGB32);
    picture.fill(Qt::darkGreen);
    const QString pdf = Print(Oak(), picture);
    ExpectOnePage(pdf);

    const QString text = PageText(pdf);
    // Each name, then its value after it, as read from the page.
    const std::pair<const char*, const char*> expected[] = {
        {"Tree type", "Oak"},
        {"Species", "Quercus robur"},
        {"Location", "Windsor Great Park"},
        {"Grid reference", "SU 970 730"},
        {"British National Grid", "E 497050 m, N 173050 m"},
        {"Date measured", "24/09/2004"},
        {"Site category", "Champion"},
        {"Girth", "300 cm"},
        {"Decline years", "20 years"},
        {"Core age", "80 years"},
        {"Core ring width", "0.25 cm"},
        {"Core area", "1257 sq cm"},
        {"Annual increment (CAI)", "6.28 sq cm"},
        {"Stem diameter", "95 cm"},
        {"Stem radius", "47.5 cm"},
        {"Total basal area", "7088.213 sq cm"},
        {"Basal area less core", "5831.213 sq cm"},
        {"Outer stem age", "185 years"},
        {"Tree's age", "285 years"},
        {"Planted in", "1741"},
        {"Notes", "Hollow at the base Measured at 1.5 m"},
        {"J. White (1998)", "Forestry Commission Information Note 12 (FCIN12)"},
        {"Treat the age as an estimate.", "Ages from girth are rough"},
        {"Veltrum 1.0.4.", "Printed on 2026-12-20"}};
    for (const auto& [name, value] : expected) {
        const qsizetype at = text.indexOf(QString::fromUtf8(name));
        EXPECT_GE(at, 0) << name << "\n" << text.toStdString();
        EXPECT_GT(text.indexOf(QString::fromUtf8(value), at), at) << name << ": " << value << "\n"
                                                                  << text.toStdString();
    }

    // Laid out as text: the one picture in the file is the tree's.
    const QString images = RunTool(QStringLiteral("pdfimages"), {QStringLiteral("-list"), pdf});
    EXPECT_EQ(images.trimmed().split(QLatin1Char('\n')).size(), 3) << images.toStdString();
}

TEST_P(PrintedRecord, LongNotesStillGiveOnePage) {
    ui::Record record = Oak();
    record.gridReference = "Behind the church";
    record.point.reset();
    record.notes.clear();
    for (int i = 1; i <= 120; ++i)
        record.notes += "Line " + std::to_string(i) + " of the notes about this tree.\r\n";
    const QString pdf = Print(record, QImage());
    ExpectOnePage(pdf);
    const QString text = PageText(pdf);
    EXPECT_TRUE(text.contains(QStringLiteral("not an Ordnance Survey grid reference")));
    EXPECT_TRUE(text.contains(QStringLiteral("Line 1 of the notes")));
    EXPECT_TRUE(text.contains(QStringLiteral("Tree's age 285 years")));
    EXPECT_FALSE(text.contains(QStringLiteral("British National Grid")));
}

INSTANTIATE_TEST_SUITE_P(Pages, PrintedRecord,
                         testing::Values(PageRow{"A4", QPageSize::A4, "(A4)"},
                                         PageRow{"Letter", QPageSize::Letter, "(letter)"}),
                         RowName);

TEST(PrintingModule, AMissingModuleIsAFailureNamingIt) {
    desktop::ModulePrinter printer({QStringLiteral("/nonexistent")});
    const ui::PrintResult result = printer.Print(Oak());
    EXPECT_EQ(result.outcome, ui::PrintOutcome::Failed);
    EXPECT_NE(result.reason.find("veltrum-printing.so is not in /nonexistent"), std::string::npos)
        << result.reason;
}

struct CloseDataset {
    void operator()(GDALDataset* d) const { GDALClose(d); }
};

TEST(SurveyModule, WritesTheRecordWithTheSurveyProgramsFieldsAndTypes) {
    testsupport::TempFolder folder{"veltrum-survey"};
    const std::string path = (folder / "trees.gpkg").string();
    desktop::ModuleSurveyStore store(BuiltModules);
    const ui::SurveyResult result = store.Append(path, Oak());
    ASSERT_TRUE(result.recorded) << result.reason;
    EXPECT_EQ(result.trees, 1);

    GDALAllRegister();
    std::unique_ptr<GDALDataset, CloseDataset> dataset(
        GDALDataset::Open(path.c_str(), GDAL_OF_VECTOR | GDAL_OF_READONLY));
    ASSERT_TRUE(dataset);
    OGRLayer* layer = dataset->GetLayerByName("trees");
    ASSERT_NE(layer, nullptr);
    EXPECT_STREQ(layer->GetSpatialRef()->GetAuthorityCode(nullptr), "27700");
    std::unique_ptr<OGRFeature> feature(layer->GetNextFeature());
    ASSERT_TRUE(feature);

    struct Field {
        const char* name;
        OGRFieldType type;
        const char* value;
    };
    const Field fields[] = {{"tree", OFTString, "Oak"},
                            {"species", OFTString, "Quercus robur"},
                            {"location", OFTString, "Windsor Great Park"},
                            {"grid_ref", OFTString, "SU 970 730"},
                            {"grid_precision", OFTInteger, "100"},
                            {"date", OFTDate, "2004/09/24"},
                            {"category", OFTString, "Champion"},
                            {"unit", OFTString, "Cm"},
                            {"girth", OFTString, "300"},
                            {"decline", OFTInteger, "20"},
                            {"notes", OFTString, "Hollow at the base\r\nMeasured at 1.5 m"},
                            {"core_age", OFTInteger, "80"},
                            {"ring_width", OFTReal, "0.25"},
                            {"core_area", OFTReal, "1257"},
                            {"annual_increment", OFTReal, "6.28"},
                            {"girth_shown", OFTString, "300"},
                            {"diameter", OFTReal, "95"},
                            {"radius", OFTReal, "47.5"},
                            {"total_area", OFTReal, "7088.213"},
                            {"basal_minus_core", OFTReal, "5831.213"},
                            {"outer_age", OFTInteger, "185"},
                            {"age", OFTInteger, "285"},
                            {"planted", OFTInteger, "1741"},
                            {"status", OFTString, "ok"},
                            {"veltrum_version", OFTString, "1.0.4"}};
    OGRFeatureDefn* definition = layer->GetLayerDefn();
    for (const Field& field : fields) {
        const int index = definition->GetFieldIndex(field.name);
        ASSERT_GE(index, 0) << field.name;
        EXPECT_EQ(definition->GetFieldDefn(index)->GetType(), field.type) << field.name;
        EXPECT_STREQ(feature->GetFieldAsString(index), field.value) << field.name;
    }
    // Every column the survey program adds, with its type, as veltrum-batch writes a layer.
    for (const calc::AddedColumn& column : calc::AddedColumns) {
        const int index = definition->GetFieldIndex(std::string(column.name).c_str());
        ASSERT_GE(index, 0) << column.name;
        const OGRFieldType type = definition->GetFieldDefn(index)->GetType();
        EXPECT_EQ(type, column.type == calc::ColumnType::Integer ? OFTInteger
                        : column.type == calc::ColumnType::Real  ? OFTReal
                                                                 : OFTString)
            << column.name;
    }
    const int recorded = definition->GetFieldIndex("recorded_at");
    ASSERT_GE(recorded, 0);
    EXPECT_EQ(definition->GetFieldDefn(recorded)->GetType(), OFTDateTime);
    EXPECT_TRUE(feature->IsFieldSetAndNotNull(recorded));

    const OGRGeometry* geometry = feature->GetGeometryRef();
    ASSERT_NE(geometry, nullptr);
    EXPECT_EQ(geometry->toPoint()->getX(), 497050);
    EXPECT_EQ(geometry->toPoint()->getY(), 173050);
}

} // namespace
