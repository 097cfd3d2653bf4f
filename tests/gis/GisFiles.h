// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Real layers written with GDAL for the tests, and read back feature by feature: geometry as
// WKB, the coordinate system as WKT, every field with its type and its value as text.

#include <gdal_priv.h>
#include <ogr_spatialref.h>
#include <ogrsf_frmts.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace gistest {

struct Field {
    std::string name;
    OGRFieldType type = OFTString;
    bool operator==(const Field&) const = default;
};

struct Feature {
    std::optional<std::vector<unsigned char>> wkb;  // none: no geometry
    std::vector<std::optional<std::string>> values; // none: null or unset
    long long fid = OGRNullFID;
    bool operator==(const Feature&) const = default;
};

struct Layer {
    std::string srsWkt; // empty: none
    OGRwkbGeometryType geometryType = wkbNone;
    std::vector<Field> fields;
    std::vector<Feature> features;
};

// The place of the layer's field of that name; the field count where it has none.
inline std::size_t FieldIndex(const Layer& layer, std::string_view name) {
    for (std::size_t i = 0; i < layer.fields.size(); ++i)
        if (layer.fields[i].name == name)
            return i;
    return layer.fields.size();
}

inline void UseGdal() {
    static const bool registered = [] {
        GDALAllRegister();
        return true;
    }();
    (void)registered;
}

// A layer of points in the given format; a feature's geometry is a point (x, y) or none, and
// its values are set from text (none: left null).
struct Point {
    double x = 0;
    double y = 0;
};
struct Row {
    std::optional<Point> point;
    std::vector<std::optional<std::string>> values;
};

inline bool WriteLayer(const std::filesystem::path& path, const std::string& driverName,
                       const std::vector<Field>& fields, const std::vector<Row>& rows,
                       int epsg = 27700, const char* layerName = "trees",
                       char** layerOptions = nullptr) {
    UseGdal();
    GDALDriver* driver = GetGDALDriverManager()->GetDriverByName(driverName.c_str());
    if (driver == nullptr)
        return false;
    GDALDatasetUniquePtr dataset(driver->Create(path.c_str(), 0, 0, 0, GDT_Unknown, nullptr));
    if (!dataset)
        return false;
    OGRSpatialReference srs;
    srs.importFromEPSG(epsg);
    srs.SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
    OGRLayer* layer = dataset->CreateLayer(layerName, &srs, wkbPoint, layerOptions);
    if (layer == nullptr)
        return false;
    for (const Field& f : fields) {
        OGRFieldDefn definition(f.name.c_str(), f.type);
        if (layer->CreateField(&definition) != OGRERR_NONE)
            return false;
    }
    // In one transaction where the format has them: a feature each costs a GeoPackage a sync.
    const bool inTransaction = dataset->StartTransaction(FALSE) == OGRERR_NONE;
    for (const Row& row : rows) {
        OGRFeature feature(layer->GetLayerDefn());
        if (row.point)
            feature.SetGeometryDirectly(new OGRPoint(row.point->x, row.point->y));
        for (std::size_t i = 0; i < row.values.size(); ++i)
            if (row.values[i])
                feature.SetField(static_cast<int>(i), row.values[i]->c_str());
        if (layer->CreateFeature(&feature) != OGRERR_NONE)
            return false;
    }
    return !inTransaction || dataset->CommitTransaction() == OGRERR_NONE;
}

// openOptions: "NAME=VALUE" of the driver, as a reader would be given them.
inline Layer ReadLayer(const std::filesystem::path& path, const char* layerName = nullptr,
                       const std::vector<std::string>& openOptions = {}) {
    UseGdal();
    Layer out;
    std::vector<const char*> options;
    for (const std::string& o : openOptions)
        options.push_back(o.c_str());
    options.push_back(nullptr);
    GDALDatasetUniquePtr dataset(
        GDALDataset::Open(path.c_str(), GDAL_OF_VECTOR, nullptr, options.data(), nullptr));
    if (!dataset)
        return out;
    OGRLayer* layer = layerName ? dataset->GetLayerByName(layerName) : dataset->GetLayer(0);
    if (layer == nullptr)
        return out;
    const OGRFeatureDefn& definition = *layer->GetLayerDefn();
    out.geometryType = layer->GetGeomType();
    if (const OGRSpatialReference* srs = layer->GetSpatialRef()) {
        char* wkt = nullptr;
        srs->exportToWkt(&wkt);
        out.srsWkt = wkt ? wkt : "";
        CPLFree(wkt);
    }
    for (int i = 0; i < definition.GetFieldCount(); ++i)
        out.fields.push_back(
            {definition.GetFieldDefn(i)->GetNameRef(), definition.GetFieldDefn(i)->GetType()});
    for (auto& feature : *layer) {
        Feature f;
        f.fid = feature->GetFID();
        if (const OGRGeometry* g = feature->GetGeometryRef()) {
            std::vector<unsigned char> wkb(static_cast<std::size_t>(g->WkbSize()));
            g->exportToWkb(wkbNDR, wkb.data(), wkbVariantIso);
            f.wkb = std::move(wkb);
        }
        for (int i = 0; i < definition.GetFieldCount(); ++i)
            f.values.push_back(feature->IsFieldSetAndNotNull(i)
                                   ? std::optional<std::string>(feature->GetFieldAsString(i))
                                   : std::nullopt);
        out.features.push_back(std::move(f));
    }
    return out;
}

} // namespace gistest
