// SPDX-License-Identifier: GPL-3.0-or-later
#include "batch/SurveyTable.h"

#include "TextMemo.h"

#include "calc/NumberText.h"
#include "calc/TextCase.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstring>
#include <system_error>

namespace batch {

namespace {

using calc::Added;

// A name as matched: surrounding blanks dropped, ASCII letters in lower case.
void FoldInto(std::string& out, std::string_view name) {
    out = calc::FoldedCase(calc::WithoutSurroundingBlanks(name));
}

std::string Folded(std::string_view name) {
    std::string out;
    FoldInto(out, name);
    return out;
}

// The 1-based place of a folded name among the folded names of a list.
std::optional<std::int16_t> PlaceOf(const std::vector<std::string>& keys, const std::string& key) {
    for (std::size_t i = 0; i < keys.size(); ++i)
        if (keys[i] == key)
            return static_cast<std::int16_t>(i + 1);
    return std::nullopt;
}

// The shortest text that reads back as the same double.
void AppendShortest(std::string& out, double number) {
    char text[64];
    const auto [end, ec] = std::to_chars(text, text + sizeof text, number);
    out.append(text, ec == std::errc{} ? end : text);
}

// A number of a layer's field as the window would be given it: the number itself, or in feet,
// decimal feet as feet and inches ("10.6" is 10 ft 6 in, which is 10.5 ft).
void TypedTextOf(std::string& out, double number, bool feet) {
    out.clear();
    if (!feet || !(number >= 0) || std::isinf(number)) {
        AppendShortest(out, number);
        return;
    }
    const double whole = std::trunc(number);
    AppendShortest(out, whole);
    out.push_back('.');
    AppendShortest(out, (number - whole) * 12);
}

} // namespace

void ColumnsByName::Bind(const std::vector<std::string>& fieldNames,
                         std::vector<std::string>& missing) {
    struct Wanted {
        std::string_view name;
        std::optional<std::size_t>* column;
        bool required;
    };
    const Wanted wanted[] = {{"tree", &m_tree, true},
                             {"category", &m_category, true},
                             {"unit", &m_unit, true},
                             {"girth", &m_girth, true},
                             {"decline", &m_decline, false}};
    for (const Wanted& w : wanted) {
        *w.column = std::nullopt;
        for (std::size_t i = 0; i < fieldNames.size() && !*w.column; ++i)
            if (Folded(fieldNames[i]) == w.name)
                *w.column = i;
        if (w.required && !*w.column)
            missing.emplace_back(w.name);
    }
}

RowEntry ColumnsByName::EntryOf(const RowSource& row) const {
    return {row.Field(*m_tree),
            row.Field(*m_category),
            row.Field(*m_unit),
            row.Field(*m_girth),
            m_decline ? row.Field(*m_decline) : FieldValue{},
            {}};
}

AddedValue RowEstimate::Value(calc::Added column) const {
    const std::string& text = Text(column);
    const calc::ColumnType type = calc::ColumnOf(column).type;
    if (text.empty())
        return std::monostate{};
    if (type == calc::ColumnType::String)
        return std::string_view(text);
    // A figure written with a decimal comma is read with the point.
    std::string number = text;
    for (char& c : number)
        if (c == ',')
            c = '.';
    const char* end = number.data() + number.size();
    if (type == calc::ColumnType::Integer) {
        std::int64_t value = 0;
        const auto [ptr, ec] = std::from_chars(number.data(), end, value);
        if (ec == std::errc{} && ptr == end)
            return value;
        return std::monostate{};
    }
    double value = 0;
    const auto [ptr, ec] = std::from_chars(number.data(), end, value);
    if (ec == std::errc{} && ptr == end)
        return value;
    return std::monostate{};
}

struct RowEstimator::Memos {
    explicit Memos(std::size_t girthPlaces)
        : names(girthPlaces ? 256 : 0), girths(girthPlaces), declines(girthPlaces ? 256 : 0) {}
    // The names of tree types, categories and units: each column a scope of its own.
    enum NameScope : std::uint32_t { TreeNames, CategoryNames, UnitNames };
    TextMemo<std::optional<std::int16_t>> names;
    // A girth's refusal or figures and their texts (the girth shown, then the outer figures,
    // in the order of Shown), under its tree type's and category's core and its unit.
    struct Girth {
        static constexpr std::size_t TextCount = 6;
        calc::EntryRefusal refusal = calc::EntryRefusal::None;
        calc::OuterFigures outer{};
        std::array<std::uint8_t, TextCount> sizes{};
        std::array<char, 80> texts{};

        // The texts of a girth entry read and its captions, in their order.
        static std::array<std::string_view, TextCount> Shown(const calc::GirthEntry& entry,
                                                             const calc::OuterCaptions& c) {
            return {entry.shown,  c.StemDiameter,   c.StemRadius,
                    c.TotalBasal, c.BasalMinusCore, c.OuterAge};
        }
        // The entry as kept; none where its texts are longer than a place holds.
        static std::optional<Girth> Of(const calc::GirthEntry& entry,
                                       const calc::OuterCaptions& captions) {
            Girth kept;
            kept.refusal = entry.refusal;
            kept.outer = entry.outer;
            std::size_t at = 0;
            const auto shown = Shown(entry, captions);
            for (std::size_t i = 0; i < TextCount; ++i) {
                if (at + shown[i].size() > kept.texts.size())
                    return std::nullopt;
                std::memcpy(kept.texts.data() + at, shown[i].data(), shown[i].size());
                kept.sizes[i] = static_cast<std::uint8_t>(shown[i].size());
                at += shown[i].size();
            }
            return kept;
        }
        std::array<std::string_view, TextCount> Texts() const {
            std::array<std::string_view, TextCount> out;
            std::size_t at = 0;
            for (std::size_t i = 0; i < TextCount; ++i) {
                out[i] = std::string_view(texts.data() + at, sizes[i]);
                at += sizes[i];
            }
            return out;
        }
    };
    TextMemo<Girth> girths;
    // The years of decline a text gives, which depend on nothing else.
    TextMemo<calc::DeclineEntry> declines;
};

RowEstimator::~RowEstimator() = default;

RowEstimator::RowEstimator(const data::SpeciesData& species, int currentYear, char decimalSeparator,
                           std::size_t rememberedGirths)
    : m_species(species), m_currentYear(currentYear), m_separator(decimalSeparator),
      m_memos(std::make_unique<Memos>(rememberedGirths)) {
    for (const std::string& name : species.TreeTypeNames)
        m_treeKeys.push_back(Folded(name));
    for (const std::string& name : species.CategoryNames)
        m_categoryKeys.push_back(Folded(name));
    for (const calc::UnitRow& unit : calc::Units)
        m_unitKeys.push_back(Folded(unit.name));
    m_cores.resize(m_treeKeys.size() * m_categoryKeys.size());
}

std::optional<std::int16_t> RowEstimator::NamePlace(std::uint32_t scope, std::string_view name,
                                                    const std::vector<std::string>& keys) {
    if (const auto* place = m_memos->names.Find(scope, name))
        return *place;
    FoldInto(m_key, name);
    return m_memos->names.Keep(scope, name, PlaceOf(keys, m_key));
}

std::optional<std::int16_t> RowEstimator::TreeTypeOf(const FieldValue& name) {
    if (name.Kind() == FieldKind::Number)
        return std::nullopt;
    return NamePlace(Memos::TreeNames, name.Text(), m_treeKeys);
}

std::optional<std::int16_t> RowEstimator::CategoryOf(const FieldValue& name) {
    if (name.Kind() == FieldKind::Number) {
        const double n = name.Number();
        if (!(n >= 1) || n > static_cast<double>(m_categoryKeys.size()) || n != std::trunc(n))
            return std::nullopt;
        return static_cast<std::int16_t>(n);
    }
    if (const auto* place = m_memos->names.Find(Memos::CategoryNames, name.Text()))
        return *place;
    return m_memos->names.Keep(Memos::CategoryNames, name.Text(), CategoryNamed(name.Text()));
}

std::optional<std::int16_t> RowEstimator::CategoryNamed(std::string_view name) {
    FoldInto(m_key, name);
    if (const std::optional<std::int16_t> place = PlaceOf(m_categoryKeys, m_key))
        return place;
    // Or its number in the list, as plain digits.
    int number = 0;
    const char* end = m_key.data() + m_key.size();
    const auto [ptr, ec] = std::from_chars(m_key.data(), end, number);
    if (ec != std::errc{} || ptr != end || m_key.empty() || m_key.front() == '-' || number < 1 ||
        static_cast<std::size_t>(number) > m_categoryKeys.size())
        return std::nullopt;
    return static_cast<std::int16_t>(number);
}

std::optional<std::int16_t> RowEstimator::UnitOf(const FieldValue& name) {
    if (name.Kind() == FieldKind::Number)
        return std::nullopt;
    return NamePlace(Memos::UnitNames, name.Text(), m_unitKeys);
}

std::size_t RowEstimator::CoreIndex(std::int16_t tree, std::int16_t category) const {
    return static_cast<std::size_t>(tree - 1) * m_categoryKeys.size() +
           static_cast<std::size_t>(category - 1);
}

// The core of a tree type and category is the same for every row: read once.
const RowEstimator::Core& RowEstimator::CoreOf(std::int16_t tree, std::int16_t category) {
    std::optional<Core>& core = m_cores[CoreIndex(tree, category)];
    if (!core) {
        Core c;
        c.entry = calc::ReadCoreCell(data::CoreCellOf(m_species, tree, category), data::NoDataCell);
        if (c.entry.figures)
            c.captions = calc::CaptionsOf(*c.entry.figures, m_separator);
        core = std::move(c);
    }
    return *core;
}

bool RowEstimator::Estimate(const RowEntry& entry, RowEstimate& out) {
    for (std::string& text : out.texts)
        text.clear();
    out.accepted = false;
    auto refuse = [&out](std::string_view why) {
        out.Text(Added::Status).assign(why);
        return false;
    };

    const std::optional<std::int16_t> treeType = TreeTypeOf(entry.tree);
    if (!treeType)
        return entry.treeName.empty()
                   ? refuse(UnknownTreeType)
                   : refuse(std::string(UnknownTreeType) + ": " + std::string(entry.treeName));
    const std::optional<std::int16_t> categoryNumber = CategoryOf(entry.category);
    if (!categoryNumber)
        return refuse(UnknownCategory);
    const Core& core = CoreOf(*treeType, *categoryNumber);
    if (!core.entry.figures)
        return refuse(core.entry.refusal);
    const std::optional<std::int16_t> unitPlace = UnitOf(entry.unit);
    // A comma is read as the point: a spreadsheet of a comma locale writes '300,5', which would
    // otherwise silently read as 300.
    std::string_view girthText = entry.girth.Text();
    std::uint32_t girthScope = 0;
    std::size_t girthPlace = 0;
    if (unitPlace) {
        const calc::Unit unit = calc::Units[static_cast<std::size_t>(*unitPlace - 1)].unit;
        if (entry.girth.Kind() == FieldKind::Number) {
            TypedTextOf(m_number, entry.girth.Number(), unit == calc::Unit::Feet);
            girthText = m_number;
        }
        // The same girth in the same unit of the same core gives the same entry and figures.
        girthScope =
            static_cast<std::uint32_t>(CoreIndex(*treeType, *categoryNumber) * calc::Units.size()) +
            static_cast<std::uint32_t>(*unitPlace - 1);
        girthPlace = m_memos->girths.Prefetch(girthScope, girthText);
    }
    // The core's figures stand before a refusal of the unit or the girth.
    out.Text(Added::CoreAge) = core.captions.CoreAge;
    out.Text(Added::RingWidth) = core.captions.CoreRingWidth;
    out.Text(Added::CoreArea) = core.captions.CoreArea;
    out.Text(Added::AnnualIncrement) = core.captions.AnnualGrowth;
    if (!unitPlace)
        return refuse(UnknownUnit);
    const calc::Unit unitOfRow = calc::Units[static_cast<std::size_t>(*unitPlace - 1)].unit;

    const Memos::Girth* found = m_memos->girths.Find(girthPlace, girthScope, girthText);
    calc::GirthEntry read;
    calc::OuterCaptions captions;
    if (!found) {
        read = calc::ReadGirthEntry(girthText, unitOfRow, *core.entry.figures, ',');
        if (read.refusal == calc::EntryRefusal::None)
            captions = calc::CaptionsOf(read.outer, m_separator);
        if (const std::optional<Memos::Girth> kept = Memos::Girth::Of(read, captions))
            found = &m_memos->girths.Keep(girthScope, girthText, *kept);
    }
    const calc::EntryRefusal girthRefusal = found ? found->refusal : read.refusal;
    if (girthRefusal != calc::EntryRefusal::None)
        return refuse(calc::FieldText(girthRefusal));
    const calc::OuterFigures& outerFigures = found ? found->outer : read.outer;
    const auto shown = found ? found->Texts() : Memos::Girth::Shown(read, captions);
    constexpr Added ShownColumns[] = {Added::GirthShown, Added::Diameter,       Added::Radius,
                                      Added::TotalArea,  Added::BasalMinusCore, Added::OuterAge};
    for (std::size_t i = 0; i < shown.size(); ++i)
        out.Text(ShownColumns[i]).assign(shown[i]);

    std::string_view declineText = entry.decline.Text();
    if (entry.decline.Kind() == FieldKind::Number) {
        TypedTextOf(m_number, entry.decline.Number(), false);
        declineText = m_number;
    }
    const calc::DeclineEntry* years = m_memos->declines.Find(0, declineText);
    if (!years)
        years = &m_memos->declines.Keep(0, declineText, calc::ReadDeclineYears(declineText, ','));
    const calc::DeclineEntry decline =
        calc::CompleteDeclineEntry(*years, *core.entry.figures, outerFigures, m_currentYear);
    if (decline.refusal != calc::EntryRefusal::None)
        return refuse(std::string(calc::FieldText(decline.refusal)) + " " +
                      calc::DeclineLimitText(decline.refusal));
    out.Text(Added::Age) = calc::WholeNumberForm(decline.age);
    out.Text(Added::Planted) = calc::WholeNumberForm(decline.planted);
    out.Text(Added::Status).assign(Accepted);
    out.accepted = true;
    return true;
}

SurveyTable::SurveyTable(RowEstimator& estimator, EntryMapping& mapping, RowSink& sink)
    : m_estimator(estimator), m_mapping(mapping), m_sink(sink) {}

namespace {

// The place of the first added column where the names hold all of them one after another, in
// their order, each by its name or its short name (a Shapefile's).
std::optional<std::size_t> AddedColumnsIn(const std::vector<std::string>& names) {
    const std::size_t count = calc::AddedColumnCount;
    auto isColumn = [](const std::string& name, const calc::AddedColumn& column) {
        const std::string folded = Folded(name);
        return folded == column.name || folded == column.shortName;
    };
    for (std::size_t first = 0; first + count <= names.size(); ++first) {
        std::size_t matched = 0;
        while (matched < count && isColumn(names[first + matched], calc::AddedColumns[matched]))
            ++matched;
        if (matched == count)
            return first;
    }
    return std::nullopt;
}

// The name of an added column, free among the names taken before it.
std::string AddedName(std::string_view name, const std::vector<std::string>& taken) {
    return calc::FreeAddedName(name, [&taken](const std::string& candidate) {
        const std::string folded = Folded(candidate);
        for (const std::string& t : taken)
            if (Folded(t) == folded)
                return true;
        return false;
    });
}

} // namespace

bool SurveyTable::TakeHeader(const RowSource& source) {
    const std::vector<std::string>& names = source.FieldNames();
    m_width = names.size();
    m_missing.clear();
    m_mapping.Bind(names, m_missing);
    if (!m_missing.empty())
        return false;

    AddedLayout layout;
    layout.inPlace = AddedColumnsIn(names);
    std::vector<std::string> taken = names;
    for (std::size_t i = 0; i < layout.names.size(); ++i) {
        const std::string_view name = calc::AddedColumns[i].name;
        layout.names[i] = layout.inPlace ? names[*layout.inPlace + i] : AddedName(name, taken);
        taken.push_back(layout.names[i]);
    }
    m_sink.Start(source, layout);
    return true;
}

void SurveyTable::TakeRow(const RowSource& source) {
    ++m_rows;
    bool ok = false;
    std::size_t count = source.FieldCount();
    while (count > m_width && source.Field(count - 1).Kind() != FieldKind::Number &&
           source.Field(count - 1).Text().empty())
        --count;
    if (count != m_width) {
        for (std::string& text : m_estimate.texts)
            text.clear();
        m_estimate.accepted = false;
        m_estimate.Text(Added::Status).assign(count < m_width ? TooFewFields : TooManyFields);
    } else {
        ok = m_estimator.Estimate(m_mapping.EntryOf(source), m_estimate);
    }
    if (!ok)
        ++m_refused;
    m_sink.Write(source, m_estimate);
}

} // namespace batch
