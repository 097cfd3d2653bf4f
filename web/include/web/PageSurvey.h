// SPDX-License-Identifier: GPL-3.0-or-later
// "DataBase" on the page: the trees kept in the browser's storage, as rows of the survey
// table (the survey program's input columns and the columns it adds), so that an export reads
// back into veltrum-batch, which estimates every row again to the same bytes. The rows live
// here; the page writes each new one to IndexedDB and hands the stored ones back at start.
#pragma once

#include "ui/Record.h"

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace web {

// The header line of the survey table the page keeps and exports.
std::string SurveyHeader();
// One record as a row of that table, numbered id; no line end.
std::string SurveyRow(const ui::Record& record, long id);
// The fields of one row that CsvField wrote.
std::vector<std::string> CsvFields(const std::string& row);
// A field as a CSV field: quoted, its quotes doubled, where it holds a quote, a comma or a line
// break.
std::string CsvField(const std::string& field);

// A tree kept: its row, and what the page's list shows of it.
struct KeptTree {
    std::string row;
    std::string tree;
    std::string location;
    std::string date;
    std::string age;
};

class PageSurvey : public ui::SurveyFileChooser, public ui::SurveyStore {
public:
    // The name the messages give the store.
    static constexpr const char* StoreName = "this browser's storage";

    // A row kept on an earlier visit.
    void PutKept(std::string row) { m_rows.push_back(std::move(row)); }
    const std::vector<std::string>& Rows() const { return m_rows; }
    // The rows added since the last call, for the page to store.
    std::vector<KeptTree> TakeNew() { return std::exchange(m_new, {}); }
    std::string Csv() const;
    // The kept trees as GeoJSON: one feature each, with every column of its row as a property,
    // and a point in WGS84 where its grid reference is an Ordnance Survey one (null elsewhere).
    std::string GeoJson() const;

    std::optional<std::string> ChooseSurveyFile(const std::string&) override { return StoreName; }
    ui::SurveyResult Append(const std::string& path, const ui::Record& record) override;

private:
    std::vector<std::string> m_rows;
    std::vector<KeptTree> m_new;
};

} // namespace web
