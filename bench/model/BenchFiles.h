// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Files for the model benchmarks: the shipped sample folder, and generated "Trees.dat" and
// "Veltrum.TXT" files of chosen sizes in a scratch folder that lives as long as the process.
// The program reads its files from the working directory, so a benchmark changes into the folder
// that holds the file it wants.

#include "tests/support/WorkIn.h"

#include <cstddef>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <system_error>

namespace bench {

inline const std::filesystem::path& SampleFolder() {
    static const std::filesystem::path folder = VELTRUM_SAMPLE_DIR;
    return folder;
}

inline std::string ReadWholeFile(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// One folder per generated file, made once and removed when the process ends.
class ScratchFolders {
public:
    static ScratchFolders& Get() {
        static ScratchFolders folders;
        return folders;
    }
    ScratchFolders(const ScratchFolders&) = delete;
    ScratchFolders& operator=(const ScratchFolders&) = delete;

    // The folder called `name` holding `fileName` with the text that `make` returns; `make`
    // runs only the first time.
    template <class Make>
    const std::filesystem::path& Folder(const std::string& name, const char* fileName,
                                        Make&& make) {
        auto it = m_made.find(name);
        if (it != m_made.end())
            return it->second;
        const std::filesystem::path folder = m_root / name;
        std::filesystem::create_directories(folder);
        std::ofstream(folder / fileName, std::ios::binary) << make();
        return m_made.emplace(name, folder).first->second;
    }

private:
    std::filesystem::path m_root;
    std::map<std::string, std::filesystem::path> m_made;

    ScratchFolders() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "veltrum-bench-XXXXXX").string();
        if (!mkdtemp(pattern.data()))
            std::abort();
        m_root = pattern;
    }
    ~ScratchFolders() {
        std::error_code error;
        std::filesystem::remove_all(m_root, error);
    }
};

using testsupport::WorkIn;

// A help topic file of at least `bytes` bytes: filler topics that never match, with line breaks,
// comment lines and a line holding "]" in their bodies, then topic `wanted` with a short body.
// The shipped "Trees.dat" with help switched off.
inline std::string SampleTreesDatWithHelpOff() {
    std::string text = ReadWholeFile(SampleFolder() / "Trees.dat");
    const std::string shipped = "[Help]\r\nON";
    const std::size_t at = text.find(shipped);
    if (at != std::string::npos)
        text.replace(at, shipped.size(), "[Help]\r\nOFF");
    return text;
}

inline std::string HelpFileWithWantedTopicLast(std::size_t bytes, int wanted) {
    std::string text = "# Generated help topics for the benchmarks\r\n";
    text.reserve(bytes + 4096);
    for (int topic = 0; text.size() < bytes; ++topic) {
        text.append("[").append(std::to_string(100 + topic % 900)).append("]Filler topic\r\n");
        text += "Measure the girth at 1.5 m above the ground,{Cr}on the uphill side of the "
                "stem.\r\n";
        text += "# a comment line inside the body\r\n";
        text += "Where the stem forks below that height, measure at the narrowest point under "
                "the fork and say so in the notes.\r\n";
        text += " an indented line, skipped like a comment\r\n";
        text += "\r\n";
        text += "A body line that holds a ] bracket is read as a header candidate.\r\n";
        text += "Decline years are the years of a hollowing, shrinking crown{Cr}added on "
                "top.{Cr}Judge them from the crown.\r\n";
    }
    text.append("[").append(std::to_string(wanted)).append("]Wanted topic\r\n");
    text += "The topic that the benchmark looks for.{Cr}It stands last in the file.\r\n";
    text += "[END]\r\n";
    return text;
}

// A help topic file whose topic `wanted` comes first and has a body of at least `bytes` bytes.
inline std::string HelpFileWithLongTopic(std::size_t bytes, int wanted) {
    std::string text;
    text.reserve(bytes + 4096);
    text.append("[").append(std::to_string(wanted)).append("]Long topic\r\n");
    while (text.size() < bytes) {
        text += "Measure the girth at 1.5 m above the ground,{Cr}on the uphill side of the "
                "stem.\r\n";
        text += "Where the stem forks below that height, measure at the narrowest point.\r\n";
    }
    text += "[END]\r\n";
    return text;
}

// A "Trees.dat" with `treeTypes` tree types and `categories` categories, and `comments` comment
// lines spread over the file (a "#" line, an indented line and an empty line in turn).
inline std::string TreesDat(int treeTypes, int categories, int comments) {
    // Value lines of the file, with room left between them for the comment lines.
    const int valueLines = 1 + categories + 2 + treeTypes + 16;
    const int perGap = comments / valueLines;
    int left = comments;
    int written = 0;
    std::string text;
    auto comment = [&] {
        switch (written++ % 3) {
        case 0:
            text += "# A comment line in the species data file, skipped by the reader.\r\n";
            break;
        case 1:
            text += "  an indented line, also a comment\r\n";
            break;
        default:
            text += "\r\n";
            break;
        }
        --left;
    };
    auto line = [&](const std::string& value) {
        for (int i = 0; i < perGap && left > 0; ++i)
            comment();
        text += value;
        text += "\r\n";
    };

    const std::string categoryCount = std::to_string(categories);
    line(std::string("[Category]").append(categoryCount).append(",1"));
    for (int c = 1; c <= categories; ++c)
        line(std::string("Category ").append(std::to_string(c)));
    line(std::string("[Tree types]").append(std::to_string(treeTypes)).append(",1"));
    std::string heading = "Tree,Species";
    for (int c = 1; c <= categories; ++c)
        heading.append(",Category ").append(std::to_string(c));
    line(heading.append(",Picture"));
    for (int t = 1; t <= treeTypes; ++t) {
        const std::string number = std::to_string(t);
        std::string row =
            std::string("Tree type ").append(number).append(",Species ").append(number);
        for (int c = 1; c <= categories; ++c)
            row.append(",")
                .append(std::to_string(60 + c * 10))
                .append("/")
                .append(std::to_string(2 + c % 4))
                .append(".5");
        line(row.append(",nc.gif"));
    }
    for (const char* section : {"[Date delimiters]", "/-.", "[Location]", "Where is the tree?",
                                "[Grid]", "OS grid reference", "[Date]", "Today", "[Measure]", "2",
                                "[Notes]", "Notes about this tree", "[More]", "less"})
        line(section);
    line("[Help]");
    while (left > 0)
        comment();
    text += "OFF\r\n";
    return text;
}

} // namespace bench
