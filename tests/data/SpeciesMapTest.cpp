// SPDX-License-Identifier: GPL-3.0-or-later
// The species map: names to tree types, without regard to case, blanks and the hybrid sign;
// the whole name, then its species, then a listed genus; nothing guessed; faults by line.

#include "data/SpeciesMap.h"
#include "tests/support/TestRows.h"

#include <gtest/gtest.h>

#include <sstream>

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

// Reads a map that should be sound. A fault is recorded with its line and an empty map returned,
// so the calling test goes on.
data::SpeciesMap ReadMap(const std::string& text) {
    std::istringstream in(text);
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
    // Calls the reader directly, since ReadMap would record the expected fault as a failure.
    std::istringstream in(row.text);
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

} // namespace
