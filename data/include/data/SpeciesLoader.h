// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Loading "Trees.dat" and the text of the fatal report on a fault in it.

#include "data/FileSystem.h"
#include "data/LineReader.h"
#include "data/SpeciesData.h"

#include <cstdint>
#include <functional>
#include <string>
#include <variant>

namespace data {

inline constexpr const char* SpeciesFileName = "Trees.dat";
inline constexpr const char* DataFileErrorTitle = "Critical error in Trees.dat at ";

// A fault found while loading: the section being read (1 to 10) and the lines read so far.
struct DataFileError {
    std::int16_t ErrorSection = 1;
    float LineCount = 0;
    std::string Message; // the whole text of the critical box
};

// Called with the display setting the moment it has been read, before the help section.
using DisplaySettingHook = std::function<void(const std::string& displaySetting)>;

std::variant<SpeciesData, DataFileError> LoadSpeciesData(FileSystem& files, LineReader& reader,
                                                         const DisplaySettingHook& applyDisplay);

// "File error in Trees.DAT in the -> <label> <- section." CR LF "at line <n>  - Veltrum cannot
// continue.", the line number in the signed number form.
std::string DataFileErrorMessage(std::int16_t errorSection, float lineCount);

// The text of the critical box for a "Trees.dat" saved as UTF-16, in the folder named.
std::string SavedAsUtf16Message(const std::string& folder);

} // namespace data
