// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A GIS layer as the survey program's row source and row sink: features read through GDAL
// (gis/LayerReader.h) with their typed values, and written back through GDAL
// (gis/LayerWriter.h) as they came, with the estimate's typed fields added. Also what decides
// that a run goes over a layer, and the field mapping that such a run uses.

#include "batch/Options.h"
#include "batch/RowSink.h"
#include "batch/RowSource.h"
#include "batch/SurveyTable.h"
#include "data/SpeciesData.h"
#include "gis/LayerReader.h"
#include "gis/LayerWriter.h"

#include <memory>
#include <string>
#include <vector>

namespace batch {

// Whether the run reads and writes through GDAL: a layer option is given, or the input or the
// output names a file whose extension is a GIS format other than CSV (or the input is a
// folder). A CSV table without such an option keeps the survey program's own CSV path.
bool RunsOverLayers(const Options& options);

// The checks of the layer options that need no file: a preset without a site category needs
// --category. Empty when they pass.
std::string LayerOptionsFault(const Options& options);

class LayerSource : public RowSource {
public:
    explicit LayerSource(const Options& options);

    const std::string& Name() const override { return m_request.path; }
    bool Start() override;
    const std::vector<std::string>& FieldNames() const override;
    bool Next() override;
    const std::string& Fault() const override { return m_fault; }
    std::size_t FieldCount() const override { return FieldNames().size(); }
    FieldValue Field(std::size_t index) const override;
    long long Line() const override;

    // The layer, once started.
    const gis::LayerReader* Reader() const { return m_reader.get(); }

private:
    gis::LayerRequest m_request;
    std::unique_ptr<gis::LayerReader> m_reader;
    std::vector<std::string> m_none;
    std::string m_fault;
};

class LayerSink : public RowSink {
public:
    LayerSink(const LayerSource& source, const Options& options);
    ~LayerSink() override;
    LayerSink(const LayerSink&) = delete;
    LayerSink& operator=(const LayerSink&) = delete;

    void Start(const RowSource& source, const AddedLayout& added) override;
    void Write(const RowSource& source, const RowEstimate& estimate) override;
    bool Ok() const override { return m_writer && m_fault.empty(); }
    bool Flush() override { return Ok(); }
    bool Commit() override;
    const std::string& Fault() const override { return m_fault; }

    // The names the added fields were written under.
    const std::vector<std::string>& AddedNames() const;

private:
    const LayerSource& m_source;
    gis::OutputRequest m_request;
    bool m_textFields;
    std::unique_ptr<gis::LayerWriter> m_writer;
    std::vector<std::size_t> m_textColumns; // the columns that also get a text field
    std::vector<std::string> m_none;
    std::string m_fault;
};

// The mapping of a run over layers: the options laid over the preset, the species map read
// (--species-map, else the Species.map of the data folder if there is one) and checked against
// the tree types of Trees.dat. Null with the reason in fault.
std::unique_ptr<EntryMapping> LayerMapping(const Options& options, const data::SpeciesData& species,
                                           std::string& fault);

} // namespace batch
