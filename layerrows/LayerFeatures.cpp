// SPDX-License-Identifier: GPL-3.0-or-later
#include "LayerFeatures.h"

#include "batch/Presets.h"
#include "calc/AddedColumns.h"
#include "filesafety/EndingSignals.h"

#include <cstdint>
#include <variant>

namespace layerrows {

LayerSource::LayerSource(const batch::Options& options) {
    m_request.path = options.input.empty() || options.input == "-" ? "/vsistdin/" : options.input;
    m_request.layer = options.layers.layer;
    m_request.openOptions = options.layers.openOptions;
    if (!options.layers.xField.empty())
        m_request.openOptions.push_back("X_POSSIBLE_NAMES=" + options.layers.xField);
    if (!options.layers.yField.empty())
        m_request.openOptions.push_back("Y_POSSIBLE_NAMES=" + options.layers.yField);
    if (!options.layers.pointField.empty())
        m_request.latLonFields = {options.layers.pointField};
    else if (const batch::Preset* preset = batch::PresetNamed(options.layers.preset))
        m_request.latLonFields = batch::NamesOf(preset->latLonField);
}

bool LayerSource::Start() {
    m_reader = gis::LayerReader::Open(m_request, m_fault);
    return m_reader != nullptr;
}

const std::vector<std::string>& LayerSource::FieldNames() const {
    return m_reader ? m_reader->FieldNames() : m_none;
}

bool LayerSource::Next() {
    if (!m_reader)
        return false;
    if (m_reader->Next())
        return true;
    if (!m_reader->Error().empty())
        m_fault = m_request.path + ": " + m_reader->Error();
    return false;
}

batch::FieldValue LayerSource::Field(std::size_t index) const {
    const gis::FieldValue value = m_reader->Value(index);
    switch (value.kind) {
    case gis::FieldValue::Kind::Number:
        return batch::FieldValue::OfNumber(value.number);
    case gis::FieldValue::Kind::Text:
        return batch::FieldValue::OfText(value.text);
    case gis::FieldValue::Kind::Null:
        break;
    }
    return {};
}

std::optional<std::string> LayerSource::Member(std::size_t index, std::string_view key) const {
    return m_reader ? m_reader->Member(index, key) : std::nullopt;
}

long long LayerSource::Line() const {
    return m_reader ? m_reader->FeatureNumber() : 0;
}

LayerSink::LayerSink(const LayerSource& source, const batch::Options& options,
                     batch::StagingFolderWatch watch)
    : m_source(source), m_textFields(options.layers.textFields), m_watch(watch) {
    // The staging folder's name reaches the program's handler as the folder is made.
    filesafety::HandFolderNamesTo(watch);
    m_request.path = options.output;
    m_request.driver = options.layers.format;
}

LayerSink::~LayerSink() {
    // The writer removes its folder itself now; a signal has nothing left to remove.
    m_writer.reset();
    Watch({});
}

void LayerSink::Start(const batch::RowSource&, const batch::AddedLayout& added) {
    if (m_source.Reader() == nullptr) {
        m_fault = "no layer to write";
        return;
    }
    m_request.added.clear();
    m_textColumns.clear();
    for (std::size_t i = 0; i < added.names.size(); ++i) {
        const calc::AddedColumn& column = calc::AddedColumns[i];
        const gis::FieldType type =
            column.type == calc::ColumnType::Integer ? gis::FieldType::Integer
            : column.type == calc::ColumnType::Real  ? gis::FieldType::Real
                                                     : gis::FieldType::String;
        m_request.added.push_back({added.names[i], std::string(column.shortName), type});
    }
    if (m_textFields)
        for (std::size_t i = 0; i < added.names.size(); ++i) {
            const calc::AddedColumn& column = calc::AddedColumns[i];
            if (column.type == calc::ColumnType::String)
                continue;
            m_textColumns.push_back(i);
            std::string shortName(column.shortName.substr(0, 8));
            m_request.added.push_back(
                {added.names[i] + "_text", shortName + "_t", gis::FieldType::String});
        }
    m_writer = gis::LayerWriter::Create(*m_source.Reader(), m_request, m_fault);
    if (m_writer)
        Watch(m_writer->StagingFolder());
}

void LayerSink::Write(const batch::RowSource&, const batch::RowEstimate& estimate) {
    if (!Ok())
        return;
    for (std::size_t i = 0; i < calc::AddedColumnCount; ++i) {
        const batch::AddedValue value = estimate.Value(static_cast<calc::Added>(i));
        if (const auto* integer = std::get_if<std::int64_t>(&value))
            m_writer->SetInteger(i, *integer);
        else if (const auto* real = std::get_if<double>(&value))
            m_writer->SetReal(i, *real);
        else if (const auto* text = std::get_if<std::string_view>(&value); text && !text->empty())
            m_writer->SetString(i, *text);
    }
    for (std::size_t t = 0; t < m_textColumns.size(); ++t) {
        const std::string& text = estimate.texts[m_textColumns[t]];
        if (!text.empty())
            m_writer->SetString(calc::AddedColumnCount + t, text);
    }
    if (!m_writer->Write())
        m_fault = m_writer->Error();
}

void LayerSink::Watch(const std::string& folder) const {
    if (m_watch)
        m_watch(folder);
}

bool LayerSink::Commit() {
    if (!Ok())
        return false;
    const bool committed = m_writer->Commit();
    Watch({});
    if (!committed)
        m_fault = m_writer->Error();
    // The folder is gone either way once the writer is done with it.
    return committed;
}

} // namespace layerrows
