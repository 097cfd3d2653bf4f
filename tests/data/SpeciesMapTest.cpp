// SPDX-License-Identifier: GPL-3.0-or-later
// The species map: names to tree types, without regard to case, blanks and the hybrid sign;
// the whole name, then its species, then a listed genus; nothing guessed; faults by line. The
// file is read as Trees.dat is: any line end, bounded, and a read error is a fault, never a map
// cut short.

#include "data/SpeciesMap.h"
#include "data/Bounds.h"
#include "data/FileSystem.h"
#include "tests/support/TestRows.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>

namespace {

// Starts with a UTF-8 byte order mark and has one line ending in CRLF, so both must be dropped for
// the lookups to work. \xC3\x97 is the hybrid sign in UTF-8. "Acer *" stands before "Acer
// campestre", so a lookup that took the first fitting line would give Maple for both.
constexpr const char* Map = "\xEF\xBB\xBF# A map for the tests\n"
                            "Quercus robur = Oak      # the oak of the tests\n"
                            "  English oak=Oak\n"
                            "\n"
                            "Quercus * = Oak          # any other oak\n"
                            "Fagus sylvatica = Beech\n"
                            "Platanus \xC3\x97 hispanica = Plane\r\n"
                            "Platanus x acerifolia = Plane\n"
                            "Acer * = Maple\n"
                            "Acer campestre = Field maple\n"
                            "Quercus robur x petraea = Oak hybrid\n";

data::SpeciesMap ReadMap(const std::string& text) {
    data::MemoryFile in(text);
    auto read = data::ReadSpeciesMap(in);
    if (auto* fault = std::get_if<data::SpeciesMapFault>(&read))
        ADD_FAILURE() << "line " << fault->line << ": " << fault->message;
    return std::get_if<data::SpeciesMap>(&read) ? std::get<data::SpeciesMap>(read)
                                                : data::SpeciesMap{};
}

struct LookupCase {
    const char* name;
    const char* given;
    const char* treeType; // null: unmapped
};

// GoogleTest finds this by the argument's type and prints the name looked up instead of the
// struct's raw bytes.
void PrintTo(const LookupCase& row, std::ostream* os) {
    *os << row.given;
}

class SpeciesMapLookup : public ::testing::TestWithParam<LookupCase> {};

TEST_P(SpeciesMapLookup, FindsTheTreeType) {
    // Read once, by the first row that runs in the process, and shared by the rest; a fault in Map
    // is therefore reported in that row only.
    static const data::SpeciesMap map = ReadMap(Map);
    const LookupCase& row = GetParam();
    const std::optional<std::string_view> found = map.TreeTypeOf(row.given);
    if (row.treeType == nullptr)
        EXPECT_EQ(found, std::nullopt);
    else
        EXPECT_EQ(found.value_or("(none)"), row.treeType);
}

// "Fagus sylvatica 'Purpurea'" has no line of its own, so its species decides and gives Beech.
// "Quercus cerris" falls one step further, to "Quercus *". "Quercus robur x petraea" has a line as
// a whole and gives Oak hybrid, so the whole name must be tried before the species, which would
// give Oak.
INSTANTIATE_TEST_SUITE_P(
    Names, SpeciesMapLookup,
    ::testing::Values(
        LookupCase{"Exact", "Quercus robur", "Oak"},
        LookupCase{"LetterCaseAndBlanks", "  QUERCUS   Robur\t", "Oak"},
        LookupCase{"WithoutTheBlank", "Quercusrobur", "Oak"},
        LookupCase{"CommonName", "english OAK", "Oak"},
        LookupCase{"HybridSignAsInTheFile", "Platanus \xC3\x97 hispanica", "Plane"},
        LookupCase{"HybridSignAsLetter", "Platanus x hispanica", "Plane"},
        LookupCase{"HybridSignCapitalLetter", "Platanus X hispanica", "Plane"},
        LookupCase{"HybridSignJoined", "Platanus \xC3\x97hispanica", "Plane"},
        LookupCase{"WithoutHybridSign", "Platanus hispanica", "Plane"},
        LookupCase{"SynonymLine", "Platanus \xC3\x97 acerifolia", "Plane"},
        LookupCase{"CultivarBySpecies", "Fagus sylvatica 'Purpurea'", "Beech"},
        LookupCase{"GenusListed", "Quercus cerris", "Oak"},
        LookupCase{"GenusAlone", "Quercus", "Oak"},
        // The species line wins over its genus's.
        LookupCase{"SpeciesBeforeGenus", "Acer campestre", "Field maple"},
        LookupCase{"OtherSpeciesOfThatGenus", "Acer pseudoplatanus", "Maple"},
        // Fagus is listed by one species only: another Fagus is not guessed to be beech.
        LookupCase{"GenusNotListed", "Fagus grandifolia", nullptr},
        LookupCase{"GenusNotListedAlone", "Fagus", nullptr},
        LookupCase{"Unknown", "Taxus baccata", nullptr}, LookupCase{"Empty", "", nullptr},
        LookupCase{"Blank", "   ", nullptr},
        // A lone x is the hybrid sign only between genus and epithet.
        LookupCase{"LoneXAfterTheEpithet", "Quercus robur x", "Oak"},
        LookupCase{"LoneLetterAlone", "x", nullptr},
        LookupCase{"HybridOfTwoSpeciesWithSign", "Quercus robur \xC3\x97 petraea", "Oak hybrid"},
        LookupCase{"HybridOfTwoSpeciesWithLetter", "Quercus robur x petraea", "Oak hybrid"}),
    testsupport::RowName);

struct FaultCase {
    const char* name;
    const char* text;
    int line;
    const char* message;
};

void PrintTo(const FaultCase& row, std::ostream* os) {
    *os << row.name;
}

// Shares its name with data::SpeciesMapFault, the fault type. These tests stand outside namespace
// data, so the type needs its prefix here.
class SpeciesMapFault : public ::testing::TestWithParam<FaultCase> {};

TEST_P(SpeciesMapFault, NamesTheLine) {
    const FaultCase& row = GetParam();
    data::MemoryFile in(row.text);
    const auto read = data::ReadSpeciesMap(in);
    const auto* fault = std::get_if<data::SpeciesMapFault>(&read);
    ASSERT_NE(fault, nullptr);
    EXPECT_EQ(fault->line, row.line);
    EXPECT_EQ(fault->message, row.message);
}

INSTANTIATE_TEST_SUITE_P(
    Files, SpeciesMapFault,
    ::testing::Values(
        FaultCase{"NoEquals", "# fine\nQuercus robur Oak\n", 2, "expected \"name = tree type\""},
        FaultCase{"NoName", " = Oak\n", 1, "no name before \"=\""},
        FaultCase{"NoTreeType", "Quercus robur =   # oak\n", 1, "no tree type after \"=\""},
        FaultCase{"TwoTreeTypes", "Quercus robur = Oak\nquercus  ROBUR = Beech\n", 2,
                  "quercus  ROBUR is mapped to two tree types"},
        FaultCase{"StarAlone", "* = Oak\n", 1, "\"*\" stands only after a genus, as \"Quercus *\""},
        FaultCase{"StarAfterEpithet", "Quercus robur * = Oak\n", 1,
                  "\"*\" stands only after a genus, as \"Quercus *\""}),
    testsupport::RowName);

TEST(SpeciesMapFile, SameMappingTwiceIsOneLine) {
    // A repeated name is a fault only if its tree types differ; an equal line adds no second
    // entry.
    const data::SpeciesMap map = ReadMap("Quercus robur = Oak\nQuercus robur = Oak\n");
    EXPECT_EQ(map.Entries().size(), 1u);
}

// The same three mappings with each kind of line end: every one read, each fault on its line.
struct LineEndCase {
    const char* name;
    const char* end;
};

void PrintTo(const LineEndCase& row, std::ostream* os) {
    *os << row.name;
}

class SpeciesMapLineEnds : public ::testing::TestWithParam<LineEndCase> {};

std::string Lines(std::initializer_list<const char*> lines, const std::string& end) {
    std::string text;
    for (const char* line : lines)
        text += line + end;
    return text;
}

TEST_P(SpeciesMapLineEnds, ReadEveryLine) {
    const std::string end = GetParam().end;
    const data::SpeciesMap map =
        ReadMap(Lines({"# a map", "Quercus robur = Oak", "", "Fagus sylvatica = Beech  # beech",
                       "Acer * = Maple"},
                      end));
    ASSERT_EQ(map.Entries().size(), 3u);
    EXPECT_EQ(map.Entries()[1].treeType, "Beech");
    EXPECT_EQ(map.Entries()[1].line, 4);
    EXPECT_EQ(map.TreeTypeOf("Acer campestre").value_or("(none)"), "Maple");

    data::MemoryFile bad(Lines({"Quercus robur = Oak", "# fine", "Fagus sylvatica"}, end));
    const auto read = data::ReadSpeciesMap(bad);
    const auto* fault = std::get_if<data::SpeciesMapFault>(&read);
    ASSERT_NE(fault, nullptr);
    EXPECT_EQ(fault->line, 3);
}

INSTANTIATE_TEST_SUITE_P(Files, SpeciesMapLineEnds,
                         ::testing::Values(LineEndCase{"Lf", "\n"}, LineEndCase{"CrLf", "\r\n"},
                                           LineEndCase{"CrAlone", "\r"}),
                         testsupport::RowName);

TEST(SpeciesMapFile, LineNotInUtf8IsReadAsWindows1252) {
    // As Trees.dat's lines are, so that the tree type matches the one Trees.dat names.
    const data::SpeciesMap map = ReadMap("Castanea sativa = Ch\xE2taignier\n");
    EXPECT_EQ(map.TreeTypeOf("Castanea sativa").value_or("(none)"), "Ch\xC3\xA2taignier");
}

// A file that is not what a map is: refused with the reason, whatever it held before. The
// large files are made when their row runs, not by every test of the program.
struct RefusedCase {
    const char* name;
    std::string (*text)();
    int line; // 0: the whole file's
    const char* message;
};

void PrintTo(const RefusedCase& row, std::ostream* os) {
    *os << row.name;
}

class SpeciesMapRefused : public ::testing::TestWithParam<RefusedCase> {};

TEST_P(SpeciesMapRefused, SaysWhy) {
    const RefusedCase& row = GetParam();
    data::MemoryFile in(row.text());
    const auto read = data::ReadSpeciesMap(in);
    const auto* fault = std::get_if<data::SpeciesMapFault>(&read);
    ASSERT_NE(fault, nullptr);
    EXPECT_EQ(fault->line, row.line);
    EXPECT_EQ(fault->message, row.message);
}

std::string LineOverTheBound() {
    return "Quercus robur = Oak\n# fine\n" + std::string(data::MaxLineBytes + 1, 'x') +
           " = Oak\nFagus sylvatica = Beech\n";
}

std::string CrAloneLineOverTheBound() {
    return "Quercus robur = Oak\r" + std::string(data::MaxLineBytes + 1, 'x') + "\r";
}

// Comment lines of 1 KiB past the bound of the file.
std::string FileOverTheBound() {
    const std::string line = "#" + std::string(1022, '-') + "\n";
    std::string text = "Quercus robur = Oak\n";
    while (text.size() <= data::MaxSpeciesMapBytes)
        text += line;
    return text;
}

std::string Utf16() {
    return std::string("\xFF\xFEQ\0u\0e\0r\0", 10);
}

INSTANTIATE_TEST_SUITE_P(
    Files, SpeciesMapRefused,
    ::testing::Values(
        RefusedCase{"LineOverTheBound", LineOverTheBound, 3, "the line is longer than 16 MiB"},
        RefusedCase{"CrAloneLineOverTheBound", CrAloneLineOverTheBound, 2,
                    "the line is longer than 16 MiB"},
        RefusedCase{"FileOverTheBound", FileOverTheBound, 0, "the file is larger than 32 MiB"},
        RefusedCase{"Utf16", Utf16, 0,
                    "saved as UTF-16 text, which is not read; save it as UTF-8"}),
    testsupport::RowName);

// Bytes, then a read that fails with EIO, as a disk or a network file system gives it.
class FailingFile : public data::InputFile {
public:
    explicit FailingFile(std::string bytes) : m_bytes(std::move(bytes)) {}
    std::size_t Read(char* buffer, std::size_t size) override {
        const std::size_t count = std::min(size, m_bytes.size() - m_at);
        m_bytes.copy(buffer, count, m_at);
        m_at += count;
        if (count < size)
            m_error = EIO;
        return count;
    }
    int ReadError() const override { return m_error; }

private:
    std::string m_bytes;
    std::size_t m_at = 0;
    int m_error = 0;
};

TEST(SpeciesMapFile, ReadErrorIsAFaultNotAShorterMap) {
    const std::string message = std::string("could not be read to its end: ") + std::strerror(EIO);
    // Ending between lines, and in the middle of one that would be a fault by itself.
    for (const char* text :
         {"Quercus robur = Oak\nFagus sylvatica = Beech\n", "Quercus robur = Oak\nFagus syl"}) {
        FailingFile in(text);
        const auto read = data::ReadSpeciesMap(in);
        const auto* fault = std::get_if<data::SpeciesMapFault>(&read);
        ASSERT_NE(fault, nullptr) << text;
        EXPECT_EQ(fault->line, 0) << text;
        EXPECT_EQ(fault->message, message) << text;
    }
}

TEST(SpeciesMapFile, ReadErrorOfARealFileIsKept) {
    // A regular file whose first read fails: the process's memory at address 0, never mapped.
    data::FolderFiles proc("/proc/self");
    std::unique_ptr<data::InputFile> mem = proc.Open("mem");
    ASSERT_NE(mem, nullptr);
    const auto read = data::ReadSpeciesMap(*mem);
    const auto* fault = std::get_if<data::SpeciesMapFault>(&read);
    ASSERT_NE(fault, nullptr);
    EXPECT_EQ(fault->message, std::string("could not be read to its end: ") + std::strerror(EIO));
}

} // namespace
