// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A GIS layer as the survey program's row source and row sink: features read through GDAL
// (gis/LayerReader.h) with their typed values, and written back through GDAL
// (gis/LayerWriter.h) as they came, with the estimate's typed fields added.

#include "batch/LayerModule.h"
#include "batch/Options.h"
#include "batch/RowSink.h"
#include "batch/RowSource.h"
#include "gis/LayerReader.h"
#include "gis/LayerWriter.h"

#include <memory>
#include <string>
#include <vector>

namespace layerrows {

class LayerSource : public batch::RowSource {
public:
    explicit LayerSource(const batch::Options& options);

    const std::string& Name() const override { return m_request.path; }
    bool Start() override;
    const std::vector<std::string>& FieldNames() const override;
    bool Next() override;
    const std::string& Fault() const override { return m_fault; }
    std::size_t FieldCount() const override { return FieldNames().size(); }
    batch::FieldValue Field(std::size_t index) const override;
    std::optional<std::string> Member(std::size_t index, std::string_view key) const override;
    long long Line() const override;

    // The layer, once started.
    const gis::LayerReader* Reader() const { return m_reader.get(); }

private:
    gis::LayerRequest m_request;
    std::unique_ptr<gis::LayerReader> m_reader;
    std::vector<std::string> m_none;
    std::string m_fault;
};

class LayerSink : public batch::RowSink {
public:
    // watch is told the staging folder of the output while there is one.
    LayerSink(const LayerSource& source, const batch::Options& options,
              batch::StagingFolderWatch watch);
    ~LayerSink() override;
    LayerSink(const LayerSink&) = delete;
    LayerSink& operator=(const LayerSink&) = delete;

    void Start(const batch::RowSource& source, const batch::AddedLayout& added) override;
    void Write(const batch::RowSource& source, const batch::RowEstimate& estimate) override;
    bool Ok() const override { return m_writer && m_fault.empty(); }
    bool Flush() override { return Ok(); }
    bool Commit() override;
    const std::string& Fault() const override { return m_fault; }

private:
    void Watch(const std::string& folder) const;

    const LayerSource& m_source;
    gis::OutputRequest m_request;
    bool m_textFields;
    batch::StagingFolderWatch m_watch;
    std::unique_ptr<gis::LayerWriter> m_writer;
    std::vector<std::size_t> m_textColumns; // the columns that also get a text field
    std::string m_fault;
};

} // namespace layerrows
