// SPDX-License-Identifier: GPL-3.0-or-later
#include "fuzz/Properties.h"

#include "data/Bounds.h"
#include "fuzz/PropertyText.h"
#include "tests/support/MemoryFiles.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <sstream>

namespace fuzz {

namespace {

// A value the line reader returned whole: never empty, never a comment, one line of UTF-8.
void CheckValueLine(Findings& out, const std::string& what, const std::string& line) {
    // A leading blank rules a line out just as '#' does. The test for an empty line must come
    // first, because front() needs a character.
    if (line.empty() || line.front() == '#' || line.front() == ' ') {
        out.Add(what + " is empty or a comment: '" + line + "'");
    }
    CheckTextField(out, what, line);
}

// Compares the list sizes with the two counts, then looks at every text. It goes on after a
// finding, so one run shows all that is inconsistent.
void CheckConsistent(Findings& out, const data::SpeciesData& s) {
    // A negative count cast straight to size_t would become a huge number, so it is raised to 0
    // first; the count itself is still reported by the range checks.
    const auto categories = static_cast<std::size_t>(std::max<int>(s.CategoryCount, 0));
    const auto treeTypes = static_cast<std::size_t>(std::max<int>(s.TreeTypeCount, 0));
    if (s.CategoryCount < 1 || s.CategoryCount > data::MaxCategories) {
        out.Add("CategoryCount " + std::to_string(s.CategoryCount) + " outside 1..10");
    }
    if (s.TreeTypeCount < 1 || s.TreeTypeCount > data::MaxTreeTypes) {
        out.Add("TreeTypeCount " + std::to_string(s.TreeTypeCount) + " outside 1..100");
    }
    if (s.CategoryNames.size() != categories) {
        out.Add("CategoryNames holds " + std::to_string(s.CategoryNames.size()) + " for " +
                std::to_string(s.CategoryCount) + " categories");
    }
    const std::pair<const char*, std::size_t> perTreeType[] = {
        {"TreeTypeNames", s.TreeTypeNames.size()},
        {"SpeciesNames", s.SpeciesNames.size()},
        {"PictureFiles", s.PictureFiles.size()},
        {"CoreCells", s.CoreCells.size()},
    };
    // The name travels with the size so that the finding can say which list is out of step.
    for (const auto& [name, size] : perTreeType) {
        if (size != treeTypes) {
            out.Add(std::string(name) + " holds " + std::to_string(size) + " for " +
                    std::to_string(s.TreeTypeCount) + " tree types");
        }
    }
    // The loop follows the real size of CoreCells, not TreeTypeCount, so a mismatch reported above
    // cannot lead to an index past the end. Tree types are numbered from 1 in the finding.
    for (std::size_t i = 0; i < s.CoreCells.size(); ++i) {
        if (s.CoreCells[i].size() != categories) {
            out.Add("tree type " + std::to_string(i + 1) + " has " +
                    std::to_string(s.CoreCells[i].size()) + " core cells for " +
                    std::to_string(s.CategoryCount) + " categories");
        }
        for (const std::string& cell : s.CoreCells[i]) {
            CheckCommaFreeField(out, "a core cell", cell);
        }
    }
    for (const std::string& name : s.CategoryNames) {
        CheckValueLine(out, "a category name", name);
    }
    for (const std::string& name : s.TreeTypeNames) {
        CheckCommaFreeField(out, "a tree type name", name);
    }
    for (const std::string& name : s.SpeciesNames) {
        CheckCommaFreeField(out, "a species name", name);
    }
    // A comma is allowed in a picture file name, so only the encoding and the line end are
    // checked.
    for (const std::string& name : s.PictureFiles) {
        CheckTextField(out, "a picture file", name);
    }
    // Pointers to the members keep the table from copying the texts; they stay valid because s
    // outlives the loop.
    const std::pair<const char*, const std::string*> values[] = {
        {"DateDelimiters", &s.DateDelimiters}, {"DefaultLocation", &s.DefaultLocation},
        {"DefaultGridRef", &s.DefaultGridRef}, {"DefaultDate", &s.DefaultDate},
        {"DefaultNotes", &s.DefaultNotes},     {"DisplaySetting", &s.DisplaySetting},
        {"HelpSetting", &s.HelpSetting},
    };
    for (const auto& [name, value] : values) {
        CheckValueLine(out, name, *value);
    }
}

} // namespace

std::size_t PhysicalLines(std::string_view bytes) {
    // CR alone ends lines too in a file whose start holds a CR and no LF.
    const std::string_view start = bytes.substr(0, data::LineEndProbeBytes);
    // Only the first LineEndProbeBytes bytes decide this. A line feed further on does not change
    // the way lines are counted.
    const bool crOnly =
        start.find('\n') == std::string_view::npos && start.find('\r') != std::string_view::npos;
    if (!crOnly) {
        const auto ends = static_cast<std::size_t>(std::count(bytes.begin(), bytes.end(), '\n'));
        // "a\nb" holds one line end and an open last line, which makes 2; "a\n" makes 1 and an
        // empty input 0.
        return ends + (!bytes.empty() && bytes.back() != '\n' ? 1 : 0);
    }
    std::size_t lines = 0;
    for (std::size_t at = 0; at < bytes.size(); ++at) {
        // A CR LF pair counts once, at its CR: "a\rb\r\nc" has two line ends and an open last
        // line, so 3 lines.
        const bool lfOfCrLf = bytes[at] == '\n' && at > 0 && bytes[at - 1] == '\r';
        if ((bytes[at] == '\r' || bytes[at] == '\n') && !lfOfCrLf) {
            ++lines;
        }
    }
    // There is a last byte here, since crOnly is true only after a CR was found.
    const char last = bytes.back();
    return lines + (last != '\r' && last != '\n' ? 1 : 0);
}

// Takes a finished result instead of loading one. A loaded file must be consistent and have
// applied the display setting once; a fault must have a possible section and line, the right kind,
// and a number of display calls that fits its section.
std::string CheckSpeciesResult(const std::variant<data::SpeciesData, data::DataFileError>& result,
                               std::string_view bytes, int displayCalls) {
    Findings out;
    if (const auto* s = std::get_if<data::SpeciesData>(&result)) {
        CheckConsistent(out, *s);
        if (displayCalls != 1) {
            out.Add("a sound file applied the display setting " + std::to_string(displayCalls) +
                    " times");
        }
        return out.Text();
    }
    const auto& fault = std::get<data::DataFileError>(result);
    const double lines = static_cast<double>(PhysicalLines(bytes));
    if (fault.ErrorSection < 1 || fault.ErrorSection > 10) {
        out.Add("ErrorSection " + std::to_string(fault.ErrorSection) + " outside 1..10");
    }
    // LineCount is compared as a floating-point number: the negated >= catches NaN as well as
    // negative values, and the comparison with floor catches fractions.
    if (!(fault.LineCount >= 0) || fault.LineCount > lines ||
        fault.LineCount != std::floor(fault.LineCount)) {
        out.Add("LineCount " + std::to_string(fault.LineCount) + " for a file of " +
                std::to_string(PhysicalLines(bytes)) + " lines");
    }
    // A file saved as UTF-16 is refused before its first line, with a message of its own; a
    // UTF-8 byte-order mark alone is no line.
    const bool utf16 = fault.ErrorSection == 1 && fault.LineCount == 0 &&
                       fault.what == data::DataFileFault::SavedAsUtf16;
    if (!bytes.empty() && fault.LineCount < 1 && !utf16 && bytes != "\xEF\xBB\xBF") {
        out.Add("a fault reported before the first line was read");
    }
    // The UTF-16 refusal is the one fault allowed to be of another kind than Content.
    if (!utf16 && fault.what != data::DataFileFault::Content) {
        out.Add("the fault is not one of section " + std::to_string(fault.ErrorSection) + ": " +
                data::DataFileErrorText(fault, "; "));
    }
    // The window takes its size from the display setting, which is read just before section 10.
    const int expectedCalls = fault.ErrorSection == 10 ? 1 : 0;
    if (displayCalls != expectedCalls) {
        out.Add("a fault in section " + std::to_string(fault.ErrorSection) +
                " applied the display setting " + std::to_string(displayCalls) + " times");
    }
    return out.Text();
}

// Runs the real loader on a file held in memory under the name it looks for. The callback ignores
// the setting and only counts its calls, which CheckSpeciesResult then compares with the outcome.
std::string CheckSpeciesLoader(std::string_view bytes) {
    testsupport::MemoryFiles files;
    files.files[data::SpeciesFileName] = std::string(bytes);
    files.folder = "/fuzz";
    data::LineReader reader;
    int displayCalls = 0;
    const auto result = data::LoadSpeciesData(
        files, reader, [&displayCalls](const std::string&) { ++displayCalls; });
    std::string findings = CheckSpeciesResult(result, bytes, displayCalls);
    // A loaded SpeciesData is not checked for a line count by CheckSpeciesResult, so the reader's
    // own count is compared here, whether the load succeeded or not.
    if (reader.LineCount > static_cast<double>(PhysicalLines(bytes))) {
        // The findings are plain text by now, so this one has to bring its own line end.
        findings += "the reader counted " + std::to_string(reader.LineCount) + " lines in " +
                    std::to_string(PhysicalLines(bytes)) + "\n";
    }
    return findings;
}

} // namespace fuzz
