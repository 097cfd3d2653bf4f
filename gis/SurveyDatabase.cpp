// SPDX-License-Identifier: GPL-3.0-or-later
#include "gis/SurveyDatabase.h"

#include "Gdal.h"
#include "filesafety/Beside.h"

#include <cpl_error.h>
#include <cpl_string.h>
#include <gdal_priv.h>
#include <ogr_spatialref.h>
#include <ogrsf_frmts.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace gis {

namespace {

// GDAL's messages are collected for the user, not written to standard error.
class QuietErrors {
public:
    QuietErrors() {
        CPLPushErrorHandler(CPLQuietErrorHandler);
        CPLErrorReset();
    }
    ~QuietErrors() { CPLPopErrorHandler(); }
    QuietErrors(const QuietErrors&) = delete;
    QuietErrors& operator=(const QuietErrors&) = delete;
};

// SQLite's words for a file that another connection holds.
bool Locked() {
    const char* message = CPLGetLastErrorMsg();
    return message &&
           (std::strstr(message, "database is locked") || std::strstr(message, "SQLITE_BUSY"));
}

std::string LockedReason() {
    return "it is locked by another program (" + GdalError("database is locked") + ")";
}

struct CloseDataset {
    void operator()(GDALDataset* d) const { GDALClose(d); }
};
using Dataset = std::unique_ptr<GDALDataset, CloseDataset>;

struct DestroyFeature {
    void operator()(OGRFeature* f) const { OGRFeature::DestroyFeature(f); }
};

const char* const GeoPackageOnly[] = {"GPKG", nullptr};

Dataset OpenGeoPackage(const std::string& path, unsigned flags) {
    return Dataset(GDALDataset::Open(path.c_str(), GDAL_OF_VECTOR | flags, GeoPackageOnly));
}

OGRFieldType OgrType(SurveyFieldType type) {
    switch (type) {
    case SurveyFieldType::Integer:
        return OFTInteger;
    case SurveyFieldType::Real:
        return OFTReal;
    case SurveyFieldType::Date:
        return OFTDate;
    case SurveyFieldType::DateTime:
        return OFTDateTime;
    case SurveyFieldType::String:
        break;
    }
    return OFTString;
}

bool SameType(OGRFieldType found, SurveyFieldType wanted) {
    if (wanted == SurveyFieldType::Integer)
        return found == OFTInteger || found == OFTInteger64;
    return found == OgrType(wanted);
}

const char* TypeName(SurveyFieldType type) {
    return OGRFieldDefn::GetFieldTypeName(OgrType(type));
}

OGRSpatialReference BritishNationalGrid() {
    OGRSpatialReference srs;
    srs.importFromEPSG(SurveyEpsg);
    srs.SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
    return srs;
}

// Why an existing layer cannot take the survey's trees; empty when it can.
std::string ShapeFault(OGRLayer& layer, const SurveyTree& tree) {
    if (wkbFlatten(layer.GetGeomType()) != wkbPoint)
        return std::string("its layer \"") + SurveyLayerName + "\" holds " +
               OGRGeometryTypeToName(layer.GetGeomType()) + " geometry, not points";
    const OGRSpatialReference* srs = layer.GetSpatialRef();
    const OGRSpatialReference grid = BritishNationalGrid();
    if (!srs || !srs->IsSame(&grid))
        return std::string("its layer \"") + SurveyLayerName +
               "\" is not in the British National Grid (EPSG:27700)";
    OGRFeatureDefn* definition = layer.GetLayerDefn();
    for (const SurveyField& field : tree.fields) {
        const int index = definition->GetFieldIndex(field.name.c_str());
        if (index < 0 && field.addedLater)
            continue;
        if (index < 0)
            return std::string("its layer \"") + SurveyLayerName + "\" has no field \"" +
                   field.name + "\"";
        const OGRFieldType found = definition->GetFieldDefn(index)->GetType();
        if (!SameType(found, field.type))
            return std::string("its layer \"") + SurveyLayerName + "\" has the field \"" +
                   field.name + "\" as " + OGRFieldDefn::GetFieldTypeName(found) + ", not " +
                   TypeName(field.type);
    }
    return {};
}

// The fields of a survey database of an earlier version that the tree has and the layer has
// not, added within the dataset's open transaction.
bool AddLaterFields(OGRLayer& layer, const SurveyTree& tree) {
    for (const SurveyField& field : tree.fields) {
        if (!field.addedLater || layer.GetLayerDefn()->GetFieldIndex(field.name.c_str()) >= 0)
            continue;
        OGRFieldDefn definition(field.name.c_str(), OgrType(field.type));
        if (layer.CreateField(&definition) != OGRERR_NONE)
            return false;
    }
    return true;
}

// The layer, its spatial index made by MakeSpatialIndex once the first tree is in.
OGRLayer* CreateSurveyLayer(GDALDataset& dataset, const SurveyTree& tree) {
    OGRSpatialReference grid = BritishNationalGrid();
    CPLStringList options;
    options.SetNameValue("SPATIAL_INDEX", "NO");
    OGRLayer* layer = dataset.CreateLayer(SurveyLayerName, &grid, wkbPoint, options.List());
    if (!layer)
        return nullptr;
    for (const SurveyField& field : tree.fields) {
        OGRFieldDefn definition(field.name.c_str(), OgrType(field.type));
        if (layer->CreateField(&definition) != OGRERR_NONE)
            return nullptr;
    }
    return layer;
}

void SetValue(OGRFeature& feature, int index, const SurveyValue& value) {
    if (std::holds_alternative<std::monostate>(value)) {
        feature.SetFieldNull(index);
    } else if (const std::int64_t* i = std::get_if<std::int64_t>(&value)) {
        feature.SetField(index, static_cast<GIntBig>(*i));
    } else if (const double* d = std::get_if<double>(&value)) {
        feature.SetField(index, *d);
    } else {
        feature.SetField(index, std::get<std::string>(value).c_str());
    }
}

// The tree added to the layer within the dataset's open transaction.
std::string AddTree(OGRLayer& layer, const SurveyTree& tree, std::int64_t& count) {
    std::unique_ptr<OGRFeature, DestroyFeature> feature(
        OGRFeature::CreateFeature(layer.GetLayerDefn()));
    OGRFeatureDefn* definition = layer.GetLayerDefn();
    for (std::size_t i = 0; i < tree.fields.size() && i < tree.values.size(); ++i)
        SetValue(*feature, definition->GetFieldIndex(tree.fields[i].name.c_str()), tree.values[i]);
    if (tree.point) {
        auto point = std::make_unique<OGRPoint>(tree.point->easting, tree.point->northing);
        point->assignSpatialReference(layer.GetSpatialRef());
        feature->SetGeometryDirectly(point.release());
    }
    if (layer.CreateFeature(feature.get()) != OGRERR_NONE)
        return GdalError("the tree could not be written");
    count = layer.GetFeatureCount(TRUE);
    // The layer's own bookkeeping (its count of features, extent and time of change) is
    // written now, within the transaction: left for the closing, it would be written after a
    // failed commit as well.
    if (layer.SyncToDisk() != OGRERR_NONE)
        return GdalError("the layer could not be updated");
    return {};
}

// The layer's spatial index made now, where its failure is seen, rather than by GDAL as it
// closes the file, where a failure (a full disk) goes unreported.
std::string MakeSpatialIndex(GDALDataset& dataset, OGRLayer& layer) {
    const std::string sql = std::string("SELECT CreateSpatialIndex('") + layer.GetName() + "', '" +
                            layer.GetGeometryColumn() + "')";
    CPLErrorReset();
    OGRLayer* made = dataset.ExecuteSQL(sql.c_str(), nullptr, nullptr);
    bool ok = false;
    if (made != nullptr) {
        std::unique_ptr<OGRFeature, DestroyFeature> row(made->GetNextFeature());
        ok = row && row->GetFieldAsInteger(0) == 1;
        dataset.ReleaseResultSet(made);
    }
    if (!ok || CPLGetLastErrorType() >= CE_Failure)
        return GdalError("the spatial index could not be made");
    return {};
}

std::string SystemReason(int error) {
    return std::strerror(error);
}

// Renames the written file to its name unless a file of that name exists; empty when done.
std::string TakeName(const std::string& from, const std::string& to) {
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return {};
    if (errno == EEXIST)
        return "another program created it meanwhile";
    if (errno != EINVAL && errno != ENOSYS)
        return SystemReason(errno);
    // A file system without the renaming that never replaces: the name is checked, then taken.
    struct stat st;
    if (::lstat(to.c_str(), &st) == 0)
        return "another program created it meanwhile";
    if (std::rename(from.c_str(), to.c_str()) != 0)
        return SystemReason(errno);
    return {};
}

// An existing file: checked read-only first, so that a refusal never opens it for writing;
// then the tree and, where needed, the layer are added in one transaction.
SurveyAppend AppendToExisting(const std::string& path, const SurveyTree& tree) {
    SurveyAppend result;
    bool hasLayer = false;
    {
        Dataset reading = OpenGeoPackage(path, GDAL_OF_READONLY);
        if (!reading) {
            const std::string why = GdalError("");
            result.reason = Locked()      ? LockedReason()
                            : why.empty() ? "it is not a GeoPackage"
                                          : "it is not a GeoPackage (" + why + ")";
            return result;
        }
        if (OGRLayer* layer = reading->GetLayerByName(SurveyLayerName)) {
            hasLayer = true;
            result.reason = ShapeFault(*layer, tree);
            if (!result.reason.empty())
                return result;
        }
    }
    if (::access(path.c_str(), W_OK) != 0) {
        result.reason = "it cannot be written (" + SystemReason(errno) + ")";
        return result;
    }

    CPLErrorReset();
    Dataset dataset = OpenGeoPackage(path, GDAL_OF_UPDATE);
    if (!dataset) {
        result.reason = "it cannot be opened for writing (" + GdalError("unknown reason") + ")";
        return result;
    }
    if (dataset->StartTransaction(FALSE) != OGRERR_NONE) {
        result.reason = Locked() ? LockedReason()
                                 : "it cannot be written (" + GdalError("unknown reason") + ")";
        return result;
    }
    OGRLayer* layer =
        hasLayer ? dataset->GetLayerByName(SurveyLayerName) : CreateSurveyLayer(*dataset, tree);
    std::string fault = !layer ? GdalError("the layer could not be created")
                        : !AddLaterFields(*layer, tree)
                            ? GdalError("the layer's new fields could not be added")
                            : AddTree(*layer, tree, result.trees);
    if (fault.empty() && !hasLayer)
        fault = MakeSpatialIndex(*dataset, *layer);
    if (fault.empty() && dataset->CommitTransaction() != OGRERR_NONE)
        fault = GdalError("the transaction could not be committed");
    if (!fault.empty()) {
        const bool locked = Locked();
        dataset->RollbackTransaction();
        result.reason = locked ? LockedReason() : "it cannot be written (" + fault + ")";
        return result;
    }
    result.added = true;
    return result;
}

// A new file is made in a staging folder beside it (filesafety/Beside.h) and given its name only
// once whole and closed, never over a file that appeared meanwhile. GDAL makes the layer's
// spatial index as it closes the file: a close that fails leaves a file without it, which is
// not given the name.
SurveyAppend CreateNew(const std::string& path, const SurveyTree& tree) {
    SurveyAppend result;
    GDALDriver* driver = GetGDALDriverManager()->GetDriverByName("GPKG");
    if (!driver) {
        result.reason = "GDAL has no GeoPackage driver";
        return result;
    }
    std::string staging;
    std::string fault;
    if (!filesafety::MakeStagingFolder(path, staging, fault)) {
        result.reason = "it cannot be created (" + fault + ")";
        return result;
    }
    const std::string made =
        (std::filesystem::path(staging) / std::filesystem::path(path).filename()).string();
    {
        Dataset dataset(driver->Create(made.c_str(), 0, 0, 0, GDT_Unknown, nullptr));
        if (!dataset) {
            result.reason = "it cannot be created (" + GdalError("unknown reason") + ")";
            filesafety::RemoveStagingFolder(staging);
            return result;
        }
        OGRLayer* layer = CreateSurveyLayer(*dataset, tree);
        fault = layer ? AddTree(*layer, tree, result.trees)
                      : GdalError("the layer could not be created");
        if (fault.empty())
            fault = MakeSpatialIndex(*dataset, *layer);
        CPLErrorReset();
        dataset.reset();
        if (fault.empty() && CPLGetLastErrorType() >= CE_Failure)
            fault = GdalError("the file could not be closed");
    }
    if (fault.empty())
        fault = TakeName(made, path);
    filesafety::RemoveStagingFolder(staging);
    if (!fault.empty()) {
        result.reason = "it cannot be written (" + fault + ")";
        result.trees = 0;
        return result;
    }
    result.added = true;
    return result;
}

} // namespace

SurveyAppend AppendToSurvey(const std::string& path, const SurveyTree& tree) {
    UseGdal();
    QuietErrors quiet;
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) {
        if (errno != ENOENT) {
            SurveyAppend result;
            result.reason = SystemReason(errno);
            return result;
        }
        return CreateNew(path, tree);
    }
    if (S_ISDIR(st.st_mode)) {
        SurveyAppend result;
        result.reason = "it is a folder";
        return result;
    }
    if (!S_ISREG(st.st_mode)) {
        SurveyAppend result;
        result.reason = "it is not a regular file";
        return result;
    }
    return AppendToExisting(path, tree);
}

} // namespace gis
