// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The reader's GDAL objects, which the writer copies from.

#include "Gdal.h"
#include "gis/LayerReader.h"

#include <ogr_spatialref.h>

#include <memory>
#include <string>
#include <vector>

namespace gis {

struct LayerReader::Impl {
    GDALDatasetUniquePtr dataset;
    OGRLayer* layer = nullptr;
    std::string driverName;
    std::string layerName;
    std::vector<std::string> fieldNames;
    std::vector<bool> numeric;
    OGRFeatureUniquePtr feature;
    long long number = 0;
    std::string error;
    // The point made from a "latitude, longitude" field, for a layer without geometry.
    int latLonField = -1;
    std::unique_ptr<OGRSpatialReference> latLonSrs;
    std::unique_ptr<OGRPoint> latLonPoint; // null where the field holds no such point
};

} // namespace gis
