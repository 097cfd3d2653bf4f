// SPDX-License-Identifier: GPL-3.0-or-later
// The manual page and the README name the added columns as the program writes them: every
// name, in the program's order, and in the manual page each with its type, short name and
// meaning.

#include "calc/AddedColumns.h"
#include "tests/batch/RunProgram.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace batchtest {
namespace {

std::string TypeWord(calc::ColumnType type) {
    switch (type) {
    case calc::ColumnType::Integer:
        return "integer";
    case calc::ColumnType::Real:
        return "real";
    case calc::ColumnType::String:
        return "text";
    }
    return "";
}

// The part of text from the line that starts with heading to the next line starting with next.
std::string Section(const std::string& text, const std::string& heading, const std::string& next) {
    const std::size_t start = text.find("\n" + heading);
    if (start == std::string::npos)
        return "";
    const std::size_t end = text.find("\n" + next, start + 1 + heading.size());
    return text.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

TEST(AddedColumns, ShortNamesFitTenCharactersAndAreDistinct) {
    std::set<std::string_view> names;
    std::set<std::string_view> shortNames;
    for (const calc::AddedColumn& column : calc::AddedColumns) {
        EXPECT_LE(column.shortName.size(), 10u) << column.name;
        EXPECT_TRUE(names.insert(column.name).second) << column.name;
        EXPECT_TRUE(shortNames.insert(column.shortName).second) << column.shortName;
    }
}

TEST(AddedColumns, TheManualPageDescribesEachInOrder) {
    const std::string page = ReadWhole(std::string(VELTRUM_SOURCE_DIR) + "/pkg/veltrum-batch.1");
    const std::string section = Section(page, ".SS Added columns", ".S");
    ASSERT_FALSE(section.empty()) << "no section \"Added columns\"";
    std::size_t at = 0;
    for (const calc::AddedColumn& column : calc::AddedColumns) {
        const std::string heading = ".TP\n\\fB" + std::string(column.name) + "\\fR";
        const std::size_t found = section.find(heading, at);
        ASSERT_NE(found, std::string::npos) << column.name << " not found after its predecessor";
        const std::size_t end = std::min(section.find("\n.TP", found + 1), section.size());
        const std::string entry = section.substr(found, end - found);
        EXPECT_NE(entry.find(TypeWord(column.type)), std::string::npos) << entry;
        EXPECT_NE(entry.find("\\fB" + std::string(column.shortName) + "\\fR"), std::string::npos)
            << entry;
        EXPECT_NE(entry.find(std::string(column.help)), std::string::npos) << entry;
        at = end;
    }
}

TEST(AddedColumns, TheReadmeNamesEachInOrder) {
    const std::string readme = ReadWhole(std::string(VELTRUM_SOURCE_DIR) + "/README.md");
    const std::string section = Section(readme, "## Many trees at once", "## ");
    ASSERT_FALSE(section.empty()) << "no section \"Many trees at once\"";
    std::size_t at = 0;
    for (const calc::AddedColumn& column : calc::AddedColumns) {
        const std::size_t found = section.find("`" + std::string(column.name) + "`", at);
        ASSERT_NE(found, std::string::npos) << column.name << " not found after its predecessor";
        at = found;
    }
}

} // namespace
} // namespace batchtest
