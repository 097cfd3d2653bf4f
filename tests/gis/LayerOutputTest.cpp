// SPDX-License-Identifier: GPL-3.0-or-later
// veltrum-batch's layer outputs where they can go wrong: a write that fails in a format whose
// driver does not look (the old output stays, exit status 2 with the reason), a format that
// cannot hold the layer (refused before anything is replaced), numbers that no bound holds, a
// CSV table read as the CSV path reads it whatever the output, Shapefiles in UTF-8, names that
// differ only in letter case, and GDAL's warnings kept short.

#include "tests/batch/RunProgram.h"
#include "tests/gis/GisFiles.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TestRows.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <limits>
#include <map>

namespace {

namespace fs = std::filesystem;
using batchtest::Finished;
using batchtest::RunBatch;
using testsupport::TempFolder;

const std::string Sample = VELTRUM_SAMPLE_DIR;

// The program run with its standard output on the file named, as a shell's "> name" puts it.
Finished RunWithStdout(const std::vector<std::string>& args, const TempFolder& folder,
                       const std::string& stdoutPath) {
    const pid_t pid = fork();
    if (pid == 0) {
        const int out = open(stdoutPath.c_str(), O_WRONLY);
        const int err = open((folder / ".stderr").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (out < 0 || err < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0)
            _exit(127);
        batchtest::CommandLine command(args);
        execve(VELTRUM_BATCH_PROGRAM, command.Argv(), environ);
        _exit(127);
    }
    Finished done;
    int wstatus = 0;
    if (pid > 0 && waitpid(pid, &wstatus, 0) == pid && WIFEXITED(wstatus))
        done.status = WEXITSTATUS(wstatus);
    done.err = batchtest::ReadWhole(folder / ".stderr");
    return done;
}

// Every entry of the folder but the test's own outputs, with its bytes.
std::map<std::string, std::string> Entries(const TempFolder& folder) {
    std::map<std::string, std::string> entries;
    for (const auto& entry : fs::directory_iterator(folder.Path())) {
        const std::string name = entry.path().filename().string();
        if (name.rfind(".std", 0) != 0)
            entries[name] =
                entry.is_regular_file() ? batchtest::ReadWhole(entry.path()) : "(folder)";
    }
    return entries;
}

const std::vector<std::string> OsmRun = {"--data",   Sample, "--year",     "2026",
                                         "--preset", "osm",  "--category", "3"};

std::vector<std::string> With(std::vector<std::string> args, const std::vector<std::string>& more) {
    args.insert(args.end(), more.begin(), more.end());
    return args;
}

struct StreamingCase {
    const char* name;
    const char* format;
    const char* file;
    bool streams; // may go to standard output
};

class WriteFailure : public ::testing::TestWithParam<StreamingCase> {};

TEST_P(WriteFailure, EndsTheRunWithTheReasonAndKeepsTheOldOutput) {
    const StreamingCase& format = GetParam();
    TempFolder folder;
    const fs::path out = folder / format.file;
    batchtest::WriteWhole(out, "the output of an earlier run\n");
    const std::map<std::string, std::string> before = Entries(folder);
    const std::string input = Sample + "/trees-osm.geojson";

    // The file-size limit (ulimit -f) reached half-way.
    batchtest::Start limited;
    limited.fileSizeLimit = 1024;
    const Finished cut = batchtest::RunBatchWith(
        With(OsmRun, {"--format", format.format, input, "-o", out.string()}), folder, "", limited);
    EXPECT_EQ(cut.status, 2) << cut.err;
    EXPECT_NE(cut.err.find("cannot write " + out.string() + ": File too large"), std::string::npos)
        << cut.err;
    EXPECT_EQ(Entries(folder), before);

    // A device that is always full, and standard output on a full disk.
    if (format.streams) {
        const Finished full =
            RunBatch(With(OsmRun, {"--format", format.format, input, "-o", "/dev/full"}), folder);
        EXPECT_EQ(full.status, 2) << full.err;
        EXPECT_NE(full.err.find("cannot write /dev/full: No space left on device"),
                  std::string::npos)
            << full.err;

        const Finished stdoutFull =
            RunWithStdout(With(OsmRun, {"--format", format.format, input}), folder, "/dev/full");
        EXPECT_EQ(stdoutFull.status, 2) << stdoutFull.err;
        EXPECT_NE(stdoutFull.err.find("cannot write standard output: No space left on device"),
                  std::string::npos)
            << stdoutFull.err;
    }
    EXPECT_EQ(Entries(folder), before);
}

INSTANTIATE_TEST_SUITE_P(
    Formats, WriteFailure,
    ::testing::Values(StreamingCase{"GeoJSON", "GeoJSON", "ages.geojson", true},
                      StreamingCase{"GeoJSONSeq", "GeoJSONSeq", "ages.geojsonl", true},
                      StreamingCase{"GML", "GML", "ages.gml", true},
                      StreamingCase{"KML", "KML", "ages.kml", true},
                      StreamingCase{"CsvThroughGdal", "CSV", "ages.csv", true},
                      StreamingCase{"FlatGeobuf", "FlatGeobuf", "ages.fgb", false}),
    testsupport::RowName);

// A survey table as a layer without geometry, as a GeoPackage holds an attribute table.
void TableLayer(const fs::path& path) {
    gistest::UseGdal();
    GDALDriver* driver = GetGDALDriverManager()->GetDriverByName("GPKG");
    ASSERT_NE(driver, nullptr);
    GDALDatasetUniquePtr dataset(driver->Create(path.c_str(), 0, 0, 0, GDT_Unknown, nullptr));
    ASSERT_TRUE(dataset);
    OGRLayer* layer = dataset->CreateLayer("trees", nullptr, wkbNone, nullptr);
    ASSERT_NE(layer, nullptr);
    for (const char* name : {"tree", "category", "unit", "girth"}) {
        OGRFieldDefn field(name, OFTString);
        ASSERT_EQ(layer->CreateField(&field), OGRERR_NONE);
    }
    OGRFeature feature(layer->GetLayerDefn());
    for (int i = 0; const char* value : {"Oak", "1", "Cm", "300"})
        feature.SetField(i++, value);
    ASSERT_EQ(layer->CreateFeature(&feature), OGRERR_NONE);
}

struct UnheldCase {
    const char* name;
    std::vector<std::string> args; // "DIR/" names a file of the folder
    std::vector<std::string> old;  // files of an earlier output, which must stay
    const char* says;
};

class FormatThatCannotHoldTheLayer : public ::testing::TestWithParam<UnheldCase> {};

TEST_P(FormatThatCannotHoldTheLayer, IsRefusedBeforeAnythingIsReplaced) {
    const UnheldCase& row = GetParam();
    TempFolder folder;
    TableLayer(folder / "table.gpkg");
    for (const std::string& name : row.old)
        batchtest::WriteWhole(folder / name, "kept: " + name);
    const std::map<std::string, std::string> before = Entries(folder);
    std::vector<std::string> args = {"--data", Sample, (folder / "table.gpkg").string()};
    for (const std::string& a : row.args)
        args.push_back(a.rfind("DIR/", 0) == 0 ? (folder / a.substr(4)).string() : a);
    const Finished run = RunBatch(args, folder);
    EXPECT_EQ(run.status, 2) << run.err;
    EXPECT_NE(run.err.find(row.says), std::string::npos) << run.err;
    EXPECT_EQ(Entries(folder), before);
}

INSTANTIATE_TEST_SUITE_P(
    Outputs, FormatThatCannotHoldTheLayer,
    ::testing::Values(UnheldCase{"FlatGeobufWithoutGeometry",
                                 {"-o", "DIR/ages.fgb"},
                                 {"ages.fgb"},
                                 "FlatGeobuf holds no layer without geometry"},
                      UnheldCase{"ShapefileWithoutGeometry",
                                 {"-o", "DIR/ages.shp"},
                                 {"ages.shp", "ages.shx", "ages.dbf"},
                                 "name the output "},
                      UnheldCase{"MemoryFormat",
                                 {"--format", "Memory", "-o", "DIR/keep.gpkg"},
                                 {"keep.gpkg"},
                                 "the Memory format writes no file, so it cannot write "}),
    testsupport::RowName);

TEST(FormatThatCannotHoldTheLayer, ATableGoesToTheShapefilesDbfNamed) {
    TempFolder folder;
    TableLayer(folder / "table.gpkg");
    const fs::path out = folder / "ages.dbf";
    const Finished run = RunBatch(
        {"--data", Sample, "--year", "2026", (folder / "table.gpkg").string(), "-o", out.string()},
        folder);
    EXPECT_EQ(run.status, 0) << run.err;
    const gistest::Layer read = gistest::ReadLayer(out);
    ASSERT_EQ(read.features.size(), 1u);
    EXPECT_EQ(read.features[0].values.at(gistest::FieldIndex(read, "status")), "ok");
}

TEST(NumbersNoBoundHolds, AreRefusedWithTheBoundTheyPass) {
    TempFolder folder;
    const fs::path in = folder / "trees.gpkg";
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Tree {
        const char* id;
        const char* unit;
        double girth;
        std::optional<double> decline;
        const char* status;
    };
    const std::vector<Tree> trees = {
        {"decline +inf", "Cm", 300, inf, "Too large ! Must be =<  500"},
        {"decline -inf", "Cm", 300, -inf, "Too small ! Must be >=  0"},
        {"girth +inf", "Cm", inf, 0, "Too large !"},
        {"girth -inf", "Cm", -inf, 0, "Too small !"},
        {"girth +inf in feet", "Feet", inf, 0, "Too large !"},
        // Not a number is no value: no decline is 0 years.
        {"decline nan", "Cm", 300, nan, "ok"},
        {"no decline", "Cm", 300, std::nullopt, "ok"},
    };
    {
        gistest::UseGdal();
        GDALDatasetUniquePtr dataset(GetGDALDriverManager()->GetDriverByName("GPKG")->Create(
            in.c_str(), 0, 0, 0, GDT_Unknown, nullptr));
        ASSERT_TRUE(dataset);
        OGRLayer* layer = dataset->CreateLayer("trees", nullptr, wkbNone, nullptr);
        ASSERT_NE(layer, nullptr);
        for (const auto& [name, type] : {std::pair{"id", OFTString},
                                         {"tree", OFTString},
                                         {"category", OFTString},
                                         {"unit", OFTString},
                                         {"girth", OFTReal},
                                         {"decline", OFTReal}}) {
            OGRFieldDefn field(name, type);
            ASSERT_EQ(layer->CreateField(&field), OGRERR_NONE);
        }
        for (const Tree& tree : trees) {
            OGRFeature feature(layer->GetLayerDefn());
            feature.SetField(0, tree.id);
            feature.SetField(1, "Oak");
            feature.SetField(2, "1");
            feature.SetField(3, tree.unit);
            feature.SetField(4, tree.girth);
            if (tree.decline)
                feature.SetField(5, *tree.decline);
            ASSERT_EQ(layer->CreateFeature(&feature), OGRERR_NONE);
        }
    }
    const fs::path out = folder / "ages.gpkg";
    const Finished run =
        RunBatch({"--data", Sample, "--year", "2026", in.string(), "-o", out.string()}, folder);
    EXPECT_EQ(run.status, 1) << run.err;
    const gistest::Layer read = gistest::ReadLayer(out);
    ASSERT_EQ(read.features.size(), trees.size());
    const std::size_t age = gistest::FieldIndex(read, "age");
    const std::size_t status = gistest::FieldIndex(read, "status");
    for (std::size_t i = 0; i < trees.size(); ++i) {
        EXPECT_EQ(read.features[i].values.at(status), trees[i].status) << trees[i].id;
        if (std::string(trees[i].status) == "ok") {
            EXPECT_EQ(read.features[i].values[age], read.features.back().values[age])
                << trees[i].id;
        }
    }
}

// A table whose reading GDAL's CSV driver gets wrong: an exponent, a line of empty fields, a
// field of Windows-1252, a quoted delimiter.
const std::string HardTable = "tree,category,unit,girth,note\n"
                              "Oak,1,Cm,1e3,\"a note, quoted\"\n"
                              ",,,,\n"
                              "Beech,2,Cm,310,caf\xE9\n"
                              "Oak,1,Feet,10.6,\n";

struct TableCase {
    const char* name;
    const char* file; // the layer output
};

class CsvTableToALayer : public ::testing::TestWithParam<TableCase> {};

TEST_P(CsvTableToALayer, GivesTheCsvPathsRowsAndFigures) {
    TempFolder folder;
    const fs::path in = folder / "survey.csv";
    batchtest::WriteWhole(in, HardTable);
    const fs::path csv = folder / "ages.csv";
    const fs::path layer = folder / GetParam().file;
    const Finished byCsv =
        RunBatch({"--data", Sample, "--year", "2026", in.string(), "-o", csv.string()}, folder);
    ASSERT_EQ(byCsv.status, 0) << byCsv.err;
    const Finished byLayer =
        RunBatch({"--data", Sample, "--year", "2026", in.string(), "-o", layer.string()}, folder);
    ASSERT_EQ(byLayer.status, 0) << byLayer.err;

    const gistest::Layer expected = gistest::ReadLayer(csv, nullptr, {"AUTODETECT_TYPE=NO"});
    const gistest::Layer got = gistest::ReadLayer(layer);
    ASSERT_EQ(expected.features.size(), 3u);
    ASSERT_EQ(got.features.size(), expected.features.size());
    ASSERT_EQ(got.fields.size(), expected.fields.size());
    for (std::size_t f = 0; f < got.features.size(); ++f)
        for (std::size_t i = 0; i < got.fields.size(); ++i) {
            if (fs::path(GetParam().file).extension() != ".dbf") {
                EXPECT_EQ(got.fields[i].name, expected.fields[i].name);
            }
            const std::optional<std::string>& want = expected.features[f].values[i];
            std::optional<std::string> value = got.features[f].values[i];
            // A number of a typed field as text: 1000 for 1000.0 and the like.
            if (value && want && got.fields[i].type == OFTReal)
                EXPECT_DOUBLE_EQ(std::stod(*value), std::stod(*want)) << f << " " << i;
            else
                EXPECT_EQ(value.value_or(""), want.value_or("")) << f << " " << i;
        }
    EXPECT_EQ(got.features[0].values[3], "1e3");
    EXPECT_EQ(got.features[1].values[4], "caf\xC3\xA9");

    // A stray quote is refused at its line as the CSV path refuses it, and nothing is written.
    batchtest::WriteWhole(in, "tree,category,unit,girth\nOak,1,Cm,30\"0\n");
    const Finished csvQuote =
        RunBatch({"--data", Sample, in.string(), "-o", (folder / "q.csv").string()}, folder);
    const Finished layerQuote = RunBatch(
        {"--data", Sample, in.string(), "-o", (folder / GetParam().file).string()}, folder);
    EXPECT_EQ(csvQuote.status, 2);
    EXPECT_EQ(layerQuote.status, 2);
    // (After the note, on a map, that the table has no coordinates.)
    EXPECT_TRUE(layerQuote.err.ends_with(csvQuote.err)) << layerQuote.err;
    EXPECT_FALSE(fs::exists(folder / "q.csv"));
}

INSTANTIATE_TEST_SUITE_P(Formats, CsvTableToALayer,
                         ::testing::Values(TableCase{"GeoPackage", "ages.gpkg"},
                                           TableCase{"GeoJSON", "ages.geojson"},
                                           TableCase{"ShapefileTable", "ages.dbf"}),
                         testsupport::RowName);

// Eastings and northings are in the coordinate system --srs names (a council's, in the British
// National Grid); without one the points have none; a table without coordinates is a layer
// without geometry, said once; a layer input has its own system and refuses --srs.
TEST(CsvTableToALayer, TakesTheCoordinateSystemOfItsCoordinatesFromSrs) {
    TempFolder folder;
    const fs::path in = folder / "council.csv";
    batchtest::WriteWhole(in, "id,easting,northing,tree,category,unit,girth\n"
                              "1,529090,184700,Oak,1,Cm,300\n");
    auto run = [&](std::vector<std::string> extra, const std::string& name) {
        std::vector<std::string> args{"--data", Sample};
        args.insert(args.end(), extra.begin(), extra.end());
        args.insert(args.end(), {in.string(), "-o", (folder / name).string()});
        return RunBatch(args, folder);
    };
    const std::vector<std::string> xy = {"--x-field", "easting", "--y-field", "northing"};
    std::vector<std::string> withSrs = xy;
    withSrs.insert(withSrs.end(), {"--srs", "EPSG:27700"});
    const Finished grid = run(withSrs, "grid.gpkg");
    ASSERT_EQ(grid.status, 0) << grid.err;
    EXPECT_NE(gistest::ReadLayer(folder / "grid.gpkg").srsWkt.find("27700"), std::string::npos);

    const Finished none = run(xy, "none.gpkg");
    ASSERT_EQ(none.status, 0) << none.err;
    // (A GeoPackage names a point of no system "Undefined geographic SRS".)
    EXPECT_EQ(gistest::ReadLayer(folder / "none.gpkg").srsWkt.find("27700"), std::string::npos);

    std::vector<std::string> unknown = xy;
    unknown.insert(unknown.end(), {"--srs", "EPSG:1"});
    const Finished refused = run(unknown, "unknown.gpkg");
    EXPECT_EQ(refused.status, 2);
    EXPECT_NE(refused.err.find("GDAL knows no coordinate system EPSG:1"), std::string::npos)
        << refused.err;
    EXPECT_FALSE(fs::exists(folder / "unknown.gpkg"));

    const Finished bare = run({}, "bare.gpkg");
    ASSERT_EQ(bare.status, 0) << bare.err;
    EXPECT_EQ(gistest::ReadLayer(folder / "bare.gpkg").geometryType, wkbNone);
    const std::string said = "council.csv has no coordinates, so the layer is written without "
                             "geometry";
    ASSERT_NE(bare.err.find(said), std::string::npos) << bare.err;
    EXPECT_EQ(bare.err.find(said, bare.err.find(said) + 1), std::string::npos) << bare.err;

    const Finished layer =
        RunBatch({"--data", Sample, "--srs", "EPSG:27700", "--preset", "osm", "--category", "3",
                  Sample + "/trees-osm.geojson", "-o", (folder / "osm.gpkg").string()},
                 folder);
    EXPECT_EQ(layer.status, 2);
    EXPECT_NE(layer.err.find("is a layer, which has its own"), std::string::npos) << layer.err;
}

TEST(CsvTableToALayer, ItsCoordinateOrWktFieldsGiveTheGeometry) {
    TempFolder folder;
    const fs::path in = folder / "street-trees.csv";
    batchtest::WriteWhole(in, "tree_id,latitude,longitude,tree,category,unit,girth\n"
                              "1,40.69,-73.98,Oak,1,Cm,300\n"
                              "2,,,Oak,1,Cm,300\n");
    const fs::path out = folder / "ages.gpkg";
    const Finished run = RunBatch({"--data", Sample, "--x-field", "longitude", "--y-field",
                                   "latitude", in.string(), "-o", out.string()},
                                  folder);
    ASSERT_EQ(run.status, 0) << run.err;
    const gistest::Layer read = gistest::ReadLayer(out);
    ASSERT_EQ(read.features.size(), 2u);
    OGRPoint point(-73.98, 40.69);
    std::vector<unsigned char> wkb(static_cast<std::size_t>(point.WkbSize()));
    point.exportToWkb(wkbNDR, wkb.data(), wkbVariantIso);
    EXPECT_EQ(read.features[0].wkb, wkb);
    EXPECT_EQ(read.features[1].wkb, std::nullopt);

    const Finished missing =
        RunBatch({"--data", Sample, "--x-field", "lon", "--y-field", "latitude", in.string(), "-o",
                  (folder / "none.gpkg").string()},
                 folder);
    EXPECT_EQ(missing.status, 2);
    EXPECT_NE(missing.err.find("has no field lon; its fields: tree_id, latitude"),
              std::string::npos)
        << missing.err;

    // A layer written as CSV holds its geometry as WKT, and has it back when read again.
    const fs::path wktTable = folder / "written.csv";
    batchtest::WriteWhole(wktTable, "WKT,tree,category,unit,girth\n"
                                    "\"POINT (-73.98 40.69)\",Oak,1,Cm,300\n"
                                    ",Oak,1,Cm,300\n");
    const fs::path fromWkt = folder / "again.gpkg";
    const Finished again =
        RunBatch({"--data", Sample, wktTable.string(), "-o", fromWkt.string()}, folder);
    ASSERT_EQ(again.status, 0) << again.err;
    const gistest::Layer back = gistest::ReadLayer(fromWkt);
    ASSERT_EQ(back.features.size(), 2u);
    EXPECT_EQ(back.features[0].wkb, wkb);
    EXPECT_EQ(back.features[1].wkb, std::nullopt);
}

// A layer of the survey's fields as text, its trees named with the given notes.
void NotedLayer(const fs::path& path, const std::vector<std::string>& notes) {
    std::vector<gistest::Row> rows;
    double x = 2.35;
    for (const std::string& note : notes)
        rows.push_back({gistest::Point{x += 0.001, 48.85}, {"Oak", "1", "Cm", "300", note}});
    ASSERT_TRUE(gistest::WriteLayer(path, "GeoJSON",
                                    {{"tree", OFTString},
                                     {"category", OFTString},
                                     {"unit", OFTString},
                                     {"girth", OFTString},
                                     {"note", OFTString}},
                                    rows, 4326));
}

TEST(ShapefileOutput, IsUtf8WithItsCpgAndKeepsEveryCharacterWhenReadAgain) {
    TempFolder folder;
    const std::string names = "l\xE2\x80\x99"
                              "essence \xC3\x89rable \xE6\x9D\xB1\xE4\xBA\xAC";
    NotedLayer(folder / "trees.geojson", {names});
    const fs::path out = folder / "ages.shp";
    const Finished run = RunBatch(
        {"--data", Sample, (folder / "trees.geojson").string(), "-o", out.string()}, folder);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(batchtest::ReadWhole(folder / "ages.cpg"), "UTF-8");
    EXPECT_EQ(gistest::ReadLayer(out).features.at(0).values.at(4), names);
    // The output read again and written in its place.
    const Finished again = RunBatch({"--data", Sample, out.string(), "-o", out.string()}, folder);
    ASSERT_EQ(again.status, 0) << again.err;
    EXPECT_EQ(gistest::ReadLayer(out).features.at(0).values.at(4), names);

    // A text beyond the 254 bytes a Shapefile holds is cut at a character's end, and said.
    std::string accents = "a";
    for (int i = 0; i < 300; ++i)
        accents += "\xC3\xA9";
    NotedLayer(folder / "long.geojson", {accents, accents});
    const Finished cut = RunBatch(
        {"--data", Sample, (folder / "long.geojson").string(), "-o", out.string()}, folder);
    ASSERT_EQ(cut.status, 0) << cut.err;
    const std::string said = "the field note of feature 1 holds 601 bytes, cut to 253 at a "
                             "character's end: a Shapefile holds no more";
    EXPECT_NE(cut.err.find(said), std::string::npos) << cut.err;
    EXPECT_EQ(cut.err.find("feature 2"), std::string::npos) << cut.err;
    for (const gistest::Feature& feature : gistest::ReadLayer(out).features)
        EXPECT_EQ(feature.values.at(4), accents.substr(0, 253));
}

TEST(GdalMessages, AreCutToAReadableLength) {
    TempFolder folder;
    // Shapefile holds at most 254 bytes of a string; GDAL's warning quoted the whole value.
    NotedLayer(folder / "trees.geojson", {std::string(200000, 'x')});
    const Finished run = RunBatch({"--data", Sample, (folder / "trees.geojson").string(), "-o",
                                   (folder / "ages.shp").string()},
                                  folder);
    EXPECT_EQ(run.status, 0) << run.err.substr(0, 1000);
    EXPECT_NE(run.err.find("cut to 254"), std::string::npos) << run.err.substr(0, 1000);
    EXPECT_LT(run.err.size(), 1000u);

    // GPX refuses a field that its schema lacks, quoting its name.
    const std::string name(100000, 'n');
    batchtest::WriteWhole(folder / "named.geojson",
                          R"({"type":"FeatureCollection","features":[{"type":"Feature",)"
                          R"("properties":{")" +
                              name +
                              R"(":"x","tree":"Oak","category":"1","unit":"Cm",)"
                              R"("girth":"300"},"geometry":{"type":"Point",)"
                              R"("coordinates":[2.3,48.8]}}]})");
    const Finished gpx = RunBatch({"--data", Sample, (folder / "named.geojson").string(), "-o",
                                   (folder / "ages.gpx").string()},
                                  folder);
    EXPECT_EQ(gpx.status, 2);
    EXPECT_NE(gpx.err.find("more bytes)"), std::string::npos) << gpx.err.substr(0, 1000);
    EXPECT_LT(gpx.err.size(), 1000u);
}

struct CaseDuplicateCase {
    const char* name;
    const char* input; // a CSV the program reads itself, or a GeoJSON read by GDAL
    const char* output;
};

class NamesThatDifferInLetterCase : public ::testing::TestWithParam<CaseDuplicateCase> {};

TEST_P(NamesThatDifferInLetterCase, AreWrittenAsOgr2ogrNamesThemAndSaidOnce) {
    const CaseDuplicateCase& row = GetParam();
    TempFolder folder;
    const fs::path in = folder / row.input;
    if (fs::path(row.input).extension() == ".csv")
        batchtest::WriteWhole(in, "adresse,Adresse,tree,category,unit,girth\n"
                                  "1 rue A,RUE A,Oak,1,Cm,300\n"
                                  "2 rue B,RUE B,Oak,1,Cm,310\n");
    else
        batchtest::WriteWhole(
            in, R"({"type":"FeatureCollection","features":[)"
                R"({"type":"Feature","properties":{"adresse":"1 rue A","Adresse":"RUE A",)"
                R"("tree":"Oak","category":"1","unit":"Cm","girth":"300"},)"
                R"("geometry":{"type":"Point","coordinates":[2.3,48.8]}},)"
                R"({"type":"Feature","properties":{"adresse":"2 rue B","Adresse":"RUE B",)"
                R"("tree":"Oak","category":"1","unit":"Cm","girth":"310"},)"
                R"("geometry":{"type":"Point","coordinates":[2.4,48.8]}}]})");
    const fs::path out = folder / row.output;
    const Finished run = RunBatch({"--data", Sample, in.string(), "-o", out.string()}, folder);
    ASSERT_EQ(run.status, 0) << run.err;
    const std::string said = "the field Adresse is written as Adresse2, beside the field "
                             "adresse whose name differs only in letter case";
    const std::size_t at = run.err.find(said);
    EXPECT_NE(at, std::string::npos) << run.err;
    EXPECT_EQ(run.err.find(said, at + 1), std::string::npos) << run.err;
    const gistest::Layer read = gistest::ReadLayer(out);
    std::map<std::string, std::size_t> field;
    for (std::size_t i = 0; i < read.fields.size(); ++i)
        field[read.fields[i].name] = i;
    ASSERT_TRUE(field.count("adresse") && field.count("Adresse2")) << read.fields.size();
    ASSERT_EQ(read.features.size(), 2u);
    EXPECT_EQ(read.features[1].values[field["adresse"]], "2 rue B");
    EXPECT_EQ(read.features[1].values[field["Adresse2"]], "RUE B");
    EXPECT_EQ(read.features[1].values[field["status"]], "ok");
}

INSTANTIATE_TEST_SUITE_P(
    Formats, NamesThatDifferInLetterCase,
    ::testing::Values(CaseDuplicateCase{"CsvToGeoPackage", "arbres.csv", "ages.gpkg"},
                      CaseDuplicateCase{"GeoJsonToGeoPackage", "arbres.geojson", "ages.gpkg"},
                      CaseDuplicateCase{"GeoJsonToCsvThroughGdal", "arbres.geojson", "ages.csv"}),
    testsupport::RowName);

} // namespace
