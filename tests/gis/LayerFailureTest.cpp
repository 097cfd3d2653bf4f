// SPDX-License-Identifier: GPL-3.0-or-later
// What goes wrong with layers: a dataset GDAL cannot open, a layer that is not there, an output
// that cannot be sought in, a write that fails half-way (the old output stays as it was, byte
// for byte, and nothing is left beside it), and a failure while a Shapefile's set is moved in.

#include "gis/LayerReader.h"
#include "gis/LayerWriter.h"
#include "gis/ReplaceFiles.h"
#include "tests/gis/GisFiles.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TestRows.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <iterator>
#include <map>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using gistest::Field;
using gistest::Row;

std::string Bytes(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Every file of a folder with its bytes.
std::map<std::string, std::string> Contents(const fs::path& folder) {
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::directory_iterator(folder))
        files[entry.path().filename().string()] =
            entry.is_regular_file() ? Bytes(entry.path()) : std::string("(folder)");
    return files;
}

std::vector<Row> ManyRows(int count) {
    std::vector<Row> rows;
    for (int i = 0; i < count; ++i)
        rows.push_back(
            {gistest::Point{400000.0 + i, 200000.0 + i},
             {"Tree number " + std::to_string(i) + std::string(200, 'x'), std::to_string(i)}});
    return rows;
}

const std::vector<Field> TwoFields = {{"name", OFTString}, {"count", OFTInteger}};

const std::vector<gis::AddedField> OneAdded = {{"status", "status", gis::FieldType::String, {}}};

std::unique_ptr<gis::LayerReader> OpenOrFail(const fs::path& path) {
    std::string error;
    auto reader = gis::LayerReader::Open({path.string(), "", {}, {}}, error);
    EXPECT_TRUE(reader) << error;
    return reader;
}

TEST(LayerOpen, GdalsOwnReasonForADatasetItCannotOpen) {
    testsupport::TempFolder folder;
    std::ofstream(folder / "notes.txt") << "not a layer\n";
    std::string error;
    EXPECT_FALSE(gis::LayerReader::Open({(folder / "missing.gpkg").string(), "", {}, {}}, error));
    EXPECT_NE(error.find("No such file or directory"), std::string::npos) << error;
    EXPECT_NE(error.find("missing.gpkg"), std::string::npos) << error;

    error.clear();
    EXPECT_FALSE(gis::LayerReader::Open({(folder / "notes.txt").string(), "", {}, {}}, error));
    EXPECT_NE(error.find("not recognized as a supported file format"), std::string::npos) << error;
}

TEST(LayerOpen, AMissingLayerNamesTheLayersThatAreThere) {
    testsupport::TempFolder folder;
    const fs::path path = folder / "two.gpkg";
    ASSERT_TRUE(gistest::WriteLayer(path, "GPKG", TwoFields, ManyRows(1), 27700, "oaks"));
    {
        // A second layer in the same GeoPackage.
        GDALDatasetUniquePtr dataset(GDALDataset::Open(
            path.c_str(), GDAL_OF_VECTOR | GDAL_OF_UPDATE, nullptr, nullptr, nullptr));
        ASSERT_TRUE(dataset);
        ASSERT_NE(dataset->CreateLayer("beeches", nullptr, wkbPoint, nullptr), nullptr);
    }
    std::string error;
    EXPECT_FALSE(gis::LayerReader::Open({path.string(), "planes", {}, {}}, error));
    EXPECT_EQ(error, path.string() + " has no layer planes; its layers: oaks, beeches");

    auto reader = gis::LayerReader::Open({path.string(), "beeches", {}, {}}, error);
    ASSERT_TRUE(reader) << error;
    EXPECT_EQ(reader->LayerName(), "beeches");
    auto first = gis::LayerReader::Open({path.string(), "", {}, {}}, error);
    ASSERT_TRUE(first) << error;
    EXPECT_EQ(first->LayerName(), "oaks");
}

struct StreamCase {
    const char* name;
    const char* driver;
    bool fifo; // a FIFO at the output's name, else standard output
    bool refused;
};

void PrintTo(const StreamCase& row, std::ostream* os) {
    *os << row.name;
}

class OutputThatCannotSeek : public ::testing::TestWithParam<StreamCase> {};

TEST_P(OutputThatCannotSeek, IsRefusedByFormatsThatSeek) {
    const StreamCase& row = GetParam();
    testsupport::TempFolder folder;
    const fs::path in = folder / "in.gpkg";
    ASSERT_TRUE(gistest::WriteLayer(in, "GPKG", TwoFields, ManyRows(2)));
    const fs::path fifo = folder / "out.pipe";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    auto reader = OpenOrFail(in);
    ASSERT_TRUE(reader);
    std::string error;
    const std::string path = row.fifo ? fifo.string() : "-";
    auto writer = gis::LayerWriter::Create(*reader, {path, row.driver, OneAdded}, error);
    EXPECT_EQ(!writer, row.refused) << error;
    if (row.refused) {
        const std::string where = row.fifo ? fifo.string() : "standard output";
        EXPECT_EQ(error, std::string(row.driver) +
                             " writes a file it must seek in, so it cannot write to " + where +
                             ": name a regular file with -o");
    }
    // Nothing is made beside a FIFO that is refused.
    EXPECT_EQ(Contents(folder.Path()).size(), 2u);
}

TEST(OutputThatCannotSeek, AStreamingFormatWritesThroughAFifo) {
    testsupport::TempFolder folder;
    const fs::path in = folder / "in.gpkg";
    ASSERT_TRUE(gistest::WriteLayer(in, "GPKG", TwoFields, ManyRows(3)));
    const fs::path fifo = folder / "out.pipe";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // The writer runs in a child, whose standard output the FIFO takes; the test reads it.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        std::string error;
        auto reader = gis::LayerReader::Open({in.string(), "", {}, {}}, error);
        auto writer =
            reader ? gis::LayerWriter::Create(*reader, {fifo.string(), "GeoJSON", OneAdded}, error)
                   : nullptr;
        bool ok = writer != nullptr;
        while (ok && reader->Next()) {
            writer->SetString(0, "ok");
            ok = writer->Write();
        }
        ok = ok && writer->Commit();
        writer.reset();
        _exit(ok ? 0 : 1);
    }
    const std::string written = Bytes(fifo);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_NE(written.find("\"FeatureCollection\""), std::string::npos) << written;
    EXPECT_NE(written.find("Tree number 2"), std::string::npos);
    EXPECT_NE(written.find("\"status\": \"ok\""), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Outputs, OutputThatCannotSeek,
                         ::testing::Values(StreamCase{"GeoPackageToStdout", "GPKG", false, true},
                                           StreamCase{"ShapefileToFifo", "ESRI Shapefile", true,
                                                      true},
                                           StreamCase{"FlatGeobufToFifo", "FlatGeobuf", true, true},
                                           StreamCase{"GeoJsonToStdout", "GeoJSON", false, false}),
                         testsupport::RowName);

struct HalfWayCase {
    const char* name;
    const char* driver;
    const char* file;
};

void PrintTo(const HalfWayCase& row, std::ostream* os) {
    *os << row.name;
}

class FailureHalfWay : public ::testing::TestWithParam<HalfWayCase> {
protected:
    void SetUp() override {
        in = folder / (std::string("in-") + GetParam().file);
        out = folder / GetParam().file;
        ASSERT_TRUE(gistest::WriteLayer(in, GetParam().driver, TwoFields, ManyRows(2000)));
        // The output of an earlier run, which a failed run must leave as it is.
        ASSERT_TRUE(gistest::WriteLayer(out, GetParam().driver, TwoFields, ManyRows(3)));
        for (const auto& [name, bytes] : Contents(folder.Path()))
            if (name.rfind("in-", 0) != 0)
                before[name] = bytes;
    }
    std::map<std::string, std::string> OutputFiles() const {
        std::map<std::string, std::string> files = Contents(folder.Path());
        std::erase_if(files, [](const auto& file) { return file.first.rfind("in-", 0) == 0; });
        return files;
    }

    testsupport::TempFolder folder;
    fs::path in;
    fs::path out;
    std::map<std::string, std::string> before;
};

TEST_P(FailureHalfWay, StoppedBeforeTheEndLeavesTheOldOutput) {
    auto reader = OpenOrFail(in);
    ASSERT_TRUE(reader);
    std::string error;
    {
        auto writer = gis::LayerWriter::Create(*reader, {out.string(), "", OneAdded}, error);
        ASSERT_TRUE(writer) << error;
        for (int i = 0; i < 1000 && reader->Next(); ++i) {
            writer->SetString(0, "ok");
            ASSERT_TRUE(writer->Write()) << writer->Error();
        }
        // The run ends here, without Commit.
    }
    EXPECT_EQ(OutputFiles(), before);
}

TEST_P(FailureHalfWay, AWriteThatFailsLeavesTheOldOutput) {
    // The writer runs in a child whose files may not grow past 64 KiB, so that GDAL's own write
    // fails part of the way through the layer.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{64 * 1024, 64 * 1024};
        setrlimit(RLIMIT_FSIZE, &limit);
        std::string error;
        auto reader = gis::LayerReader::Open({in.string(), "", {}, {}}, error);
        if (!reader)
            _exit(3);
        auto writer = gis::LayerWriter::Create(*reader, {out.string(), "", OneAdded}, error);
        if (!writer)
            _exit(4);
        bool failed = false;
        while (!failed && reader->Next()) {
            writer->SetString(0, "ok");
            failed = !writer->Write();
        }
        if (!failed)
            failed = !writer->Commit();
        writer.reset();
        _exit(failed ? 0 : 5);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the write did not fail";
    EXPECT_EQ(OutputFiles(), before);
}

INSTANTIATE_TEST_SUITE_P(Formats, FailureHalfWay,
                         ::testing::Values(HalfWayCase{"GeoPackage", "GPKG", "trees.gpkg"},
                                           HalfWayCase{"Shapefile", "ESRI Shapefile", "trees.shp"}),
                         testsupport::RowName);

// A replacement whose nth move fails, as a full or read-only folder would make it fail.
class FailingMove : public gis::ReplaceFiles {
public:
    FailingMove(const fs::path& target, std::vector<std::string> companions, int failAt)
        : ReplaceFiles(target, std::move(companions)), m_failAt(failAt) {}

protected:
    bool Move(const fs::path& from, const fs::path& to) override {
        if (++m_moves == m_failAt) {
            errno = ENOSPC;
            return false;
        }
        return ReplaceFiles::Move(from, to);
    }

private:
    int m_failAt;
    int m_moves = 0;
};

class ShapefileSetMovedIn : public ::testing::TestWithParam<int> {};

TEST_P(ShapefileSetMovedIn, AFailedMoveRestoresTheOldSet) {
    testsupport::TempFolder folder;
    const std::map<std::string, std::string> old = {
        {"trees.shp", "old shp"}, {"trees.shx", "old shx"},   {"trees.dbf", "old dbf"},
        {"trees.prj", "old prj"}, {"trees.qix", "old index"}, {"other.txt", "not of the set"}};
    for (const auto& [name, bytes] : old)
        std::ofstream(folder / name, std::ios::binary) << bytes;
    const std::vector<std::string> companions = {"trees.shp", "trees.shx", "trees.dbf",
                                                 "trees.prj", "trees.cpg", "trees.qix"};
    const int failAt = GetParam(); // 0: no failure
    {
        FailingMove replace(folder / "trees.shp", companions, failAt);
        ASSERT_TRUE(replace.Ok()) << replace.Error();
        const fs::path staged = replace.StagingPath().parent_path();
        for (const char* name : {"trees.shp", "trees.shx", "trees.dbf", "trees.cpg"})
            std::ofstream(staged / name, std::ios::binary) << "new " << name;
        const bool committed = replace.Commit();
        EXPECT_EQ(committed, failAt == 0) << replace.Error();
        if (!committed) {
            EXPECT_NE(replace.Error().find("No space left on device"), std::string::npos);
        }
    }
    if (failAt == 0) {
        const std::map<std::string, std::string> replaced = {{"trees.shp", "new trees.shp"},
                                                             {"trees.shx", "new trees.shx"},
                                                             {"trees.dbf", "new trees.dbf"},
                                                             {"trees.cpg", "new trees.cpg"},
                                                             {"other.txt", "not of the set"}};
        EXPECT_EQ(Contents(folder.Path()), replaced);
    } else {
        EXPECT_EQ(Contents(folder.Path()), old);
    }
}

// Five old files go aside (moves 1 to 5), then four new ones come in (moves 6 to 9).
INSTANTIATE_TEST_SUITE_P(Moves, ShapefileSetMovedIn, ::testing::Values(0, 1, 3, 5, 6, 8, 9),
                         [](const auto& row) {
                             return row.param == 0 ? std::string("NoFailure")
                                                   : "FailAtMove" + std::to_string(row.param);
                         });

} // namespace
