// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The rows of a run over a GIS layer: the layer module's source and sink, one row after the
// other, with the layer's fields mapped by the options (batch/LayerMapping.h).

#include "batch/LayerModule.h"
#include "batch/RowPump.h"

#include <memory>
#include <string>

namespace batch {

class LayerPump : public RowPump {
public:
    explicit LayerPump(LayerRun run) : RowPump(*run.source, *run.sink), m_run(std::move(run)) {}
    std::unique_ptr<EntryMapping> Mapping(const RunContext& run, std::string& fault) override;

private:
    LayerRun m_run;
};

} // namespace batch
