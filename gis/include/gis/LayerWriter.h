// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A layer written through GDAL/OGR: every feature of a LayerReader, in order, with its
// geometry, coordinate system, FID (where the format keeps one) and attributes as read, and
// fields of its own added after them. The dataset is made in a temporary folder beside the
// output and moves into place only on Commit (see gis/ReplaceFiles.h), so that a failed run
// leaves an existing output as it was.

#include "gis/LayerReader.h"

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace gis {

enum class FieldType { Integer, Real, String };

struct AddedField {
    std::string name;
    std::string shortName; // at most 10 characters, for formats that limit names (Shapefile)
    FieldType type = FieldType::String;
    // The source's field that this one replaces where it stands (the program's own output read
    // again), its old values dropped; none: the field follows the source's.
    std::optional<std::size_t> replaces;
};

struct OutputRequest {
    // Empty or "-": standard output. A FIFO or a character device is written as a stream, put
    // in the place of standard output; formats that seek refuse both.
    std::string path;
    // An OGR driver's short name as ogr2ogr -f takes it; empty: the one the output's extension
    // names, else the input's.
    std::string driver;
    std::vector<AddedField> added;
    // The output layer's name; empty: the source layer's.
    std::string layerName = {};
};

class LayerWriter {
public:
    // The output layer made like the source's, or null with the reason in error.
    static std::unique_ptr<LayerWriter> Create(const LayerReader& source,
                                               const OutputRequest& request, std::string& error);
    ~LayerWriter();
    LayerWriter(const LayerWriter&) = delete;
    LayerWriter& operator=(const LayerWriter&) = delete;

    const std::string& DriverName() const;
    // The added fields' names as written: a name the output has already made free by
    // calc::FreeAddedName, the short forms where the format limits names.
    const std::vector<std::string>& AddedNames() const;

    // The added fields of the next feature, each null until set.
    void SetInteger(std::size_t added, long long value);
    void SetReal(std::size_t added, double value);
    void SetString(std::size_t added, std::string_view value);

    // The temporary folder the output is made in; empty for a stream.
    std::string StagingFolder() const;

    // Writes the source's current feature with the added values set; false on failure (Error).
    bool Write();
    // Closes the dataset and puts it in place of the output.
    bool Commit();
    const std::string& Error() const;

    // Drivers that write their file from start to end without seeking, so that they can write
    // to standard output or a FIFO.
    static bool Streams(std::string_view driver);

    struct Impl;

private:
    explicit LayerWriter(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> m_impl;
};

// The OGR driver whose extensions include that of path ("trees.gpkg": GPKG), among those that
// can create vector datasets; empty when none.
std::string DriverForExtension(const std::string& path);
// Whether name is a driver that can create vector datasets.
bool CanCreate(const std::string& driver);

} // namespace gis
