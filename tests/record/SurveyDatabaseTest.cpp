// SPDX-License-Identifier: GPL-3.0-or-later
// The survey database written in a scratch folder and read back with GDAL: a new file, trees
// added to an existing one, a GeoPackage without the layer, and every refusal leaving the file
// byte for byte as it was.

#include "gis/SurveyDatabase.h"

#include "tests/support/TempFolder.h"
#include "tests/support/TestRows.h"

#include <gdal_priv.h>
#include <ogr_spatialref.h>
#include <ogrsf_frmts.h>
#include <sqlite3.h>

#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using gis::SurveyFieldType;
using testsupport::PrintTo;
using testsupport::RowName;

gis::SurveyTree Tree(std::string name, std::optional<gis::SurveyPoint> point) {
    gis::SurveyTree tree;
    tree.fields = {
        {"tree", SurveyFieldType::String},          {"decline", SurveyFieldType::Integer},
        {"ring_width", SurveyFieldType::Real},      {"date", SurveyFieldType::Date},
        {"recorded_at", SurveyFieldType::DateTime}, {"notes", SurveyFieldType::String}};
    tree.values = {std::move(name),
                   std::int64_t{20},
                   0.25,
                   std::string("2004-09-24"),
                   std::string("2026-12-20T18:30:05Z"),
                   std::monostate{}};
    tree.point = point;
    return tree;
}

std::string Bytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

struct CloseDataset {
    void operator()(GDALDataset* d) const { GDALClose(d); }
};
using Dataset = std::unique_ptr<GDALDataset, CloseDataset>;

Dataset Open(const std::filesystem::path& path, unsigned flags = GDAL_OF_READONLY) {
    GDALAllRegister();
    return Dataset(GDALDataset::Open(path.c_str(), GDAL_OF_VECTOR | flags));
}

// A GeoPackage of one layer, as another program would have made it.
void MakeGeoPackage(const std::filesystem::path& path, const char* layerName,
                    OGRwkbGeometryType geometry, int epsg,
                    const std::function<void(OGRLayer&)>& fields = {}) {
    GDALAllRegister();
    GDALDriver* driver = GetGDALDriverManager()->GetDriverByName("GPKG");
    Dataset dataset(driver->Create(path.c_str(), 0, 0, 0, GDT_Unknown, nullptr));
    ASSERT_TRUE(dataset);
    OGRSpatialReference srs;
    srs.importFromEPSG(epsg);
    OGRLayer* layer = dataset->CreateLayer(layerName, &srs, geometry, nullptr);
    ASSERT_NE(layer, nullptr);
    if (fields)
        fields(*layer);
}

void AddField(OGRLayer& layer, const char* name, OGRFieldType type) {
    OGRFieldDefn field(name, type);
    ASSERT_EQ(layer.CreateField(&field), OGRERR_NONE);
}

// The fields of Tree(), so that only what a row changes differs.
void TreeFields(OGRLayer& layer) {
    AddField(layer, "tree", OFTString);
    AddField(layer, "decline", OFTInteger);
    AddField(layer, "ring_width", OFTReal);
    AddField(layer, "date", OFTDate);
    AddField(layer, "recorded_at", OFTDateTime);
    AddField(layer, "notes", OFTString);
}

class SurveyDatabase : public testing::Test {
protected:
    testsupport::TempFolder folder{"veltrum-survey"};
    std::filesystem::path file = folder / "survey.gpkg";
};

TEST_F(SurveyDatabase, NewFileHoldsTheTreeAsAPointInTheBritishNationalGrid) {
    const gis::SurveyAppend added =
        gis::AppendToSurvey(file, Tree("Oak", gis::SurveyPoint{530500, 180500}));
    ASSERT_TRUE(added.added) << added.reason;
    EXPECT_EQ(added.trees, 1);
    // Only the file itself is left in the folder.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.Path()), {}), 1);

    Dataset dataset = Open(file);
    ASSERT_TRUE(dataset);
    EXPECT_STREQ(dataset->GetDriver()->GetDescription(), "GPKG");
    OGRLayer* layer = dataset->GetLayerByName("trees");
    ASSERT_NE(layer, nullptr);
    EXPECT_EQ(layer->GetGeomType(), wkbPoint);
    ASSERT_NE(layer->GetSpatialRef(), nullptr);
    EXPECT_STREQ(layer->GetSpatialRef()->GetAuthorityName(nullptr), "EPSG");
    EXPECT_STREQ(layer->GetSpatialRef()->GetAuthorityCode(nullptr), "27700");

    OGRFeatureDefn* definition = layer->GetLayerDefn();
    const std::pair<const char*, OGRFieldType> expected[] = {
        {"tree", OFTString}, {"decline", OFTInteger},      {"ring_width", OFTReal},
        {"date", OFTDate},   {"recorded_at", OFTDateTime}, {"notes", OFTString}};
    ASSERT_EQ(definition->GetFieldCount(), 6);
    for (int i = 0; i < 6; ++i) {
        EXPECT_STREQ(definition->GetFieldDefn(i)->GetNameRef(), expected[i].first);
        EXPECT_EQ(definition->GetFieldDefn(i)->GetType(), expected[i].second) << expected[i].first;
    }

    std::unique_ptr<OGRFeature> feature(layer->GetNextFeature());
    ASSERT_TRUE(feature);
    EXPECT_STREQ(feature->GetFieldAsString("tree"), "Oak");
    EXPECT_EQ(feature->GetFieldAsInteger("decline"), 20);
    EXPECT_EQ(feature->GetFieldAsDouble("ring_width"), 0.25);
    EXPECT_STREQ(feature->GetFieldAsString("date"), "2004/09/24");
    EXPECT_STREQ(feature->GetFieldAsString("recorded_at"), "2026/12/20 18:30:05+00");
    EXPECT_TRUE(feature->IsFieldNull(feature->GetFieldIndex("notes")));
    const OGRGeometry* geometry = feature->GetGeometryRef();
    ASSERT_NE(geometry, nullptr);
    ASSERT_EQ(wkbFlatten(geometry->getGeometryType()), wkbPoint);
    EXPECT_EQ(geometry->toPoint()->getX(), 530500);
    EXPECT_EQ(geometry->toPoint()->getY(), 180500);
}

TEST_F(SurveyDatabase, LaterTreesAreAddedAndATreeWithoutAPointHasNoGeometry) {
    ASSERT_TRUE(gis::AppendToSurvey(file, Tree("Oak", gis::SurveyPoint{412350, 145650})).added);
    const gis::SurveyAppend second = gis::AppendToSurvey(file, Tree("Beech", std::nullopt));
    ASSERT_TRUE(second.added) << second.reason;
    EXPECT_EQ(second.trees, 2);

    Dataset dataset = Open(file);
    ASSERT_TRUE(dataset);
    OGRLayer* layer = dataset->GetLayerByName("trees");
    ASSERT_NE(layer, nullptr);
    EXPECT_EQ(layer->GetFeatureCount(), 2);
    std::unique_ptr<OGRFeature> first(layer->GetNextFeature());
    std::unique_ptr<OGRFeature> next(layer->GetNextFeature());
    ASSERT_TRUE(first && next);
    EXPECT_STREQ(first->GetFieldAsString("tree"), "Oak");
    EXPECT_NE(first->GetGeometryRef(), nullptr);
    EXPECT_STREQ(next->GetFieldAsString("tree"), "Beech");
    EXPECT_EQ(next->GetGeometryRef(), nullptr);
}

// A survey database of an earlier version, without the range of the age: the field is added,
// empty for the trees already recorded.
TEST_F(SurveyDatabase, AnEarlierLayerGetsTheFieldsAddedLater) {
    ASSERT_TRUE(gis::AppendToSurvey(file, Tree("Oak", gis::SurveyPoint{412350, 145650})).added);
    gis::SurveyTree later = Tree("Beech", std::nullopt);
    later.fields.push_back({"age_low", SurveyFieldType::Integer, true});
    later.values.push_back(std::int64_t{128});
    const gis::SurveyAppend second = gis::AppendToSurvey(file, later);
    ASSERT_TRUE(second.added) << second.reason;
    EXPECT_EQ(second.trees, 2);

    Dataset dataset = Open(file);
    ASSERT_TRUE(dataset);
    OGRLayer* layer = dataset->GetLayerByName("trees");
    ASSERT_NE(layer, nullptr);
    const int at = layer->GetLayerDefn()->GetFieldIndex("age_low");
    ASSERT_GE(at, 0);
    EXPECT_EQ(layer->GetLayerDefn()->GetFieldDefn(at)->GetType(), OFTInteger);
    std::unique_ptr<OGRFeature> first(layer->GetNextFeature());
    std::unique_ptr<OGRFeature> next(layer->GetNextFeature());
    ASSERT_TRUE(first && next);
    EXPECT_TRUE(first->IsFieldNull(at));
    EXPECT_EQ(next->GetFieldAsInteger(at), 128);

    // A field that is not marked as added later is still refused where it is missing.
    gis::SurveyTree other = Tree("Plane", std::nullopt);
    other.fields.push_back({"girth", SurveyFieldType::String});
    other.values.push_back(std::string("300"));
    const gis::SurveyAppend refused = gis::AppendToSurvey(file, other);
    EXPECT_FALSE(refused.added);
    EXPECT_NE(refused.reason.find("has no field \"girth\""), std::string::npos) << refused.reason;
}

TEST_F(SurveyDatabase, AGeoPackageWithoutTreesGetsTheLayerAndKeepsItsOwn) {
    MakeGeoPackage(file, "hedges", wkbLineString, 27700,
                   [](OGRLayer& layer) { AddField(layer, "kind", OFTString); });
    const gis::SurveyAppend added = gis::AppendToSurvey(file, Tree("Oak", std::nullopt));
    ASSERT_TRUE(added.added) << added.reason;
    EXPECT_EQ(added.trees, 1);

    Dataset dataset = Open(file);
    ASSERT_TRUE(dataset);
    EXPECT_EQ(dataset->GetLayerCount(), 2);
    ASSERT_NE(dataset->GetLayerByName("hedges"), nullptr);
    EXPECT_EQ(dataset->GetLayerByName("hedges")->GetGeomType(), wkbLineString);
    ASSERT_NE(dataset->GetLayerByName("trees"), nullptr);
    EXPECT_EQ(dataset->GetLayerByName("trees")->GetFeatureCount(), 1);
}

// Each refusal: how the file at the path is made, and what the reason says.
struct RefusalRow {
    const char* name;
    std::function<void(const std::filesystem::path&)> make;
    const char* reason;
};

class SurveyRefusal : public SurveyDatabase, public testing::WithParamInterface<RefusalRow> {};

TEST_P(SurveyRefusal, LeavesTheFileAsItWas) {
    const RefusalRow& row = GetParam();
    row.make(file);
    const std::string before = Bytes(file);
    const gis::SurveyAppend result =
        gis::AppendToSurvey(file, Tree("Oak", gis::SurveyPoint{530500, 180500}));
    EXPECT_FALSE(result.added);
    EXPECT_NE(result.reason.find(row.reason), std::string::npos) << result.reason;
    EXPECT_TRUE(Bytes(file) == before) << "the file changed";
    // No journal or half-written file is left beside it.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.Path()), {}), 1);
}

INSTANTIATE_TEST_SUITE_P(
    Files, SurveyRefusal,
    testing::Values(
        RefusalRow{"TreesOfPolygons",
                   [](const auto& p) { MakeGeoPackage(p, "trees", wkbPolygon, 27700, TreeFields); },
                   "Polygon geometry, not points"},
        RefusalRow{"TreesInLatitudeAndLongitude",
                   [](const auto& p) { MakeGeoPackage(p, "trees", wkbPoint, 4326, TreeFields); },
                   "not in the British National Grid"},
        RefusalRow{"TreesWithoutTheNotes",
                   [](const auto& p) {
                       MakeGeoPackage(p, "trees", wkbPoint, 27700, [](OGRLayer& layer) {
                           AddField(layer, "tree", OFTString);
                           AddField(layer, "decline", OFTInteger);
                       });
                   },
                   "has no field \"ring_width\""},
        RefusalRow{"DeclineAsText",
                   [](const auto& p) {
                       MakeGeoPackage(p, "trees", wkbPoint, 27700, [](OGRLayer& layer) {
                           AddField(layer, "tree", OFTString);
                           AddField(layer, "decline", OFTString);
                       });
                   },
                   "has the field \"decline\" as String, not Integer"},
        RefusalRow{"PlainText", [](const auto& p) { std::ofstream(p) << "tree,girth\nOak,300\n"; },
                   "is not a GeoPackage"},
        RefusalRow{"EmptyFile", [](const auto& p) { std::ofstream{p}; }, "is not a GeoPackage"},
        RefusalRow{"OtherSqliteDatabase",
                   [](const auto& p) {
                       sqlite3* db = nullptr;
                       sqlite3_open(p.c_str(), &db);
                       sqlite3_exec(db, "CREATE TABLE trees (name TEXT)", nullptr, nullptr,
                                    nullptr);
                       sqlite3_close(db);
                   },
                   "is not a GeoPackage"}),
    RowName);

TEST_F(SurveyDatabase, AFolderIsNamedAsSuch) {
    std::filesystem::create_directory(file);
    const gis::SurveyAppend result = gis::AppendToSurvey(file, Tree("Oak", std::nullopt));
    EXPECT_FALSE(result.added);
    EXPECT_EQ(result.reason, "it is a folder");
    EXPECT_TRUE(std::filesystem::is_empty(file));
}

// Another program's lock on the database: a reserved lock lets the file be read but not
// written, an exclusive one not even read.
class LockedSurvey : public SurveyDatabase, public testing::WithParamInterface<const char*> {};

TEST_P(LockedSurvey, IsRefusedAsLockedAndLeftAsItWas) {
    ASSERT_TRUE(gis::AppendToSurvey(file, Tree("Oak", std::nullopt)).added);
    const std::string before = Bytes(file);
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &other), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(other, GetParam(), nullptr, nullptr, nullptr), SQLITE_OK);
    const gis::SurveyAppend result = gis::AppendToSurvey(file, Tree("Beech", std::nullopt));
    sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(other);
    EXPECT_FALSE(result.added);
    EXPECT_NE(result.reason.find("locked by another program"), std::string::npos) << result.reason;
    EXPECT_TRUE(Bytes(file) == before) << "the file changed";
}

INSTANTIATE_TEST_SUITE_P(Locks, LockedSurvey, testing::Values("BEGIN IMMEDIATE", "BEGIN EXCLUSIVE"),
                         [](const auto& lock) { return std::string(lock.param).substr(6); });

// Run in a child process: as a user who may not write the file (the tests may run as root,
// who may), or within a file-size limit that the next write crosses.
int InChild(const std::function<bool()>& body) {
    const pid_t child = ::fork();
    if (child == 0)
        ::_exit(body() ? 0 : 1);
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

TEST_F(SurveyDatabase, AReadOnlyFileIsRefusedAndLeftAsItWas) {
    ASSERT_TRUE(gis::AppendToSurvey(file, Tree("Oak", std::nullopt)).added);
    ::chmod(folder.Path().c_str(), 0777);
    ::chmod(file.c_str(), 0444);
    const std::string before = Bytes(file);
    EXPECT_EQ(InChild([this] {
                  if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0))
                      return false;
                  const gis::SurveyAppend r = gis::AppendToSurvey(file, Tree("Ash", std::nullopt));
                  return !r.added && r.reason.find("cannot be written") != std::string::npos &&
                         r.reason.find(std::strerror(EACCES)) != std::string::npos;
              }),
              0);
    EXPECT_TRUE(Bytes(file) == before) << "the file changed";
}

TEST_F(SurveyDatabase, AFullDiskLeavesTheFileAsItWas) {
    ASSERT_TRUE(gis::AppendToSurvey(file, Tree("Oak", std::nullopt)).added);
    const std::string before = Bytes(file);
    EXPECT_EQ(InChild([this, size = before.size()] {
                  // The file may not grow: the tree's page cannot be written, as on a full disk.
                  ::signal(SIGXFSZ, SIG_IGN);
                  const rlimit limit{size, size};
                  ::setrlimit(RLIMIT_FSIZE, &limit);
                  gis::SurveyTree tree = Tree("Ash", std::nullopt);
                  tree.values[5] = std::string(100000, 'n');
                  const gis::SurveyAppend r = gis::AppendToSurvey(file, tree);
                  return !r.added && r.reason.find("cannot be written") != std::string::npos;
              }),
              0);
    EXPECT_TRUE(Bytes(file) == before) << "the file changed";
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.Path()), {}), 1);
}

// Whether the file holds the trees layer with its spatial index, which GDAL made, and how many
// trees; -1 when it cannot be read.
long long IndexedTrees(const std::filesystem::path& path) {
    sqlite3* db = nullptr;
    long long trees = -1;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* query = nullptr;
        const char* sql =
            "SELECT (SELECT count(*) FROM sqlite_master WHERE name = 'rtree_trees_geom'),"
            " (SELECT count(*) FROM gpkg_extensions WHERE table_name = 'trees'"
            "  AND extension_name = 'gpkg_rtree_index'),"
            " (SELECT count(*) FROM trees)";
        if (sqlite3_prepare_v2(db, sql, -1, &query, nullptr) == SQLITE_OK &&
            sqlite3_step(query) == SQLITE_ROW && sqlite3_column_int(query, 0) == 1 &&
            sqlite3_column_int(query, 1) == 1)
            trees = sqlite3_column_int64(query, 2);
        sqlite3_finalize(query);
    }
    sqlite3_close(db);
    return trees;
}

// A nearly full disk, at every size the file passes through as it is made: the tree is either
// recorded in a whole GeoPackage with its spatial index, or refused with the old state kept (no
// file, or the other program's GeoPackage as it was), never recorded in a file that lacks the
// index that GDAL makes as it closes the file.
struct NearlyFullCase {
    const char* name;
    bool existing; // a GeoPackage of another layer, which gets the trees layer
};

class NearlyFullDisk : public SurveyDatabase, public testing::WithParamInterface<NearlyFullCase> {};

TEST_P(NearlyFullDisk, RecordsAWholeFileOrKeepsTheOldState) {
    if (GetParam().existing)
        MakeGeoPackage(file, "roads", wkbLineString, 27700);
    const std::string before = GetParam().existing ? Bytes(file) : std::string();
    int recorded = 0;
    int refused = 0;
    for (rlim_t size = before.size(); size < before.size() + 200 * 1024; size += 2048) {
        const std::filesystem::path copy = folder / ("try-" + std::to_string(size) + ".gpkg");
        if (GetParam().existing)
            std::filesystem::copy_file(file, copy);
        const int status = InChild([&copy, size] {
            ::signal(SIGXFSZ, SIG_IGN);
            const rlimit limit{size, size};
            ::setrlimit(RLIMIT_FSIZE, &limit);
            return gis::AppendToSurvey(copy, Tree("Oak", gis::SurveyPoint{530500, 180500})).added;
        });
        if (status == 0) {
            ++recorded;
            EXPECT_EQ(IndexedTrees(copy), 1) << "recorded within " << size << " bytes";
        } else {
            ++refused;
            EXPECT_EQ(status, 1) << size;
            if (GetParam().existing)
                EXPECT_TRUE(Bytes(copy) == before) << "changed within " << size << " bytes";
            else
                EXPECT_FALSE(std::filesystem::exists(copy)) << size;
        }
        std::filesystem::remove(copy);
        // Nothing else is left beside the file: no temporary, no journal.
        for (const auto& entry : std::filesystem::directory_iterator(folder.Path())) {
            EXPECT_EQ(entry.path(), file) << "left within " << size << " bytes";
            if (entry.path() != file)
                std::filesystem::remove_all(entry.path());
        }
    }
    // The sizes cover both ends: too small for anything, and room for the whole file.
    EXPECT_GT(recorded, 0);
    EXPECT_GT(refused, 0);
}

INSTANTIATE_TEST_SUITE_P(Files, NearlyFullDisk,
                         testing::Values(NearlyFullCase{"NewFile", false},
                                         NearlyFullCase{"OtherProgramsGeoPackage", true}),
                         RowName);

} // namespace
