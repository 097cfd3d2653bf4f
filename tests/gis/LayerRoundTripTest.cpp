// SPDX-License-Identifier: GPL-3.0-or-later
// Layers written by GDAL in each format go through the reader and the writer: every feature
// comes back in order with its geometry byte for byte, its coordinate system, its FID where the
// format keeps one and its attributes with their types, and the added fields follow.

#include "gis/LayerReader.h"
#include "gis/LayerWriter.h"
#include "tests/gis/GisFiles.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TestRows.h"

#include <gtest/gtest.h>

#include <cpl_string.h>

namespace {

using gistest::Field;
using gistest::Row;

struct FormatCase {
    const char* name;
    const char* driver;
    const char* file;
    // How GDAL is told where the points of a CSV are, when writing and reading it.
    std::vector<std::string> layerOptions;
    std::vector<std::string> openOptions;
    bool keepsFid;
    bool keepsSrs;          // CSV has no coordinate system
    bool keepsNullGeometry; // FlatGeobuf leaves out a feature without geometry
};

void PrintTo(const FormatCase& row, std::ostream* os) {
    *os << row.name;
}

const std::vector<Field> SourceFields = {
    {"name", OFTString}, {"count", OFTInteger}, {"girth", OFTReal}, {"status", OFTString}};

// The last has no geometry.
const std::vector<Row> SourceRows = {
    {gistest::Point{451234.5, 206789.25}, {"Old oak", "3", "310.5", "veteran"}},
    {gistest::Point{-1.0 / 3.0, 1e7 + 0.125}, {"Quoted \"name\", with comma", "-7", "0", "x"}},
    {std::nullopt, {"No point", std::nullopt, "2.25", std::nullopt}},
};

const std::vector<gis::AddedField> Added = {
    {"age", "age", gis::FieldType::Integer, {}},
    {"annual_increment", "annual_inc", gis::FieldType::Real, {}},
    {"status", "status", gis::FieldType::String, {}}};

class LayerRoundTrip : public ::testing::TestWithParam<FormatCase> {};

TEST_P(LayerRoundTrip, EveryFeatureComesBackWithTheAddedFields) {
    const FormatCase& format = GetParam();
    testsupport::TempFolder folder;
    const std::filesystem::path in = folder / (std::string("in-") + format.file);
    const std::filesystem::path out = folder / (std::string("out-") + format.file);
    CPLStringList layerOptions;
    for (const std::string& o : format.layerOptions)
        layerOptions.AddString(o.c_str());
    ASSERT_TRUE(gistest::WriteLayer(in, format.driver, SourceFields, SourceRows, 27700, "trees",
                                    layerOptions.List()));

    std::string error;
    auto reader = gis::LayerReader::Open({in.string(), "", format.openOptions, {}}, error);
    ASSERT_TRUE(reader) << error;
    EXPECT_EQ(reader->DriverName(), format.driver);
    auto writer = gis::LayerWriter::Create(*reader, {out.string(), "", Added}, error);
    ASSERT_TRUE(writer) << error;
    EXPECT_EQ(writer->DriverName(), format.driver);
    long long n = 0;
    while (reader->Next()) {
        ++n;
        writer->SetInteger(0, 100 + n);
        if (n != 3)
            writer->SetReal(1, 1.0 / 3.0 + static_cast<double>(n));
        writer->SetString(2, n == 3 ? "Too small !" : "ok");
        ASSERT_TRUE(writer->Write()) << writer->Error();
    }
    EXPECT_EQ(reader->Error(), "");
    ASSERT_TRUE(writer->Commit()) << writer->Error();

    const gistest::Layer source = gistest::ReadLayer(in, nullptr, format.openOptions);
    const gistest::Layer result = gistest::ReadLayer(out, nullptr, format.openOptions);
    ASSERT_EQ(result.features.size(), source.features.size());
    ASSERT_EQ(source.features.size(), SourceRows.size() - (format.keepsNullGeometry ? 0 : 1));
    EXPECT_EQ(result.srsWkt, source.srsWkt);
    EXPECT_EQ(result.srsWkt.empty(), !format.keepsSrs);
    EXPECT_EQ(result.geometryType, source.geometryType);

    const std::size_t width = source.fields.size();
    ASSERT_EQ(result.fields.size(), width + Added.size());
    for (std::size_t i = 0; i < width; ++i)
        EXPECT_EQ(result.fields[i], source.fields[i]) << i;
    const bool csv = std::string(format.driver) == "CSV";
    const std::vector<Field> added = {
        {"age", csv ? OFTString : OFTInteger},
        {format.driver == std::string("ESRI Shapefile") ? "annual_inc" : "annual_increment",
         csv ? OFTString : OFTReal},
        // The layer has a status of its own: ours is named by the one rule for added columns.
        {format.driver == std::string("ESRI Shapefile") ? "status_vel" : "status_veltrum",
         OFTString}};
    for (std::size_t i = 0; i < added.size(); ++i)
        EXPECT_EQ(result.fields[width + i], added[i]);

    for (std::size_t f = 0; f < source.features.size(); ++f) {
        const gistest::Feature& want = source.features[f];
        const gistest::Feature& got = result.features[f];
        EXPECT_EQ(got.wkb, want.wkb) << "feature " << f;
        EXPECT_EQ(std::vector(got.values.begin(), got.values.begin() + width), want.values)
            << "feature " << f;
        if (format.keepsFid) {
            EXPECT_EQ(got.fid, want.fid);
        }
    }
    EXPECT_EQ(result.features[0].values[width], "101");
    EXPECT_EQ(result.features[0].values[width + 2], "ok");
    // The real as written, to the last digit the format keeps.
    EXPECT_NEAR(std::stod(result.features[1].values[width + 1].value_or("")), 2 + 1.0 / 3.0, 1e-9);
    if (format.keepsNullGeometry) {
        EXPECT_EQ(result.features[2].values[width + 1].value_or(""), ""); // CSV: empty
        EXPECT_EQ(result.features[2].values[width + 2], "Too small !");
    }
    // Nothing is left beside the output but the output's own files.
    for (const auto& entry : std::filesystem::directory_iterator(folder.Path()))
        EXPECT_NE(entry.path().filename().string().front(), '.') << entry.path();
}

INSTANTIATE_TEST_SUITE_P(
    Formats, LayerRoundTrip,
    ::testing::Values(
        FormatCase{"GeoPackage", "GPKG", "trees.gpkg", {}, {}, true, true, true},
        FormatCase{"GeoJSON", "GeoJSON", "trees.geojson", {}, {}, false, true, true},
        FormatCase{"Shapefile", "ESRI Shapefile", "trees.shp", {}, {}, false, true, true},
        FormatCase{"FlatGeobuf", "FlatGeobuf", "trees.fgb", {}, {}, false, true, false},
        FormatCase{"CsvWithCoordinates",
                   "CSV",
                   "trees.csv",
                   {"GEOMETRY=AS_XY"},
                   {"X_POSSIBLE_NAMES=X", "Y_POSSIBLE_NAMES=Y"},
                   false,
                   false,
                   true}),
    [](const auto& row) { return std::string(row.param.name); });

TEST(OutputFormat, AnExtensionNamesADriverThatStreamsFirst) {
    // LIBKML claims .kml first, and holds the whole document until it closes.
    EXPECT_EQ(gis::DriverForExtension("ages.kml"), "KML");
    EXPECT_EQ(gis::DriverForExtension("ages.KML"), "KML");
    EXPECT_EQ(gis::DriverForExtension("ages.kmz"), "LIBKML");
    EXPECT_EQ(gis::DriverForExtension("ages.gpkg"), "GPKG");
    EXPECT_EQ(gis::DriverForExtension("ages.geojson"), "GeoJSON");
}

} // namespace
