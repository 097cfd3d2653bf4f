// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The survey program's table work: the columns of a survey table, the estimate of one row in
// the window's own figures and words, and the row written back with the estimate's columns.
// The decisions are those of the window's steps (calc/Estimate.h); only what a table alone can
// get wrong (an unknown name, a missing column, a short row) is decided here.

#include "batch/CsvReader.h"
#include "calc/Estimate.h"
#include "data/SpeciesData.h"

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace batch {

// The columns added to every row, in this order.
inline constexpr std::array<std::string_view, 13> AddedColumns = {
    "core_age", "ring_width", "core_area",  "annual_increment", "girth_shown",
    "diameter", "radius",     "total_area", "basal_minus_core", "outer_age",
    "age",      "planted",    "status"};
inline constexpr std::size_t StatusColumn = AddedColumns.size() - 1;

inline constexpr std::string_view Accepted = "ok";
inline constexpr std::string_view UnknownTreeType = "Unknown Tree type";
inline constexpr std::string_view UnknownCategory = "Unknown Category";
inline constexpr std::string_view UnknownUnit = "Unknown unit of measurement";
inline constexpr std::string_view TooFewFields = "Too few fields in this row";
inline constexpr std::string_view TooManyFields = "Too many fields in this row";
// Followed by the column's name.
inline constexpr std::string_view MissingColumn = "Missing column ";

// The texts of the added columns for one row; a refused row leaves the figures after its
// refusal empty.
using AddedTexts = std::array<std::string, AddedColumns.size()>;

// One survey row's entry, as the window would take it: a tree type and a category of the
// species table, a unit, the girth and decline texts as typed.
class RowEstimator {
public:
    RowEstimator(const data::SpeciesData& species, int currentYear);

    // Tree type, category and unit are matched ignoring letter case and surrounding blanks; a
    // category is also taken by its number, counted from 1. Figures are written with ".".
    // Returns whether the row was estimated; out holds the texts either way.
    bool Estimate(std::string_view tree, std::string_view category, std::string_view unit,
                  std::string_view girth, std::string_view decline, AddedTexts& out);

private:
    struct Core {
        calc::CoreEntry entry;
        calc::CoreCaptions captions;
    };
    std::optional<std::int16_t> TreeTypeOf(std::string_view name);
    std::optional<std::int16_t> CategoryOf(std::string_view name);
    const Core& CoreOf(std::int16_t tree, std::int16_t category);

    const data::SpeciesData& m_species;
    int m_currentYear;
    std::vector<std::string> m_treeKeys;     // the names matched against, folded
    std::vector<std::string> m_categoryKeys; // the same for the categories
    std::vector<std::string> m_unitKeys;
    std::vector<std::optional<Core>> m_cores; // by tree type and category, filled when used
    std::string m_key;
};

// The whole table: its header row names the columns; every other record is a row, written
// back with the added columns in the same order, one for one.
class SurveyTable {
public:
    // write receives each output record's fields as they are complete.
    using RecordWriter = std::function<void(const std::vector<std::string_view>&)>;

    SurveyTable(const data::SpeciesData& species, int currentYear, RecordWriter write);

    void Take(const CsvRecord& record);

    bool SawHeader() const { return m_sawHeader; }
    long long Rows() const { return m_rows; }
    long long RefusedRows() const { return m_refused; }
    // The required columns the header does not name, for a note on standard error.
    const std::vector<std::string>& MissingColumns() const { return m_missing; }

private:
    void TakeHeader(const CsvRecord& record);
    void TakeRow(const CsvRecord& record);

    RowEstimator m_estimator;
    RecordWriter m_write;
    bool m_sawHeader = false;
    std::size_t m_width = 0; // fields in the header
    std::optional<std::size_t> m_tree, m_category, m_unit, m_girth, m_decline;
    std::vector<std::string> m_missing;
    std::string m_missingStatus;
    long long m_rows = 0;
    long long m_refused = 0;
    AddedTexts m_added;
    std::vector<std::string_view> m_out;
};

// A field as CSV writes it: in quotes, with its quotes doubled, where it holds the delimiter, a
// quote or a line break; as it is otherwise.
void AppendCsvField(std::string& out, std::string_view field, char delimiter);

} // namespace batch
