// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A GIS layer as the survey program's row source and row sink. The layers are read and written
// through GDAL in a module of their own, veltrum-layerrows.so, which the program opens only for
// a run over layers: a CSV run never loads GDAL and the hundred libraries it links. Here are
// what decides that a run goes over a layer and the interface the module gives, which holds
// none of GDAL's types; the field mapping that such a run uses is batch/LayerMapping.h.

#include "batch/Options.h"
#include "batch/RowSink.h"
#include "batch/RowSource.h"

#include <memory>
#include <string>

namespace batch {

// Whether the run reads and writes through GDAL: a layer option is given, or the input or the
// output names a file whose extension is a GIS format other than CSV (or the input is a
// folder). A CSV table without such an option keeps the survey program's own CSV path. The
// names that the program reads itself (.csv, .tsv, .txt, .psv, no extension, a stream) are
// decided without the module; any other extension is asked of the module's GDAL, and a run
// whose module cannot be opened is taken to be over layers, so that it fails with the reason.
bool RunsOverLayers(const Options& options);

// The source and the sink of one run over a layer: the features read through GDAL with their
// typed values, and written back as they came with the estimate's typed fields added. The sink
// writes the source's features, so it goes first.
struct LayerRun {
    std::unique_ptr<RowSource> source;
    std::unique_ptr<RowSink> sink;
};

// Told the staging folder that a layer's output is made in while there is one (an empty name
// once it is moved in or removed), so that an ending signal can remove it.
using StagingFolderWatch = void (*)(const std::string& folder);

// What the layer module gives the program.
class LayerRows {
public:
    virtual ~LayerRows() = default;
    // Whether one of GDAL's vector drivers other than its CSV reads files with the extension
    // of path.
    virtual bool ReadsAsLayer(const std::string& path) const = 0;
    // The layer that the options name, and its output.
    virtual LayerRun Rows(const Options& options, StagingFolderWatch watch) const = 0;
    // The layer output of a table that the program reads itself (ReadsTableItself).
    virtual std::unique_ptr<RowSink> TableSink(const Options& options,
                                               StagingFolderWatch watch) const = 0;
};

// Whether a run over layers reads a table that the program reads itself: a file named .csv,
// .tsv, .txt or .psv, read by the survey program's own CSV reader (the same fields, numbers and
// refusals as a CSV run) whatever the output, GDAL only writing the layer.
bool ReadsTableItself(const Options& options);
// Whether such a run writes a CSV the program writes itself: standard output or a name .csv,
// .tsv, .txt or .psv, without --format or with --format CSV.
bool WritesTableItself(const Options& options);
// What such a run cannot do with a table: a layer other than the table's one (its name's stem),
// GDAL's open options. Empty when it can.
std::string TableOptionsFault(const Options& options);
// The delimiter of such a table, whose descriptor is fd: the one given, unless that is "," (the
// default) and the header holds none but ";", a tab or "|", as tables exported so do.
char TableDelimiter(const Options& options, int fd);

// The module's file, looked for beside the program and then in its installed folder.
inline constexpr const char* LayerModuleFile = "veltrum-layerrows.so";
// The module's one entry: its LayerRows, or null when the module was built for another version
// of the program than the one given, whose objects it cannot share.
inline constexpr const char* LayerModuleEntryName = "VeltrumLayerRows";
using LayerModuleEntry = const LayerRows* (*)(const char* programVersion);

// The layer module, opened the first time it is asked for and kept open to the end of the
// program; null when it cannot be opened, with the reason (the module and the loader's words)
// in error.
const LayerRows* OpenLayerRows(std::string& error);

} // namespace batch
