// SPDX-License-Identifier: GPL-3.0-or-later
#include "batch/EntryMapping.h"

#include "calc/TextCase.h"

namespace batch {

void ColumnsByName::Bind(const std::vector<std::string>& fieldNames,
                         std::vector<std::string>& missing) {
    struct Wanted {
        std::string_view name;
        std::optional<std::size_t>* column;
        bool required;
    };
    const Wanted wanted[] = {{"tree", &m_tree, true},
                             {"category", &m_category, true},
                             {"unit", &m_unit, true},
                             {"girth", &m_girth, true},
                             {"decline", &m_decline, false}};
    for (const Wanted& w : wanted) {
        *w.column = std::nullopt;
        for (std::size_t i = 0; i < fieldNames.size() && !*w.column; ++i)
            if (calc::FoldedName(fieldNames[i]) == w.name)
                *w.column = i;
        if (w.required && !*w.column)
            missing.emplace_back(w.name);
    }
}

RowEntry ColumnsByName::EntryOf(const RowSource& row) const {
    return {row.Field(*m_tree),
            row.Field(*m_category),
            row.Field(*m_unit),
            row.Field(*m_girth),
            m_decline ? row.Field(*m_decline) : FieldValue{},
            {}};
}

} // namespace batch
