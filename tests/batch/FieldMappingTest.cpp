// SPDX-License-Identifier: GPL-3.0-or-later
// A layer's fields to a row's entry: sizes that carry their unit, a diameter made a girth, trees
// named by species or genus through the species map, fields joined or tried in turn, the tags
// of OpenStreetMap's other_tags. Each row's estimate is checked against the estimate of the
// entry a surveyor would type for the same tree.

#include "batch/FieldMapping.h"
#include "batch/Presets.h"
#include "batch/RowEstimator.h"
#include "tests/batch/SmallSpecies.h"
#include "tests/support/TestRows.h"

#include <gtest/gtest.h>

#include <charconv>
#include <numbers>
#include <sstream>

namespace batchtest {
namespace {

using batch::FieldValue;
using batch::SizeText;

struct SizeCase {
    const char* name;
    const char* text;
    SizeText::Kind kind;
    double number;
    const char* unit;
};

using testsupport::PrintTo;

class SizeTextReading : public ::testing::TestWithParam<SizeCase> {};

TEST_P(SizeTextReading, ReadsTheUnitThatTheValueCarries) {
    const SizeCase& row = GetParam();
    const SizeText read = batch::ReadSizeText(row.text);
    EXPECT_EQ(read.kind, row.kind);
    if (row.kind == SizeText::Kind::WithUnit) {
        EXPECT_DOUBLE_EQ(read.number, row.number);
        EXPECT_EQ(read.unit, row.unit);
    }
}

constexpr auto Plain = SizeText::Kind::Plain;
constexpr auto WithUnit = SizeText::Kind::WithUnit;
constexpr auto NotAUnit = SizeText::Kind::NotAUnit;

INSTANTIATE_TEST_SUITE_P(
    Texts, SizeTextReading,
    ::testing::Values(SizeCase{"PlainNumber", "3.1", Plain, 0, ""},
                      SizeCase{"PlainFeetAndInches", "10.6", Plain, 0, ""},
                      SizeCase{"Centimetres", "310 cm", WithUnit, 310, "Cm"},
                      SizeCase{"CentimetresJoined", "310cm", WithUnit, 310, "Cm"},
                      SizeCase{"CapitalLetters", " 12 CM ", WithUnit, 12, "Cm"},
                      SizeCase{"Metres", "3.1 m", WithUnit, 3.1, "Meters"},
                      SizeCase{"MetresWord", "3.1 metres", WithUnit, 3.1, "Meters"},
                      SizeCase{"DecimalComma", "3,1 m", WithUnit, 3.1, "Meters"},
                      SizeCase{"Millimetres", "2500 mm", WithUnit, 2500, "MM"},
                      SizeCase{"Inches", "122 in", WithUnit, 122, "In"},
                      SizeCase{"InchMark", "122\"", WithUnit, 122, "In"},
                      SizeCase{"Feet", "4 ft", WithUnit, 4, "Feet"},
                      SizeCase{"FeetAndInchesMarks", "10'6\"", WithUnit, 10.5, "Feet"},
                      SizeCase{"FeetAndInchesSpaced", "10' 6\"", WithUnit, 10.5, "Feet"},
                      SizeCase{"FeetMarkAlone", "10'", WithUnit, 10, "Feet"},
                      SizeCase{"PrimeMarks",
                               "10\xE2\x80\xB2"
                               "3\xE2\x80\xB3",
                               WithUnit, 10.25, "Feet"},
                      SizeCase{"Negative", "-2 m", WithUnit, -2, "Meters"},
                      SizeCase{"UnknownUnit", "3 furlongs", NotAUnit, 0, ""},
                      SizeCase{"InchesWithoutMark", "10'6", NotAUnit, 0, ""},
                      SizeCase{"NoNumber", "hollow", Plain, 0, ""},
                      SizeCase{"Empty", "", Plain, 0, ""}),
    testsupport::RowName);

TEST(OtherTags, ReadsTheValueOfAKey) {
    const std::string tags = R"("circumference"=>"3.1 m","species"=>"Quercus \"robur\"",)"
                             R"("name"=>"C:\\Oak")";
    EXPECT_EQ(batch::TagValue(tags, "species"), "Quercus \"robur\"");
    EXPECT_EQ(batch::TagValue(tags, "circumference"), "3.1 m");
    EXPECT_EQ(batch::TagValue(tags, "name"), "C:\\Oak");
    EXPECT_EQ(batch::TagValue(tags, "genus"), std::nullopt);
    EXPECT_EQ(batch::TagValue("", "genus"), std::nullopt);
    EXPECT_EQ(batch::TagValue(R"("species"=>"Quercus)", "species"), std::nullopt);
}

data::SpeciesMap Map() {
    data::MemoryFile in("Quercus robur = Oak\n"
                        "Fagus * = Beech\n"
                        "Platanus x hispanica = Plane\n");
    return std::get<data::SpeciesMap>(data::ReadSpeciesMap(in));
}

class MemorySource : public batch::RowSource {
public:
    MemorySource(std::vector<std::string> names, std::vector<FieldValue> row)
        : m_names(std::move(names)), m_row(std::move(row)) {}
    const std::string& Name() const override { return m_name; }
    bool Start() override { return true; }
    const std::vector<std::string>& FieldNames() const override { return m_names; }
    bool Next() override { return false; }
    const std::string& Fault() const override { return m_name; }
    std::size_t FieldCount() const override { return m_row.size(); }
    FieldValue Field(std::size_t index) const override { return m_row[index]; }
    long long Line() const override { return 1; }

private:
    std::string m_name = "layer";
    std::vector<std::string> m_names;
    std::vector<FieldValue> m_row;
};

std::string Shortest(double value) {
    char digits[32];
    return std::string(digits, std::to_chars(digits, digits + sizeof digits, value).ptr);
}

// The entry a surveyor would type: tree type, category, unit, girth, decline.
struct Typed {
    std::string tree, category, unit;
    FieldValue girth;
    FieldValue decline;
};

struct MappingCase {
    const char* name;
    std::vector<std::string> fields;
    std::vector<FieldValue> values;
    // The mapping's options: tree fields, girth or diameter field, unit, category field.
    const char* tree;
    const char* girth;
    const char* diameter;
    const char* unit;
    Typed typed;
    const char* status; // where the row is refused before the typed entry's estimate
};

class LayerMapping : public ::testing::TestWithParam<MappingCase> {};

TEST_P(LayerMapping, GivesTheEstimateOfTheTypedEntry) {
    const MappingCase& row = GetParam();
    const data::SpeciesData species = SmallSpecies();
    const data::SpeciesMap map = Map();
    batch::FieldChoice choice;
    choice.tree = batch::TreeFieldsOf(row.tree);
    choice.girth = row.girth;
    choice.diameter = row.diameter;
    choice.unit = row.unit;
    if (*row.unit != '\0')
        choice.unitField.clear();
    batch::FieldMapping mapping(choice, &map, species.TreeTypeNames);
    std::vector<std::string> missing;
    mapping.Bind(row.fields, missing);
    ASSERT_EQ(missing, std::vector<std::string>{});
    const MemorySource source(row.fields, row.values);

    batch::RowEstimator estimator(species, 2026);
    batch::RowEstimate got;
    estimator.Estimate(mapping.EntryOf(source), got);
    if (row.status != nullptr) {
        EXPECT_EQ(got.Text(calc::Added::Status), row.status);
        return;
    }
    batch::RowEstimate want;
    const batch::RowEntry typed{FieldValue::OfText(row.typed.tree),
                                FieldValue::OfText(row.typed.category),
                                FieldValue::OfText(row.typed.unit),
                                row.typed.girth,
                                row.typed.decline,
                                {}};
    estimator.Estimate(typed, want);
    EXPECT_EQ(want.Text(calc::Added::Status), "ok");
    EXPECT_EQ(got.texts, want.texts);
}

const FieldValue Empty{};
FieldValue Text(const char* text) {
    return FieldValue::OfText(text);
}
FieldValue Number(double n) {
    return FieldValue::OfNumber(n);
}

const std::string DiameterOfFortyInches = Shortest(std::numbers::pi * 40);
const std::string DiameterOfOnePointTwoMetres = Shortest(std::numbers::pi * 1.2);

INSTANTIATE_TEST_SUITE_P(
    Rows, LayerMapping,
    ::testing::Values(
        MappingCase{"UnitInTheValue",
                    {"tree", "girth", "category"},
                    {Text("Oak"), Text("310 cm"), Text("Champion")},
                    "tree",
                    "girth",
                    "",
                    "Meters",
                    {"Oak", "Champion", "Cm", Text("310"), Empty},
                    nullptr},
        MappingCase{"PlainTextInTheLayersUnit",
                    {"tree", "girth", "category"},
                    {Text("Oak"), Text("3,1"), Text("Champion")},
                    "tree",
                    "girth",
                    "",
                    "Meters",
                    {"Oak", "Champion", "Meters", Text("3.1"), Empty},
                    nullptr},
        MappingCase{"FeetAndInchesMarks",
                    {"tree", "girth", "category"},
                    {Text("Oak"), Text("10'6\""), Text("Champion")},
                    "tree",
                    "girth",
                    "",
                    "Cm",
                    {"Oak", "Champion", "Feet", Text("10.6"), Empty},
                    nullptr},
        MappingCase{"FeetAsANumberAreDecimal",
                    {"tree", "girth", "category"},
                    {Text("Oak"), Number(10.5), Text("Champion")},
                    "tree",
                    "girth",
                    "",
                    "Feet",
                    {"Oak", "Champion", "Feet", Text("10.6"), Empty},
                    nullptr},
        MappingCase{"FeetAsATextAreFeetAndInches",
                    {"tree", "girth", "category"},
                    {Text("Oak"), Text("10.6"), Text("Champion")},
                    "tree",
                    "girth",
                    "",
                    "Feet",
                    {"Oak", "Champion", "Feet", Text("10.6"), Empty},
                    nullptr},
        MappingCase{"DiameterNumber",
                    {"tree", "dbh", "category"},
                    {Text("Oak"), Number(40), Text("Good site")},
                    "tree",
                    "",
                    "dbh",
                    "In",
                    {"Oak", "Good site", "In", Text(DiameterOfFortyInches.c_str()), Empty},
                    nullptr},
        MappingCase{
            "DiameterWithItsUnit",
            {"tree", "dbh", "category"},
            {Text("Oak"), Text("1.2 m"), Text("Good site")},
            "tree",
            "",
            "dbh",
            "In",
            {"Oak", "Good site", "Meters", Text(DiameterOfOnePointTwoMetres.c_str()), Empty},
            nullptr},
        MappingCase{"DiameterTypedInFeetAndInches",
                    {"tree", "dbh", "category"},
                    {Text("Oak"), Text("1.6"), Text("Champion")},
                    "tree",
                    "",
                    "dbh",
                    "Feet",
                    {"Oak", "Champion", "Feet", Number(std::numbers::pi * 1.5), Empty},
                    nullptr},
        MappingCase{"SpeciesInTheMap",
                    {"species", "girth", "category"},
                    {Text("quercus  ROBUR"), Number(300), Number(2)},
                    "species",
                    "girth",
                    "",
                    "Cm",
                    {"Oak", "2", "Cm", Text("300"), Empty},
                    nullptr},
        MappingCase{"GenusFallback",
                    {"species", "girth", "category"},
                    {Text("Fagus orientalis"), Number(300), Text("Woodland")},
                    "species",
                    "girth",
                    "",
                    "Cm",
                    {"Beech", "Woodland", "Cm", Text("300"), Empty},
                    nullptr},
        MappingCase{"FirstAlternativeThatMaps",
                    {"species", "genus", "girth", "category"},
                    {Text("Zelkova serrata"), Text("Fagus"), Number(300), Text("Woodland")},
                    "species,genus",
                    "girth",
                    "",
                    "Cm",
                    {"Beech", "Woodland", "Cm", Text("300"), Empty},
                    nullptr},
        MappingCase{"EmptyAlternativeSkipped",
                    {"species", "genus", "girth", "category"},
                    {Empty, Text("Fagus"), Number(300), Text("Woodland")},
                    "species,genus",
                    "girth",
                    "",
                    "Cm",
                    {"Beech", "Woodland", "Cm", Text("300"), Empty},
                    nullptr},
        MappingCase{"FieldsJoined",
                    {"genre", "espece", "circ", "category"},
                    {Text("Platanus"), Text("x hispanica"), Number(250), Text("Champion")},
                    "genre+espece",
                    "circ",
                    "",
                    "Cm",
                    {"Plane", "Champion", "Cm", Text("250"), Empty},
                    nullptr},
        MappingCase{"OtherTags",
                    {"osm_id", "other_tags", "category"},
                    {Text("1"), Text(R"("species"=>"Quercus robur","circumference"=>"4.2")"),
                     Text("Champion")},
                    "species,genus",
                    "circumference",
                    "",
                    "Meters",
                    {"Oak", "Champion", "Meters", Text("4.2"), Empty},
                    nullptr},
        MappingCase{"UnmappedNameIsNamed",
                    {"species", "girth", "category"},
                    {Text("Taxus baccata"), Number(300), Text("Champion")},
                    "species",
                    "girth",
                    "",
                    "Cm",
                    {},
                    "Unknown Tree type: Taxus baccata"},
        MappingCase{"GenusNotListed",
                    {"species", "girth", "category"},
                    {Text("Quercus"), Number(300), Text("Champion")},
                    "species",
                    "girth",
                    "",
                    "Cm",
                    {},
                    "Unknown Tree type: Quercus"},
        MappingCase{"UnitNotKnown",
                    {"tree", "girth", "category"},
                    {Text("Oak"), Text("3 furlongs"), Text("Champion")},
                    "tree",
                    "girth",
                    "",
                    "Meters",
                    {},
                    "Unknown unit of measurement"},
        MappingCase{"NegativeSize",
                    {"tree", "girth", "category"},
                    {Text("Oak"), Text("-3 m"), Text("Champion")},
                    "tree",
                    "girth",
                    "",
                    "Meters",
                    {},
                    "Too small !"},
        MappingCase{"AbsurdSize",
                    {"tree", "girth", "category"},
                    {Text("Oak"), Number(1e300), Text("Champion")},
                    "tree",
                    "girth",
                    "",
                    "Meters",
                    {},
                    "Too large !"}),
    testsupport::RowName);

TEST(TreeFields, ReadAlternativesJoinsAndQuotedNamesAsTheyAre) {
    using Fields = std::vector<std::vector<std::string>>;
    const std::pair<const char*, Fields> cases[] = {
        {"species", {{"species"}}},
        {"species, genus,taxon", {{"species"}, {"genus"}, {"taxon"}}},
        {"genre + espece", {{"genre", "espece"}}},
        {"genre+espece,species", {{"genre", "espece"}, {"species"}}},
        // A field chosen by its name: its "," and "+" are its own.
        {"\"Species, latin\"", {{"Species, latin"}}},
        {"\"a+b\"", {{"a+b"}}},
        {"\"say \"\"oak\"\"\"", {{"say \"oak\""}}},
        {"\"genus, latin\" + \"epithet+\", species", {{"genus, latin", "epithet+"}, {"species"}}},
        {" \" padded \" ", {{" padded "}}},
    };
    for (const auto& [text, fields] : cases)
        EXPECT_EQ(batch::TreeFieldsOf(text), fields) << text;
}

// A category given for every row of the run is a caution of each estimate; the same category
// from the row's own field is not. The figures are the same either way.
TEST(LayerMapping, CautionsACategoryGivenForTheWholeRun) {
    const data::SpeciesData species = SmallSpecies();
    const data::SpeciesMap map = Map();
    const std::vector<std::string> fields{"tree", "girth", "unit", "category"};
    const MemorySource source(fields, {Text("Oak"), Text("300"), Text("Cm"), Text("1")});
    auto estimate = [&](bool forAll) {
        batch::FieldChoice choice;
        if (forAll) {
            choice.category = "1";
            choice.categoryField.clear();
        }
        batch::FieldMapping mapping(choice, &map, species.TreeTypeNames);
        std::vector<std::string> missing;
        mapping.Bind(fields, missing);
        EXPECT_EQ(missing, std::vector<std::string>{});
        batch::RowEstimator estimator(species, 2026);
        batch::RowEstimate out;
        EXPECT_TRUE(estimator.Estimate(mapping.EntryOf(source), out));
        return out;
    };
    const batch::RowEstimate forAll = estimate(true);
    const batch::RowEstimate ownField = estimate(false);
    EXPECT_EQ(forAll.Text(calc::Added::Status), "ok");
    EXPECT_EQ(forAll.Text(calc::Added::Cautions), calc::CategoryForAllCaution);
    EXPECT_EQ(ownField.Text(calc::Added::Cautions), "");
    for (std::size_t c = 0; c < calc::AddedColumnCount; ++c) {
        if (c != static_cast<std::size_t>(calc::Added::Cautions)) {
            EXPECT_EQ(forAll.texts[c], ownField.texts[c]) << calc::AddedColumns[c].name;
        }
    }
}

TEST(LayerMappingBind, NamesTheFieldsThatAreMissing) {
    batch::FieldChoice choice;
    choice.tree = batch::TreeFieldsOf("species,genus");
    choice.diameter = "tree_dbh";
    choice.unit = "In";
    choice.unitField.clear();
    batch::FieldMapping mapping(choice, nullptr, {"Oak"});
    std::vector<std::string> missing;
    mapping.Bind({"spc_latin", "category"}, missing);
    EXPECT_EQ(missing, (std::vector<std::string>{"species or genus", "tree_dbh"}));
}

TEST(Presets, EachNamesItsFieldsAndNeedsACategory) {
    for (const batch::Preset& preset : batch::Presets()) {
        const batch::FieldChoice choice = batch::ChoiceOf(preset);
        EXPECT_FALSE(choice.tree.empty()) << preset.name;
        EXPECT_NE(choice.girth.empty() && choice.diameter.empty(), true) << preset.name;
        EXPECT_TRUE(batch::UnitNamed(choice.unit)) << preset.name;
        EXPECT_TRUE(preset.needsCategory) << preset.name;
    }
    const batch::FieldChoice paris = batch::ChoiceOf(*batch::PresetNamed("paris-arbres"));
    EXPECT_EQ(paris.tree, (std::vector<std::vector<std::string>>{{"genre", "espece"}}));
    const batch::FieldChoice nyc = batch::ChoiceOf(*batch::PresetNamed("nyc-street-trees-2015"));
    EXPECT_EQ(nyc.diameter, "tree_dbh");
    EXPECT_EQ(batch::PresetNamed("london"), nullptr);
}

} // namespace
} // namespace batchtest
