// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Everything read from "Trees.dat": categories, tree types with their core cells and pictures,
// and the eight default settings. Filled once at start-up and read-only afterwards.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace data {

inline constexpr int MaxTreeTypes = 100;
inline constexpr int MaxCategories = 10;
// The picture name that means "no picture".
inline constexpr const char* NoPictureFile = "nc.gif";
// A core cell that holds no data.
inline constexpr const char* NoDataCell = "0/0";

struct SpeciesData {
    std::int16_t CategoryCount = 0;
    std::int16_t DefaultCategory = 0;       // 1-based; 0 when the header has no comma
    std::vector<std::string> CategoryNames; // [0] is category 1
    std::int16_t TreeTypeCount = 0;
    std::int16_t DefaultTreeType = 0;       // 1-based
    std::vector<std::string> TreeTypeNames; // [0] is tree type 1
    std::vector<std::string> SpeciesNames;
    std::vector<std::string> PictureFiles;
    std::vector<std::vector<std::string>> CoreCells; // [tree type - 1][category - 1], "age/width"
    std::string DateDelimiters;                      // each character is one accepted delimiter
    std::string DefaultLocation;
    std::string DefaultGridRef;
    std::string DefaultDate;
    std::int16_t DefaultUnit = 0; // 0-based position in the unit names
    std::string DefaultNotes;
    std::string DisplaySetting; // "more" or "less", any letter case
    std::string HelpSetting;    // "ON" or "OFF", any letter case
};

// The core cell of a tree type and category, both 1-based; null when the table has none.
inline const std::string* CoreCellOf(const SpeciesData& species, std::int16_t tree,
                                     std::int16_t category) {
    const auto position = [](std::int16_t oneBased) {
        return static_cast<std::size_t>(oneBased - 1);
    };
    if (tree < 1 || category < 1 || position(tree) >= species.CoreCells.size())
        return nullptr;
    const std::vector<std::string>& row = species.CoreCells[position(tree)];
    return position(category) < row.size() ? &row[position(category)] : nullptr;
}

} // namespace data
