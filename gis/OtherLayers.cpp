// SPDX-License-Identifier: GPL-3.0-or-later
#include "OtherLayers.h"

#include "Gdal.h"

#include <cpl_error.h>

#include <vector>

#include <sys/stat.h>

namespace gis {

std::string OtherLayersFault(const std::string& target, const std::string& layer) {
    struct stat existing {};
    if (stat(target.c_str(), &existing) != 0 || !S_ISREG(existing.st_mode))
        return {};
    UseGdal();
    // What is not a dataset GDAL reads holds no layers to lose; its messages are not the user's.
    CPLPushErrorHandler(CPLQuietErrorHandler);
    GDALDatasetUniquePtr dataset(
        GDALDataset::Open(target.c_str(), GDAL_OF_VECTOR | GDAL_OF_READONLY));
    CPLPopErrorHandler();
    ResetGdalError();
    if (!dataset || dataset->GetLayerCount() < 2)
        return {};
    std::string others;
    for (int i = 0; i < dataset->GetLayerCount(); ++i) {
        const std::string name = dataset->GetLayer(i)->GetName();
        if (name != layer)
            others += (others.empty() ? "" : ", ") + name;
    }
    return target + " holds other layers than " + layer + " (" + others +
           "), which writing the output over it would drop: name another output with -o";
}

} // namespace gis
