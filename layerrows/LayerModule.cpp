// SPDX-License-Identifier: GPL-3.0-or-later
// The module that veltrum-batch opens for a run over GIS layers, so that GDAL and the libraries
// it links are loaded only then. Its one entry is looked up by name (batch/LayerModule.h); the
// program and the module share C++ objects, so the entry answers only a program of its own
// version.

#include "LayerFeatures.h"

#include "batch/LayerModule.h"
#include "gis/LayerReader.h"

#include <cstring>

namespace layerrows {

namespace {

class GdalLayerRows : public batch::LayerRows {
public:
    bool ReadsAsLayer(const std::string& path) const override {
        const std::string driver = gis::DriverReadingExtension(path);
        return !driver.empty() && driver != "CSV";
    }

    batch::LayerRun Rows(const batch::Options& options,
                         batch::StagingFolderWatch watch) const override {
        auto source = std::make_unique<LayerSource>(options);
        auto sink = std::make_unique<LayerSink>(*source, options, watch);
        return {std::move(source), std::move(sink)};
    }

    std::unique_ptr<batch::RowSink> TableSink(const batch::Options& options,
                                              batch::StagingFolderWatch watch) const override {
        return std::make_unique<layerrows::TableSink>(options, watch);
    }
};

} // namespace

} // namespace layerrows

extern "C" __attribute__((visibility("default"))) const batch::LayerRows*
VeltrumLayerRows(const char* programVersion) {
    static const layerrows::GdalLayerRows rows;
    if (programVersion == nullptr || std::strcmp(programVersion, VELTRUM_VERSION) != 0)
        return nullptr;
    return &rows;
}
