#include "data/SpeciesLoader.h"

#include "calc/NumberText.h"

#include <array>
#include <optional>
#include <string_view>
#include <utility>

namespace data {

namespace {

// By ErrorSection; "measurment" is spelt so in the fixed message text.
constexpr std::array<const char*, 10> SectionLabels = {"Tree Category",
                                                       "Tree Type",
                                                       "Date Delimiter",
                                                       "Default Location text",
                                                       "Default Grid Reference",
                                                       "Default date",
                                                       "Default measurment type",
                                                       "Default notes",
                                                       "More/Less Display setting",
                                                       "Help Display setting"};

// The number in the text as a 16-bit integer; empty when it does not fit.
std::optional<std::int16_t> ReadWholeNumber(std::string_view text) {
    const std::optional<double> value = calc::ReadNumber(text);
    if (!value) {
        return std::nullopt;
    }
    return calc::RoundTo16(*value);
}

struct CountHeader {
    std::int16_t count = 0;
    std::int16_t defaultItem = 0;
};

// '[Category]4,2' and '[Tree types]12,3': the header up to the first "]", the count after it
// and the default after the first comma (the whole line, so 0, when there is no comma).
std::optional<CountHeader> ReadCountHeader(std::string_view line, std::string_view header,
                                           int capacity) {
    const std::size_t bracket = line.find(']');
    if (bracket == std::string_view::npos || line.substr(0, bracket + 1) != header) {
        return std::nullopt;
    }
    const std::optional<std::int16_t> count = ReadWholeNumber(line.substr(bracket + 1));
    const std::size_t comma = line.find(',');
    const std::optional<std::int16_t> defaultItem =
        ReadWholeNumber(comma == std::string_view::npos ? line : line.substr(comma + 1));
    if (!count || !defaultItem || *count <= 0 || *count > capacity) {
        return std::nullopt;
    }
    return CountHeader{*count, *defaultItem};
}

// The text up to the next comma into field, and the line moved on past that comma.
bool TakeField(std::string_view& rest, std::string& field) {
    const std::size_t comma = rest.find(',');
    if (comma == std::string_view::npos) {
        return false;
    }
    field = std::string(rest.substr(0, comma));
    rest.remove_prefix(comma + 1);
    return true;
}

} // namespace

std::string DataFileErrorMessage(std::int16_t errorSection, float lineCount) {
    const char* label = errorSection >= 1 && errorSection <= static_cast<int>(SectionLabels.size())
                            ? SectionLabels[static_cast<std::size_t>(errorSection - 1)]
                            : "";
    return std::string("File error in Trees.DAT in the -> ") + label + " <- section." + "\r\n" +
           "at line " + calc::SignedNumberForm(lineCount) + "  - Veltrum cannot continue.";
}

std::variant<SpeciesData, DataFileError> LoadSpeciesData(FileSystem& files, LineReader& reader,
                                                         const DisplaySettingHook& applyDisplay) {
    std::int16_t errorSection = 1;
    const std::unique_ptr<std::istream> file = files.Open(SpeciesFileName);
    if (!file) {
        return DataFileError{errorSection, reader.LineCount,
                             std::string("Veltrum cannot find the file \"") + SpeciesFileName +
                                 "\" in the folder " + files.WorkingDirectory() + "." + "\r\n" +
                                 "Start Veltrum in the folder that holds its data files."};
    }
    auto fault = [&] {
        return DataFileError{errorSection, reader.LineCount,
                             DataFileErrorMessage(errorSection, reader.LineCount)};
    };
    auto readLine = [&] { return reader.ReadDataLine(*file); };
    // A header line that must be exactly as given, then the value line under it.
    auto readSection = [&](std::string_view header, std::string& value) {
        if (!readLine() || reader.CurrentLine != header) {
            return false;
        }
        if (!readLine()) {
            return false;
        }
        value = reader.CurrentLine;
        return true;
    };

    SpeciesData data;

    if (!readLine()) {
        return fault();
    }
    const std::optional<CountHeader> categories =
        ReadCountHeader(reader.CurrentLine, "[Category]", MaxCategories);
    if (!categories) {
        return fault();
    }
    data.CategoryCount = categories->count;
    data.DefaultCategory = categories->defaultItem;
    for (int i = 0; i < data.CategoryCount; ++i) {
        if (!readLine()) {
            return fault();
        }
        data.CategoryNames.push_back(reader.CurrentLine);
    }

    errorSection = 2;
    if (!readLine()) {
        return fault();
    }
    const std::optional<CountHeader> treeTypes =
        ReadCountHeader(reader.CurrentLine, "[Tree types]", MaxTreeTypes);
    if (!treeTypes) {
        return fault();
    }
    data.TreeTypeCount = treeTypes->count;
    data.DefaultTreeType = treeTypes->defaultItem;
    // The heading line over the table, for the person editing the file.
    if (!readLine()) {
        return fault();
    }
    for (int i = 0; i < data.TreeTypeCount; ++i) {
        if (!readLine()) {
            return fault();
        }
        std::string_view rest = reader.CurrentLine;
        std::string name;
        std::string species;
        if (!TakeField(rest, name) || !TakeField(rest, species)) {
            return fault();
        }
        std::vector<std::string> cells(static_cast<std::size_t>(data.CategoryCount));
        for (std::string& cell : cells) {
            if (!TakeField(rest, cell)) {
                return fault();
            }
        }
        data.TreeTypeNames.push_back(std::move(name));
        data.SpeciesNames.push_back(std::move(species));
        data.CoreCells.push_back(std::move(cells));
        data.PictureFiles.emplace_back(rest);
    }

    errorSection = 3;
    if (!readSection("[Date delimiters]", data.DateDelimiters)) {
        return fault();
    }
    errorSection = 4;
    if (!readSection("[Location]", data.DefaultLocation)) {
        return fault();
    }
    errorSection = 5;
    if (!readSection("[Grid]", data.DefaultGridRef)) {
        return fault();
    }
    errorSection = 6;
    if (!readSection("[Date]", data.DefaultDate)) {
        return fault();
    }
    errorSection = 7;
    std::string unitText;
    if (!readSection("[Measure]", unitText)) {
        return fault();
    }
    const std::optional<std::int16_t> unit = ReadWholeNumber(unitText);
    if (!unit) {
        return fault();
    }
    data.DefaultUnit = *unit;
    errorSection = 8;
    if (!readSection("[Notes]", data.DefaultNotes)) {
        return fault();
    }
    errorSection = 9;
    if (!readSection("[More]", data.DisplaySetting)) {
        return fault();
    }
    // The window takes its size now, before the rest of the file is read.
    if (applyDisplay) {
        applyDisplay(data.DisplaySetting);
    }
    errorSection = 10;
    if (!readSection("[Help]", data.HelpSetting)) {
        return fault();
    }
    return data;
}

} // namespace data
