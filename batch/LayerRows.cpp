// SPDX-License-Identifier: GPL-3.0-or-later
#include "batch/LayerRows.h"

#include "batch/FieldMapping.h"
#include "batch/OutputFile.h"
#include "batch/Presets.h"
#include "calc/TextCase.h"
#include "data/SpeciesMap.h"
#include "gis/ReplaceFiles.h"

#include <filesystem>
#include <fstream>
#include <system_error>
#include <variant>

namespace batch {

namespace {

namespace fs = std::filesystem;

bool IsStandardStream(const std::string& name) {
    return name.empty() || name == "-";
}

// A GIS format other than the CSV that the survey program reads itself.
bool NamesLayerFormat(const std::string& path) {
    std::string extension = fs::path(path).extension().string();
    if (extension.size() < 2)
        return false;
    extension = calc::FoldedCase(extension.substr(1));
    if (extension == "csv" || extension == "tsv" || extension == "txt" || extension == "psv")
        return false;
    const std::string driver = gis::DriverReadingExtension(path);
    return !driver.empty() && driver != "CSV";
}

// The mapping of a run over layers, with the species map it reads through.
class OwnedMapping : public EntryMapping {
public:
    OwnedMapping(FieldChoice choice, std::optional<data::SpeciesMap> map,
                 const std::vector<std::string>& treeTypes)
        : m_map(std::move(map)),
          m_mapping(std::move(choice), m_map ? &*m_map : nullptr, treeTypes) {}
    void Bind(const std::vector<std::string>& fieldNames,
              std::vector<std::string>& missing) override {
        m_mapping.Bind(fieldNames, missing);
    }
    RowEntry EntryOf(const RowSource& row) const override { return m_mapping.EntryOf(row); }

private:
    std::optional<data::SpeciesMap> m_map;
    FieldMapping m_mapping;
};

// The species map named, or the one beside Trees.dat; none when neither is there.
bool ReadMap(const Options& options, const data::SpeciesData& species,
             std::optional<data::SpeciesMap>& map, std::string& fault) {
    fs::path path = options.layers.speciesMap;
    if (path.empty()) {
        path = fs::path(options.dataFolder) / data::SpeciesMapFile;
        std::error_code error;
        if (!fs::exists(path, error))
            return true;
    }
    std::error_code error;
    if (!fs::is_regular_file(path, error)) {
        fault = "the species map " + path.string() + " is not a file";
        return false;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        fault = "cannot read the species map " + path.string();
        return false;
    }
    auto read = data::ReadSpeciesMap(in);
    if (const auto* bad = std::get_if<data::SpeciesMapFault>(&read)) {
        fault = path.string() + " line " + std::to_string(bad->line) + ": " + bad->message;
        return false;
    }
    map = std::move(std::get<data::SpeciesMap>(read));
    // A map may only name tree types that Trees.dat has.
    for (const data::SpeciesMap::Entry& entry : map->Entries()) {
        bool known = false;
        for (const std::string& name : species.TreeTypeNames)
            known = known || calc::FoldedCase(name) == calc::FoldedCase(entry.treeType);
        if (!known) {
            fault = path.string() + " line " + std::to_string(entry.line) + ": Trees.dat has no " +
                    "tree type " + entry.treeType;
            return false;
        }
    }
    return true;
}

} // namespace

bool RunsOverLayers(const Options& options) {
    if (options.layers.Given())
        return true;
    if (!IsStandardStream(options.input)) {
        std::error_code error;
        if (fs::is_directory(options.input, error) || NamesLayerFormat(options.input))
            return true;
    }
    return !IsStandardStream(options.output) && NamesLayerFormat(options.output);
}

std::string LayerOptionsFault(const Options& options) {
    const LayerOptions& layers = options.layers;
    if (const Preset* preset = PresetNamed(layers.preset))
        if (preset->needsCategory && layers.category.empty() && layers.categoryField.empty())
            return "--preset " + std::string(preset->name) +
                   ": the dataset records no site category; name one with --category NAME or "
                   "NUMBER (or a field with --category-field)";
    return {};
}

LayerSource::LayerSource(const Options& options) {
    m_request.path = IsStandardStream(options.input) ? "/vsistdin/" : options.input;
    m_request.layer = options.layers.layer;
    m_request.openOptions = options.layers.openOptions;
    if (!options.layers.xField.empty())
        m_request.openOptions.push_back("X_POSSIBLE_NAMES=" + options.layers.xField);
    if (!options.layers.yField.empty())
        m_request.openOptions.push_back("Y_POSSIBLE_NAMES=" + options.layers.yField);
    if (const Preset* preset = PresetNamed(options.layers.preset))
        m_request.latLonField = preset->latLonField;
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

FieldValue LayerSource::Field(std::size_t index) const {
    const gis::FieldValue value = m_reader->Value(index);
    switch (value.kind) {
    case gis::FieldValue::Kind::Number:
        return FieldValue::OfNumber(value.number);
    case gis::FieldValue::Kind::Text:
        return FieldValue::OfText(value.text);
    case gis::FieldValue::Kind::Null:
        break;
    }
    return {};
}

long long LayerSource::Line() const {
    return m_reader ? m_reader->FeatureNumber() : 0;
}

LayerSink::LayerSink(const LayerSource& source, const Options& options)
    : m_source(source), m_textFields(options.layers.textFields) {
    m_request.path = options.output;
    m_request.driver = options.layers.format;
}

LayerSink::~LayerSink() {
    // The writer removes its folder itself now; a signal has nothing left to remove.
    m_writer.reset();
    RemoveStagingOnEndingSignals({});
}

void LayerSink::Start(const RowSource&, const AddedLayout& added) {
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
        RemoveStagingOnEndingSignals(m_writer->StagingFolder());
}

void LayerSink::Write(const RowSource&, const RowEstimate& estimate) {
    if (!Ok())
        return;
    for (std::size_t i = 0; i < calc::AddedColumnCount; ++i) {
        const AddedValue value = estimate.Value(static_cast<calc::Added>(i));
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

bool LayerSink::Commit() {
    if (!Ok())
        return false;
    const bool committed = m_writer->Commit();
    RemoveStagingOnEndingSignals({});
    if (!committed)
        m_fault = m_writer->Error();
    // The folder is gone either way once the writer is done with it.
    return committed;
}

const std::vector<std::string>& LayerSink::AddedNames() const {
    return m_writer ? m_writer->AddedNames() : m_none;
}

std::unique_ptr<EntryMapping> LayerMapping(const Options& options, const data::SpeciesData& species,
                                           std::string& fault) {
    const LayerOptions& layers = options.layers;
    const Preset* preset = PresetNamed(layers.preset);
    FieldChoice choice = preset ? ChoiceOf(*preset) : FieldChoice{};
    if (!layers.treeField.empty())
        choice.tree = TreeFieldsOf(layers.treeField);
    if (!layers.girthField.empty()) {
        choice.girth = layers.girthField;
        choice.diameter.clear();
    }
    if (!layers.diameterField.empty())
        choice.diameter = layers.diameterField;
    if (!layers.unit.empty()) {
        choice.unit = layers.unit;
        choice.unitField.clear();
    }
    if (!layers.unitField.empty()) {
        choice.unitField = layers.unitField;
        choice.unit.clear();
    }
    if (!layers.category.empty()) {
        choice.category = layers.category;
        choice.categoryField.clear();
    }
    if (!layers.categoryField.empty()) {
        choice.categoryField = layers.categoryField;
        choice.category.clear();
    }
    if (!layers.declineField.empty()) {
        choice.declineField = layers.declineField;
        choice.declineRequired = true;
    }
    std::optional<data::SpeciesMap> map;
    if (!ReadMap(options, species, map, fault))
        return nullptr;
    return std::make_unique<OwnedMapping>(std::move(choice), std::move(map), species.TreeTypeNames);
}

} // namespace batch
