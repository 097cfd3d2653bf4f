// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The rows of a run over a GIS layer: the layer module's source and sink, one row after the
// other, with the layer's fields mapped by the options (batch/LayerMapping.h).

#include "batch/LayerModule.h"
#include "batch/RowPump.h"

#include <memory>
#include <string>

namespace batch {

// Rows one after the other, with the fields mapped by the options as a layer's are: a layer's,
// or those of a table that a run over layers reads with the program's own reader.
class FieldMappedPump : public RowPump {
public:
    using RowPump::RowPump;
    std::unique_ptr<EntryMapping> Mapping(const RunContext& run, std::string& fault) override;
};

class LayerPump : public FieldMappedPump {
public:
    explicit LayerPump(LayerRun run)
        : FieldMappedPump(*run.source, *run.sink), m_run(std::move(run)) {}

private:
    LayerRun m_run;
};

} // namespace batch
