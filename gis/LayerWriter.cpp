// SPDX-License-Identifier: GPL-3.0-or-later
#include "gis/LayerWriter.h"

#include "calc/AddedColumns.h"
#include "calc/TextCase.h"

#include "ReaderInternals.h"
#include "gis/ReplaceFiles.h"

#include <cpl_string.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <optional>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace gis {

namespace {

namespace fs = std::filesystem;

constexpr std::string_view Shapefile = "ESRI Shapefile";
// Features written per transaction, as ogr2ogr groups them by default.
constexpr long long FeaturesPerTransaction = 100000;
// Shapefile's limit on a field name; its string fields hold at most 254 characters.
constexpr std::size_t ShortNameLength = 10;
constexpr int ShapefileStringWidth = 254;

// The files that make up a Shapefile beside its .shp, each replaced with the set.
constexpr std::array<std::string_view, 16> ShapefileCompanions = {
    ".shp", ".shx",     ".dbf", ".prj", ".cpg", ".qix", ".sbn", ".sbx",
    ".qpj", ".shp.xml", ".fix", ".ain", ".aih", ".atx", ".ixs", ".mxs"};
// SQLite's files beside a database: a journal left beside a new file would be read into it.
constexpr std::array<std::string_view, 3> SqliteCompanions = {"-wal", "-shm", "-journal"};

bool HasLayerCreationOption(GDALDriver& driver, std::string_view option) {
    const char* list = driver.GetMetadataItem(GDAL_DS_LAYER_CREATIONOPTIONLIST);
    return list != nullptr && std::string_view(list).find("name='" + std::string(option) + "'") !=
                                  std::string_view::npos;
}

bool IsYes(const char* item) {
    return item != nullptr && EQUAL(item, "YES");
}

std::vector<std::string> CompanionsOf(const fs::path& target, std::string_view driver) {
    std::vector<std::string> names;
    const std::string name = target.filename().string();
    if (driver == Shapefile) {
        const std::string stem = target.stem().string();
        for (const std::string_view ending : ShapefileCompanions)
            names.push_back(stem + std::string(ending));
    } else if (driver == "GPKG" || driver == "SQLite") {
        for (const std::string_view ending : SqliteCompanions)
            names.push_back(name + std::string(ending));
    }
    return names;
}

std::string Truncated(std::string name, std::size_t length) {
    if (name.size() > length)
        name.resize(length);
    return name;
}

} // namespace

struct LayerWriter::Impl {
    const LayerReader::Impl* source = nullptr;
    std::string driverName;
    std::optional<ReplaceFiles> replace;
    GDALDatasetUniquePtr dataset;
    OGRLayer* layer = nullptr;
    std::vector<int> fieldMap; // the output's field for each of the source's
    std::vector<int> addedIndex;
    std::vector<FieldType> addedTypes;
    std::vector<std::string> addedNames;
    struct Pending {
        bool set = false;
        long long integer = 0;
        double real = 0;
        std::string text;
    };
    std::vector<Pending> pending;
    OGRFeatureUniquePtr feature;
    int geometryFields = 0;
    bool keepFid = false;
    bool inTransaction = false;
    long long written = 0;
    bool committed = false;
    std::string error;

    bool Fail(const std::string& fallback) {
        error = GdalError(fallback);
        return false;
    }
};

LayerWriter::LayerWriter(std::unique_ptr<Impl> impl) : m_impl(std::move(impl)) {}

LayerWriter::~LayerWriter() {
    if (m_impl->inTransaction && m_impl->dataset)
        m_impl->dataset->RollbackTransaction();
    // Closed before the staging folder goes, so that GDAL writes nothing after.
    m_impl->dataset.reset();
}

bool LayerWriter::Streams(std::string_view driver) {
    static constexpr std::array<std::string_view, 6> streaming = {"GeoJSON", "GeoJSONSeq", "CSV",
                                                                  "KML",     "GML",        "GPX"};
    return std::find(streaming.begin(), streaming.end(), driver) != streaming.end();
}

bool CanCreate(const std::string& name) {
    GDALDriver* driver = GetGDALDriverManager()->GetDriverByName(name.c_str());
    return driver != nullptr && IsYes(driver->GetMetadataItem(GDAL_DCAP_VECTOR)) &&
           IsYes(driver->GetMetadataItem(GDAL_DCAP_CREATE));
}

std::string DriverForExtension(const std::string& path) {
    return DriverClaiming(path, true);
}

namespace {

// The name of an added field in the output: where it replaces a field of the source, that
// field's name (in its short form where the format limits names); otherwise a name that no field
// of the output has yet, by the one rule for added columns.
std::string AddedFieldName(OGRLayer& layer, const AddedField& added, bool shortNames) {
    if (added.replaces)
        return shortNames && added.name.size() > ShortNameLength
                   ? Truncated(added.shortName, ShortNameLength)
                   : added.name;
    auto taken = [&layer](const std::string& candidate) {
        const OGRFeatureDefn& made = *layer.GetLayerDefn();
        const std::string folded = calc::FoldedCase(candidate);
        for (int i = 0; i < made.GetFieldCount(); ++i)
            if (calc::FoldedCase(made.GetFieldDefn(i)->GetNameRef()) == folded)
                return true;
        return false;
    };
    return shortNames ? calc::FreeAddedName(Truncated(added.shortName, ShortNameLength), taken,
                                            ShortNameLength)
                      : calc::FreeAddedName(added.name, taken);
}

// The source's fields as they are, a type the format lacks made its nearest (bApproxOK), then
// the added fields; an added field that replaces one of the source's takes its place.
bool CreateFields(LayerWriter::Impl& impl, const OGRFeatureDefn& definition,
                  const std::vector<AddedField>& added, std::string& error) {
    const bool shortNames = impl.driverName == Shapefile;
    impl.addedIndex.assign(added.size(), -1);
    impl.addedTypes.clear();
    impl.addedNames.assign(added.size(), {});
    for (const AddedField& field : added)
        impl.addedTypes.push_back(field.type);
    auto createAdded = [&](std::size_t a) {
        const std::string chosen = AddedFieldName(*impl.layer, added[a], shortNames);
        const OGRFieldType type = added[a].type == FieldType::Integer ? OFTInteger
                                  : added[a].type == FieldType::Real  ? OFTReal
                                                                      : OFTString;
        OGRFieldDefn field(chosen.c_str(), type);
        if (shortNames && type == OFTString)
            field.SetWidth(ShapefileStringWidth);
        ResetGdalError();
        if (impl.layer->CreateField(&field, FALSE) != OGRERR_NONE) {
            error = GdalError(impl.driverName + " cannot hold the field " + chosen);
            return false;
        }
        impl.addedIndex[a] = impl.layer->GetLayerDefn()->GetFieldCount() - 1;
        impl.addedNames[a] = chosen;
        return true;
    };
    for (int i = 0; i < definition.GetFieldCount(); ++i) {
        const auto replacing = std::find_if(added.begin(), added.end(), [i](const AddedField& f) {
            return f.replaces == static_cast<std::size_t>(i);
        });
        if (replacing != added.end()) {
            if (!createAdded(static_cast<std::size_t>(replacing - added.begin())))
                return false;
            impl.fieldMap.push_back(-1); // the old values are not carried over
            continue;
        }
        OGRFieldDefn field(definition.GetFieldDefn(i));
        ResetGdalError();
        if (impl.layer->CreateField(&field, TRUE) != OGRERR_NONE) {
            error = GdalError(impl.driverName + " cannot hold the field " +
                              std::string(field.GetNameRef()));
            return false;
        }
        impl.fieldMap.push_back(impl.layer->GetLayerDefn()->GetFieldCount() - 1);
    }
    for (std::size_t a = 0; a < added.size(); ++a)
        if (impl.addedIndex[a] < 0 && !createAdded(a))
            return false;
    return true;
}

} // namespace

std::unique_ptr<LayerWriter> LayerWriter::Create(const LayerReader& reader,
                                                 const OutputRequest& request, std::string& error) {
    UseGdal();
    auto impl = std::make_unique<Impl>();
    const LayerReader::Impl& source = reader.Internals();
    impl->source = &source;
    const bool toStdout = request.path.empty() || request.path == "-";

    std::string name = request.driver;
    if (name.empty() && !toStdout)
        name = DriverForExtension(request.path);
    if (name.empty())
        name = source.driverName;
    GDALDriver* driver = GetGDALDriverManager()->GetDriverByName(name.c_str());
    if (driver == nullptr || !CanCreate(name)) {
        error = request.driver.empty()
                    ? "cannot write the format of " + source.driverName + " (from the input); " +
                          "name an output format with --format or an extension with -o"
                    : "GDAL has no driver " + name + " that writes vector data";
        return nullptr;
    }
    impl->driverName = driver->GetDescription();

    std::string path;
    struct stat status {};
    const bool special = !toStdout && stat(request.path.c_str(), &status) == 0 &&
                         (S_ISFIFO(status.st_mode) || S_ISCHR(status.st_mode) ||
                          S_ISSOCK(status.st_mode) || S_ISBLK(status.st_mode));
    if (toStdout || special) {
        const std::string where = toStdout ? "standard output" : request.path;
        if (!Streams(impl->driverName)) {
            error = impl->driverName + " writes a file it must seek in, so it cannot write to " +
                    where + ": name a regular file with -o";
            return nullptr;
        }
        if (special && (S_ISSOCK(status.st_mode) || S_ISBLK(status.st_mode))) {
            error = "cannot write a layer to " + request.path + ": it is not a file or a stream";
            return nullptr;
        }
        // GDAL writes a stream only through standard output (and its drivers refuse a name that
        // exists), so a FIFO or a device named with -o takes standard output's place.
        if (special) {
            const int fd = open(request.path.c_str(), O_WRONLY | O_CLOEXEC);
            if (fd < 0 || (fd != STDOUT_FILENO && dup2(fd, STDOUT_FILENO) < 0)) {
                error = "cannot write " + request.path + ": " + std::strerror(errno);
                if (fd >= 0)
                    close(fd);
                return nullptr;
            }
            if (fd != STDOUT_FILENO)
                close(fd);
        }
        path = "/vsistdout/";
    } else {
        impl->replace.emplace(fs::path(request.path),
                              CompanionsOf(fs::path(request.path), impl->driverName));
        if (!impl->replace->Ok()) {
            error = impl->replace->Error();
            return nullptr;
        }
        path = impl->replace->StagingPath().string();
    }

    ResetGdalError();
    impl->dataset.reset(driver->Create(path.c_str(), 0, 0, 0, GDT_Unknown, nullptr));
    if (!impl->dataset) {
        error = GdalError("cannot create " + request.path);
        return nullptr;
    }

    const OGRFeatureDefn& definition = *source.layer->GetLayerDefn();
    OGRwkbGeometryType geometryType = wkbNone;
    const OGRSpatialReference* srs = nullptr;
    if (definition.GetGeomFieldCount() > 0) {
        geometryType = definition.GetGeomFieldDefn(0)->GetType();
        srs = definition.GetGeomFieldDefn(0)->GetSpatialRef();
    } else if (source.latLonField >= 0) {
        geometryType = wkbPoint;
        srs = source.latLonSrs.get();
    }
    CPLStringList layerOptions;
    const char* fidColumn = source.layer->GetFIDColumn();
    // A format with an FID column keeps the source's FIDs, as ogr2ogr does; GeoJSON keeps its
    // features' ids from GeoJSON.
    auto json = [](std::string_view d) { return d == "GeoJSON" || d == "GeoJSONSeq"; };
    impl->keepFid = HasLayerCreationOption(*driver, "FID") ||
                    (json(source.driverName) && json(impl->driverName));
    if (impl->keepFid && fidColumn != nullptr && *fidColumn != '\0')
        layerOptions.SetNameValue("FID", fidColumn);
    const char* geometryColumn = source.layer->GetGeometryColumn();
    if (geometryType != wkbNone && geometryColumn != nullptr && *geometryColumn != '\0' &&
        HasLayerCreationOption(*driver, "GEOMETRY_NAME"))
        layerOptions.SetNameValue("GEOMETRY_NAME", geometryColumn);
    if (impl->driverName == "CSV" && geometryType != wkbNone && source.driverName != "CSV")
        layerOptions.SetNameValue("GEOMETRY", "AS_WKT");
    // FlatGeobuf's spatial index sorts the features; without it they stay in the input's order.
    if (impl->driverName == "FlatGeobuf")
        layerOptions.SetNameValue("SPATIAL_INDEX", "NO");

    ResetGdalError();
    const std::string& layerName = request.layerName.empty() ? source.layerName : request.layerName;
    impl->layer =
        impl->dataset->CreateLayer(layerName.c_str(), const_cast<OGRSpatialReference*>(srs),
                                   geometryType, layerOptions.List());
    if (impl->layer == nullptr) {
        error = GdalError("cannot create the layer " + layerName + " in " + request.path);
        return nullptr;
    }
    for (int g = 1; g < definition.GetGeomFieldCount(); ++g) {
        if (!impl->dataset->TestCapability(ODsCCreateGeomFieldAfterCreateLayer))
            break;
        OGRGeomFieldDefn field(definition.GetGeomFieldDefn(g));
        if (impl->layer->CreateGeomField(&field) != OGRERR_NONE)
            break;
    }
    impl->geometryFields = impl->layer->GetLayerDefn()->GetGeomFieldCount();

    // (CreateLayer takes the SRS as non-const in GDAL 3.6, and clones it.)
    if (!CreateFields(*impl, definition, request.added, error))
        return nullptr;
    impl->pending.resize(request.added.size());
    impl->feature.reset(new OGRFeature(impl->layer->GetLayerDefn()));

    if (impl->dataset->TestCapability(ODsCTransactions))
        impl->inTransaction = impl->dataset->StartTransaction(FALSE) == OGRERR_NONE;
    return std::unique_ptr<LayerWriter>(new LayerWriter(std::move(impl)));
}

const std::string& LayerWriter::DriverName() const {
    return m_impl->driverName;
}

const std::vector<std::string>& LayerWriter::AddedNames() const {
    return m_impl->addedNames;
}

void LayerWriter::SetInteger(std::size_t added, long long value) {
    m_impl->pending[added].set = true;
    m_impl->pending[added].integer = value;
}

void LayerWriter::SetReal(std::size_t added, double value) {
    m_impl->pending[added].set = true;
    m_impl->pending[added].real = value;
}

void LayerWriter::SetString(std::size_t added, std::string_view value) {
    m_impl->pending[added].set = true;
    m_impl->pending[added].text.assign(value);
}

bool LayerWriter::Write() {
    Impl& impl = *m_impl;
    OGRFeature* from = impl.source->feature.get();
    if (from == nullptr || !impl.layer)
        return false;
    OGRFeature& to = *impl.feature;
    to.SetFieldsFrom(from, impl.fieldMap.data(), TRUE);
    // The geometry moves over as it is, without a copy: the source feature is done with.
    for (int g = 0; g < impl.geometryFields; ++g) {
        if (impl.source->latLonField >= 0 && g == 0)
            to.SetGeomFieldDirectly(0, impl.source->latLonPoint ? impl.source->latLonPoint->clone()
                                                                : nullptr);
        else
            to.SetGeomFieldDirectly(g, g < from->GetGeomFieldCount() ? from->StealGeometry(g)
                                                                     : nullptr);
    }
    to.SetStyleString(from->GetStyleString());
    to.SetFID(impl.keepFid ? from->GetFID() : OGRNullFID);
    for (std::size_t a = 0; a < impl.pending.size(); ++a) {
        Impl::Pending& value = impl.pending[a];
        const int field = impl.addedIndex[a];
        if (!value.set)
            to.SetFieldNull(field);
        else if (impl.addedTypes[a] == FieldType::Integer)
            to.SetField(field, static_cast<GIntBig>(value.integer));
        else if (impl.addedTypes[a] == FieldType::Real)
            to.SetField(field, value.real);
        else
            to.SetField(field, value.text.c_str());
        value.set = false;
    }
    ResetGdalError();
    if (impl.layer->CreateFeature(&to) != OGRERR_NONE)
        return impl.Fail("cannot write feature " + std::to_string(impl.written + 1));
    ++impl.written;
    if (impl.inTransaction && impl.written % FeaturesPerTransaction == 0) {
        ResetGdalError();
        if (impl.dataset->CommitTransaction() != OGRERR_NONE) {
            impl.inTransaction = false;
            return impl.Fail("cannot write feature " + std::to_string(impl.written));
        }
        impl.inTransaction = impl.dataset->StartTransaction(FALSE) == OGRERR_NONE;
    }
    return true;
}

bool LayerWriter::Commit() {
    Impl& impl = *m_impl;
    if (!impl.dataset)
        return false;
    ResetGdalError();
    if (impl.inTransaction) {
        impl.inTransaction = false;
        if (impl.dataset->CommitTransaction() != OGRERR_NONE)
            return impl.Fail("cannot finish writing the output");
    }
    impl.feature.reset();
    ResetGdalError();
    impl.dataset.reset();
    if (GdalFailed())
        return impl.Fail("cannot finish writing the output");
    if (impl.replace && !impl.replace->Commit()) {
        impl.error = impl.replace->Error();
        return false;
    }
    impl.committed = true;
    return true;
}

std::string LayerWriter::StagingFolder() const {
    return m_impl->replace && !m_impl->committed ? m_impl->replace->Staging().string()
                                                 : std::string();
}

const std::string& LayerWriter::Error() const {
    return m_impl->error;
}

} // namespace gis
