// SPDX-License-Identifier: GPL-3.0-or-later
#include "web/PageSurvey.h"

#include "calc/JsonText.h"
#include "web/OsGrid.h"
#include "web/PageBinding.h"

#include "calc/AddedColumns.h"
#include "calc/GridReference.h"
#include "calc/JsonText.h"
#include "calc/NumberText.h"

#include <cstdio>
#include <utility>

namespace web {

namespace {

// The survey program's input columns, in its order.
constexpr const char* InputColumns[] = {"id",       "tree", "location", "grid_ref", "date",
                                        "category", "unit", "girth",    "decline",  "notes"};

} // namespace

std::string CsvField(const std::string& field) {
    if (field.find_first_of("\",\r\n") == std::string::npos)
        return field;
    std::string out = "\"";
    for (const char c : field) {
        if (c == '"')
            out += '"';
        out += c;
    }
    return out + "\"";
}

std::vector<std::string> CsvFields(const std::string& row) {
    std::vector<std::string> fields(1);
    bool quoted = false;
    for (std::size_t i = 0; i < row.size(); ++i) {
        const char c = row[i];
        if (quoted) {
            if (c == '"' && i + 1 < row.size() && row[i + 1] == '"')
                fields.back() += row[++i];
            else if (c == '"')
                quoted = false;
            else
                fields.back() += c;
        } else if (c == '"') {
            quoted = true;
        } else if (c == ',') {
            fields.emplace_back();
        } else {
            fields.back() += c;
        }
    }
    return fields;
}

std::string SurveyHeader() {
    std::string out;
    for (const char* column : InputColumns)
        out += (out.empty() ? "" : ",") + std::string(column);
    for (const calc::AddedColumn& column : calc::AddedColumns)
        out += "," + std::string(column.name);
    return out;
}

std::string SurveyRow(const ui::Record& r, long id) {
    // The figures as the survey program writes them: "." for the point whatever the locale.
    const std::string fields[] = {
        std::to_string(id),
        r.treeType,
        r.location,
        r.gridReference,
        r.measureDate,
        r.category,
        r.unit,
        r.girthShown,
        calc::WholeNumberForm(r.declineYears),
        r.notes,
    };
    std::string out;
    for (const std::string& field : fields)
        out += (out.empty() ? "" : ",") + CsvField(field);
    for (const std::string& text : ui::AddedTextsOf(r))
        out += "," + CsvField(text);
    return out;
}

std::string PageSurvey::Csv() const {
    std::string out = SurveyHeader() + "\n";
    for (const std::string& row : m_rows)
        out += row + "\n";
    return out;
}

std::string PageSurvey::GeoJson() const {
    const std::vector<std::string> columns = CsvFields(SurveyHeader());
    std::size_t gridColumn = 0;
    while (gridColumn < columns.size() && columns[gridColumn] != "grid_ref")
        ++gridColumn;
    std::string out = "{\"type\":\"FeatureCollection\",\"features\":[";
    for (std::size_t r = 0; r < m_rows.size(); ++r) {
        const std::vector<std::string> fields = CsvFields(m_rows[r]);
        out += r ? ",\n" : "\n";
        out += "{\"type\":\"Feature\",\"geometry\":";
        const auto point = gridColumn < fields.size() ? calc::ReadGridReference(fields[gridColumn])
                                                      : std::optional<calc::GridPoint>();
        if (point) {
            const Wgs84Position p = Wgs84Of(point->easting, point->northing);
            char coordinates[96];
            std::snprintf(coordinates, sizeof coordinates,
                          "{\"type\":\"Point\",\"coordinates\":[%.7f,%.7f]}", p.longitude,
                          p.latitude);
            out += coordinates;
        } else {
            out += "null";
        }
        out += ",\"properties\":{";
        for (std::size_t c = 0; c < columns.size() && c < fields.size(); ++c)
            out +=
                (c ? "," : "") + calc::JsonString(columns[c]) + ":" + calc::JsonString(fields[c]);
        out += "}}";
    }
    return out + "\n]}\n";
}

ui::SurveyResult PageSurvey::Append(const std::string&, const ui::Record& record) {
    std::string row = SurveyRow(record, static_cast<long>(m_rows.size()) + 1);
    m_rows.push_back(row);
    m_new.push_back({std::move(row), record.treeType, record.location, record.measureDate,
                     calc::WholeNumberForm(record.age)});
    return {true, "", static_cast<std::int64_t>(m_rows.size())};
}

} // namespace web
