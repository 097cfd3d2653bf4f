// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Loading "Trees.dat" and the text of the fatal report on a fault in it.

#include "data/FileSystem.h"
#include "data/LineReader.h"
#include "data/SpeciesData.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <variant>

namespace data {

inline constexpr const char* SpeciesFileName = "Trees.dat";
inline constexpr const char* DataFileErrorTitle = "Critical error in Trees.dat at ";

// What failed when "Trees.dat" was to be loaded.
enum class DataFileFault {
    Content,      // a line of the named section is not what the file's layout asks for
    Missing,      // no file of that name in the folder
    NotRegular,   // the name is there but is no ordinary file
    Unreadable,   // the file is there but cannot be read, for the reason given
    SavedAsUtf16, // the file is saved as UTF-16 text
};

// A fault found while loading: what failed, the section being read (1 to 10), the lines read so
// far, the file and its folder, and the system's reason where it gave one. Each program words it
// in its own layout (DataFileErrorText).
struct DataFileError {
    std::int16_t ErrorSection = 1;
    float LineCount = 0;
    DataFileFault what = DataFileFault::Content;
    std::string file = SpeciesFileName;
    std::string folder{};
    std::string reason{};
};

// Called with the display setting the moment it has been read, before the help section.
using DisplaySettingHook = std::function<void(const std::string& displaySetting)>;

std::variant<SpeciesData, DataFileError> LoadSpeciesData(FileSystem& files, LineReader& reader,
                                                         const DisplaySettingHook& applyDisplay);

// The words of a fault, two lines joined by lineEnd: what failed, then what to do. A fault in
// the content reads "File error in Trees.DAT in the -> <label> <- section.", then "at line <n>
// - Veltrum cannot continue." with the line number in the signed number form.
std::string DataFileErrorText(const DataFileError& error, std::string_view lineEnd);

} // namespace data
