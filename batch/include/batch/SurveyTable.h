// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The survey program's table work: how a row's entry is found in its fields, the estimate of one
// entry in the window's own figures and words, and the whole table, row by row, from a source to
// a sink. The decisions are those of the window's steps (calc/Estimate.h); only what a table
// alone can get wrong (an unknown name, a missing column, a short row) is decided here.

#include "batch/RowSink.h"
#include "batch/RowSource.h"
#include "calc/Estimate.h"
#include "data/SpeciesData.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace batch {

inline constexpr std::string_view Accepted = "ok";
inline constexpr std::string_view UnknownTreeType = "Unknown Tree type";
inline constexpr std::string_view UnknownCategory = "Unknown Category";
inline constexpr std::string_view UnknownUnit = "Unknown unit of measurement";
inline constexpr std::string_view TooFewFields = "Too few fields in this row";
inline constexpr std::string_view TooManyFields = "Too many fields in this row";

// The entry of one row, each value as its source holds it.
struct RowEntry {
    FieldValue tree;
    FieldValue category;
    FieldValue unit;
    FieldValue girth;
    FieldValue decline; // empty means 0 years
    // The tree's name as its source gives it, for the refusal of a name that is no tree type;
    // empty where the tree field is the tree type itself.
    std::string_view treeName;
};

// How the entry of a row is found among its fields.
class EntryMapping {
public:
    virtual ~EntryMapping() = default;
    // Finds the fields of the entry among the source's field names; the names of the required
    // ones that are not there are added to missing.
    virtual void Bind(const std::vector<std::string>& fieldNames,
                      std::vector<std::string>& missing) = 0;
    // The entry of the source's current row, once bound without a field missing.
    virtual RowEntry EntryOf(const RowSource& row) const = 0;
};

// A survey table's own mapping: the columns tree, category, unit and girth, and decline if it is
// there, found by name regardless of letter case and surrounding blanks.
class ColumnsByName : public EntryMapping {
public:
    void Bind(const std::vector<std::string>& fieldNames,
              std::vector<std::string>& missing) override;
    RowEntry EntryOf(const RowSource& row) const override;

private:
    std::optional<std::size_t> m_tree, m_category, m_unit, m_girth, m_decline;
};

// One survey row's entry, as the window would take it: a tree type and a category of the
// species table, a unit, the girth and decline as typed.
class RowEstimator {
public:
    // The figures are written with decimalSeparator, as the window writes them in a locale that
    // uses it.
    //
    // What is read from the names, girths and declines of a row is kept for the rows after it
    // that hold the same texts: up to rememberedGirths girths (and a few hundred names and
    // declines), the memory the same whatever the number of rows; none reads every row afresh.
    // The texts are the same either way.
    static constexpr std::size_t RememberedGirths = 4096;
    RowEstimator(const data::SpeciesData& species, int currentYear, char decimalSeparator = '.',
                 std::size_t rememberedGirths = RememberedGirths);
    ~RowEstimator();
    RowEstimator(const RowEstimator&) = delete;
    RowEstimator& operator=(const RowEstimator&) = delete;

    // Tree type, category and unit are matched ignoring letter case and surrounding blanks; a
    // category is also taken by its number, counted from 1. A comma in a girth or decline text
    // is read as the point. A number in a unit other than feet is read as that number typed; in
    // feet, as decimal feet. Returns whether the row was estimated; out holds the texts either
    // way.
    bool Estimate(const RowEntry& entry, RowEstimate& out);

private:
    struct Core {
        calc::CoreEntry entry;
        calc::CoreCaptions captions;
    };
    // The place of a name among the folded keys of a list, found again for later rows.
    std::optional<std::int16_t> NamePlace(std::uint32_t scope, std::string_view name,
                                          const std::vector<std::string>& keys);
    std::optional<std::int16_t> TreeTypeOf(const FieldValue& name);
    std::optional<std::int16_t> CategoryOf(const FieldValue& name);
    std::optional<std::int16_t> CategoryNamed(std::string_view name);
    std::optional<std::int16_t> UnitOf(const FieldValue& name);
    std::size_t CoreIndex(std::int16_t tree, std::int16_t category) const;
    const Core& CoreOf(std::int16_t tree, std::int16_t category);
    // What was read from the texts of earlier rows, found again by the same texts.
    struct Memos;

    const data::SpeciesData& m_species;
    int m_currentYear;
    char m_separator;
    std::vector<std::string> m_treeKeys;     // the names matched against, folded
    std::vector<std::string> m_categoryKeys; // the same for the categories
    std::vector<std::string> m_unitKeys;
    std::vector<std::optional<Core>> m_cores; // by tree type and category, filled when used
    std::string m_key;
    std::string m_number; // a number of a layer, as it would be typed
    std::unique_ptr<Memos> m_memos;
};

// The whole table: the source's field names, then every row, written to the sink with its
// estimate, one for one and in order.
class SurveyTable {
public:
    SurveyTable(RowEstimator& estimator, EntryMapping& mapping, RowSink& sink);

    // The source has been started: binds the mapping and starts the sink. False, with nothing
    // written, when a required column is missing (MissingColumns names them): no row could be
    // estimated, and a table read with the wrong delimiter is the usual cause.
    //
    // Where the table holds all the added columns, by name or short name and in their order (the
    // program's own output read again), they are replaced in place, under the table's names;
    // otherwise they follow the table's own columns, an added column that shares a name with one
    // of them named by calc::FreeAddedName.
    bool TakeHeader(const RowSource& source);
    // The source's current row. Empty fields after the header's last are no fields of the row.
    void TakeRow(const RowSource& source);

    long long Rows() const { return m_rows; }
    long long RefusedRows() const { return m_refused; }
    const std::vector<std::string>& MissingColumns() const { return m_missing; }

private:
    RowEstimator& m_estimator;
    EntryMapping& m_mapping;
    RowSink& m_sink;
    std::size_t m_width = 0; // fields in the header
    std::vector<std::string> m_missing;
    long long m_rows = 0;
    long long m_refused = 0;
    RowEstimate m_estimate;
};

} // namespace batch
