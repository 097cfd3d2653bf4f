// SPDX-License-Identifier: GPL-3.0-or-later
#include "data/SpeciesLoader.h"

#include "calc/NumberText.h"
#include "data/Bounds.h"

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
    // For a count header the text handed in is "4,2", so this relies on ReadNumber taking the
    // leading number and leaving what follows it.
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
    // In "[Category]4,2" the bracket is at 9, so the first 10 characters are compared with the
    // header, "4,2" gives the count 4 and the text after the comma gives the default 2. The
    // comparison is exact, letter case and inner blanks included.
    const std::size_t bracket = line.find(']');
    if (bracket == std::string_view::npos || line.substr(0, bracket + 1) != header) {
        return std::nullopt;
    }
    const std::optional<std::int16_t> count = ReadWholeNumber(line.substr(bracket + 1));
    const std::size_t comma = line.find(',');
    const std::optional<std::int16_t> defaultItem =
        ReadWholeNumber(comma == std::string_view::npos ? line : line.substr(comma + 1));
    // A count of 0 or less is refused like one over the capacity, so the caller's loops run at
    // least once and at most capacity times. The default is only read, not held to the count;
    // CoreCellOf checks its positions itself.
    if (!count || !defaultItem || *count <= 0 || *count > capacity) {
        return std::nullopt;
    }
    return CountHeader{*count, *defaultItem};
}

// The text up to the next comma into field, and the line moved on past that comma.
bool TakeField(std::string_view& rest, std::string& field) {
    // From "Oak,Quercus robur,150/60" the first call takes "Oak" and leaves "Quercus
    // robur,150/60". Without a comma both arguments stay as they were, so the last field of a line
    // has to be taken from the rest by the caller.
    const std::size_t comma = rest.find(',');
    if (comma == std::string_view::npos) {
        return false;
    }
    // Copied before the view moves on, since the view points into the reader's line, which the
    // next read overwrites.
    field = std::string(rest.substr(0, comma));
    rest.remove_prefix(comma + 1);
    return true;
}

// Sections 3 to 10, in their order: a header line exactly as given, then the value line under
// it, into a text field or (read as a number) a 16-bit one.
struct ValueSection {
    std::string_view header;
    // The kind of member pointer held also decides how the value line is read: as it stands for a
    // string, through ReadWholeNumber for a 16-bit integer.
    std::variant<std::string SpeciesData::*, std::int16_t SpeciesData::*> field;
};

// The order is that of the file and of SectionLabels from its third entry on: LoadSpeciesData
// counts the section number up once per entry, so an entry moved or added here needs the same
// change there.
const std::array<ValueSection, 8> ValueSections = {{
    {"[Date delimiters]", &SpeciesData::DateDelimiters},
    {"[Location]", &SpeciesData::DefaultLocation},
    {"[Grid]", &SpeciesData::DefaultGridRef},
    {"[Date]", &SpeciesData::DefaultDate},
    {"[Measure]", &SpeciesData::DefaultUnit},
    {"[Notes]", &SpeciesData::DefaultNotes},
    {"[More]", &SpeciesData::DisplaySetting},
    {"[Help]", &SpeciesData::HelpSetting},
}};

std::string InTheFolder(const DataFileError& error) {
    return "\"" + error.file + "\" in the folder " + error.folder;
}

// Asked only when there is no stream. None then means that no reason was given, and it counts as a
// missing file.
DataFileFault FaultOf(OpenFailure failure) {
    switch (failure) {
    case OpenFailure::NotRegular:
        return DataFileFault::NotRegular;
    case OpenFailure::Unreadable:
        return DataFileFault::Unreadable;
    case OpenFailure::None:
    case OpenFailure::Missing:
        break;
    }
    return DataFileFault::Missing;
}

} // namespace

std::string DataFileErrorText(const DataFileError& error, std::string_view lineEnd) {
    // A string_view cannot be joined to a std::string with +, so the line end is copied once for
    // all the messages.
    const std::string end(lineEnd);
    switch (error.what) {
    // Leaves the switch for the return at the end of the function, which words the missing file.
    case DataFileFault::Missing:
        break;
    case DataFileFault::NotRegular:
        return InTheFolder(error) + " is not a regular file." + end +
               "Veltrum reads its data only from an ordinary file of that name.";
    case DataFileFault::Unreadable:
        return "Veltrum cannot read the file " + InTheFolder(error) + ": " + error.reason + "." +
               end + "Give Veltrum the right to read it and start it again.";
    case DataFileFault::SavedAsUtf16:
        return InTheFolder(error) + " is saved as UTF-16 text, which Veltrum does not read." + end +
               "Save it as UTF-8 or as plain text and start Veltrum again.";
    case DataFileFault::Content: {
        // Sections count from 1 and the labels from 0: section 3 takes SectionLabels[2], "Date
        // Delimiter". A number outside 1 to 10 gives an empty label instead of a read past the
        // array.
        const std::int16_t section = error.ErrorSection;
        const char* label = section >= 1 && section <= static_cast<int>(SectionLabels.size())
                                ? SectionLabels[static_cast<std::size_t>(section - 1)]
                                : "";
        return std::string("File error in Trees.DAT in the -> ") + label + " <- section." + end +
               "at line " + calc::SignedNumberForm(error.LineCount) +
               "  - Veltrum cannot continue.";
    }
    }
    return "Veltrum cannot find the file " + InTheFolder(error) + "." + end +
           "Start Veltrum in the folder that holds its data files.";
}

std::variant<SpeciesData, DataFileError> LoadSpeciesData(FileSystem& files, LineReader& reader,
                                                         const DisplaySettingHook& applyDisplay) {
    // The lambda refusal holds this by reference, so a fault carries the section reached when it
    // is raised, not the 1 set here.
    std::int16_t errorSection = 1;
    // Has to live as long as the TextFile below, which reads through a reference to the stream
    // owned here.
    const OpenedFile opened = files.OpenWithReason(SpeciesFileName);
    auto refusal = [&](DataFileFault what, std::string reason = {}) {
        return DataFileError{errorSection,    reader.LineCount,         what,
                             SpeciesFileName, files.WorkingDirectory(), std::move(reason)};
    };
    if (!opened.stream) {
        return refusal(FaultOf(opened.failure), opened.reason);
    }
    TextFile file(*opened.stream, MaxSpeciesFileBytes);
    // Any stop but UTF-16, such as the end of the file or a line over its bound, is reported as a
    // content fault in the current section.
    auto fault = [&] {
        return refusal(file.Stop() == TextStop::Utf16 ? DataFileFault::SavedAsUtf16
                                                      : DataFileFault::Content);
    };
    auto readLine = [&] { return reader.ReadDataLine(file); };
    // '[Category]4,2' or '[Tree types]12,3', then as many lines as it counts.
    auto readCountHeader = [&](std::string_view header, int capacity) {
        // The header result holds only numbers, so nothing in it refers to CurrentLine once the
        // next line is read.
        return readLine() ? ReadCountHeader(reader.CurrentLine, header, capacity) : std::nullopt;
    };

    SpeciesData data;

    const std::optional<CountHeader> categories = readCountHeader("[Category]", MaxCategories);
    if (!categories) {
        return fault();
    }
    data.CategoryCount = categories->count;
    data.DefaultCategory = categories->defaultItem;
    for (int i = 0; i < data.CategoryCount; ++i) {
        if (!readLine()) {
            return fault();
        }
        // The whole line is the name, commas included. It is copied because CurrentLine changes
        // with the next read.
        data.CategoryNames.push_back(reader.CurrentLine);
    }

    // Set before the header is read, so that a bad "[Tree types]" line is already reported under
    // "Tree Type".
    errorSection = 2;
    const std::optional<CountHeader> treeTypes = readCountHeader("[Tree types]", MaxTreeTypes);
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
        // A view into CurrentLine: no line may be read until the fields below have been copied out
        // of it.
        std::string_view rest = reader.CurrentLine;
        std::string name;
        std::string species;
        if (!TakeField(rest, name) || !TakeField(rest, species)) {
            return fault();
        }
        // The number of cells comes from the first section, so with 4 categories a line needs at
        // least 6 commas: after the name, the species and each of the 4 cells.
        std::vector<std::string> cells(static_cast<std::size_t>(data.CategoryCount));
        for (std::string& cell : cells) {
            if (!TakeField(rest, cell)) {
                return fault();
            }
        }
        // Stored only when the whole line has been split, so the four lists grow together and one
        // index means the same tree type in all of them.
        data.TreeTypeNames.push_back(std::move(name));
        data.SpeciesNames.push_back(std::move(species));
        data.CoreCells.push_back(std::move(cells));
        // What is left after the last cell is the picture name; further commas stay in it, and a
        // line ending in a comma gives an empty name.
        data.PictureFiles.emplace_back(rest);
    }

    for (const ValueSection& section : ValueSections) {
        // Counted up before reading: the first entry is section 3, the last section 10.
        ++errorSection;
        // The order of the tests matters, as the second read replaces the header in CurrentLine
        // with the value. The reader skips empty lines, so a blank value under "[Notes]" makes
        // "[More]" the value, and the fault shows up one section later.
        if (!readLine() || reader.CurrentLine != section.header || !readLine()) {
            return fault();
        }
        const std::string& value = reader.CurrentLine;
        if (const auto* text = std::get_if<std::string SpeciesData::*>(&section.field)) {
            data.*(*text) = value;
        } else if (const std::optional<std::int16_t> number = ReadWholeNumber(value)) {
            data.*std::get<std::int16_t SpeciesData::*>(section.field) = *number;
        } else {
            return fault();
        }
        // The window takes its size now, before the rest of the file is read.
        if (section.header == "[More]" && applyDisplay) {
            // A fault in the help section can still follow, so the hook may have run although the
            // load ends in an error. An empty hook is skipped, since calling one would throw.
            applyDisplay(data.DisplaySetting);
        }
    }
    // Reading ends with the help value; lines after it are neither read nor checked.
    return data;
}

} // namespace data
