// SPDX-License-Identifier: GPL-3.0-or-later
#include "batch/SurveyTable.h"

#include "calc/NumberText.h"

#include <csv.h>

#include <charconv>

namespace batch {

namespace {

enum Added : std::size_t {
    CoreAge,
    RingWidth,
    CoreArea,
    AnnualIncrement,
    GirthShown,
    Diameter,
    Radius,
    TotalArea,
    BasalMinusCore,
    OuterAge,
    Age,
    Planted,
    Status
};

// The output is read the same everywhere: "." whatever the locale.
constexpr char Point = '.';

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

// A name as matched: surrounding blanks dropped, ASCII letters in lower case.
void FoldInto(std::string& out, std::string_view name) {
    while (!name.empty() && IsBlank(name.front()))
        name.remove_prefix(1);
    while (!name.empty() && IsBlank(name.back()))
        name.remove_suffix(1);
    out.assign(name);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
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

} // namespace

RowEstimator::RowEstimator(const data::SpeciesData& species, int currentYear)
    : m_species(species), m_currentYear(currentYear) {
    for (const std::string& name : species.TreeTypeNames)
        m_treeKeys.push_back(Folded(name));
    for (const std::string& name : species.CategoryNames)
        m_categoryKeys.push_back(Folded(name));
    for (const calc::UnitRow& unit : calc::Units)
        m_unitKeys.push_back(Folded(unit.name));
    m_cores.resize(m_treeKeys.size() * m_categoryKeys.size());
}

std::optional<std::int16_t> RowEstimator::TreeTypeOf(std::string_view name) {
    FoldInto(m_key, name);
    return PlaceOf(m_treeKeys, m_key);
}

std::optional<std::int16_t> RowEstimator::CategoryOf(std::string_view name) {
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

// The core of a tree type and category is the same for every row: read once.
const RowEstimator::Core& RowEstimator::CoreOf(std::int16_t tree, std::int16_t category) {
    std::optional<Core>& core = m_cores[static_cast<std::size_t>(tree - 1) * m_categoryKeys.size() +
                                        static_cast<std::size_t>(category - 1)];
    if (!core) {
        Core c;
        c.entry = calc::ReadCoreCell(data::CoreCellOf(m_species, tree, category), data::NoDataCell);
        if (c.entry.figures)
            c.captions = calc::CaptionsOf(*c.entry.figures, Point);
        core = std::move(c);
    }
    return *core;
}

bool RowEstimator::Estimate(std::string_view tree, std::string_view category, std::string_view unit,
                            std::string_view girthText, std::string_view declineText,
                            AddedTexts& out) {
    for (std::string& text : out)
        text.clear();
    auto refuse = [&out](std::string_view why) {
        out[Status].assign(why);
        return false;
    };

    const std::optional<std::int16_t> treeType = TreeTypeOf(tree);
    if (!treeType)
        return refuse(UnknownTreeType);
    const std::optional<std::int16_t> categoryNumber = CategoryOf(category);
    if (!categoryNumber)
        return refuse(UnknownCategory);
    const Core& core = CoreOf(*treeType, *categoryNumber);
    if (!core.entry.figures)
        return refuse(core.entry.refusal);
    out[CoreAge] = core.captions.CoreAge;
    out[RingWidth] = core.captions.CoreRingWidth;
    out[CoreArea] = core.captions.CoreArea;
    out[AnnualIncrement] = core.captions.AnnualGrowth;

    FoldInto(m_key, unit);
    const std::optional<std::int16_t> unitPlace = PlaceOf(m_unitKeys, m_key);
    if (!unitPlace)
        return refuse(UnknownUnit);
    const calc::Unit unitOfRow = calc::Units[static_cast<std::size_t>(*unitPlace - 1)].unit;

    // A comma is read as the point: the program writes "." everywhere, and a spreadsheet of a
    // comma locale writes '300,5', which would otherwise silently read as 300.
    const calc::GirthEntry girth =
        calc::ReadGirthEntry(girthText, unitOfRow, *core.entry.figures, ',');
    if (girth.refusal != calc::EntryRefusal::None)
        return refuse(calc::FieldText(girth.refusal));
    out[GirthShown] = girth.shown;
    calc::OuterCaptions outer = calc::CaptionsOf(girth.outer, Point);
    out[Diameter] = std::move(outer.StemDiameter);
    out[Radius] = std::move(outer.StemRadius);
    out[TotalArea] = std::move(outer.TotalBasal);
    out[BasalMinusCore] = std::move(outer.BasalMinusCore);
    out[OuterAge] = std::move(outer.OuterAge);

    const calc::DeclineEntry decline =
        calc::ReadDeclineEntry(declineText, *core.entry.figures, girth.outer, m_currentYear, ',');
    if (decline.refusal != calc::EntryRefusal::None)
        return refuse(std::string(calc::FieldText(decline.refusal)) + " " +
                      calc::DeclineLimitText(decline.refusal));
    out[Age] = calc::WholeNumberForm(decline.age);
    out[Planted] = calc::WholeNumberForm(decline.planted);
    out[Status].assign(Accepted);
    return true;
}

SurveyTable::SurveyTable(const data::SpeciesData& species, int currentYear, RecordWriter write)
    : m_estimator(species, currentYear), m_write(std::move(write)) {}

void SurveyTable::Take(const CsvRecord& record) {
    if (!m_sawHeader)
        TakeHeader(record);
    else
        TakeRow(record);
}

void SurveyTable::TakeHeader(const CsvRecord& record) {
    m_sawHeader = true;
    m_width = record.count;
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
        for (std::size_t i = 0; i < record.count && !*w.column; ++i)
            if (Folded(record.Field(i)) == w.name)
                *w.column = i;
        if (w.required && !*w.column)
            m_missing.emplace_back(w.name);
    }
    for (const std::string& name : m_missing)
        m_missingStatus += (m_missingStatus.empty() ? std::string(MissingColumn) : ", ") + name;

    m_out.clear();
    for (std::size_t i = 0; i < record.count; ++i)
        m_out.push_back(record.Field(i));
    for (const std::string_view name : AddedColumns)
        m_out.push_back(name);
    m_write(m_out);
}

void SurveyTable::TakeRow(const CsvRecord& record) {
    ++m_rows;
    bool ok = false;
    for (std::string& text : m_added)
        text.clear();
    if (!m_missing.empty()) {
        m_added[Status] = m_missingStatus;
    } else if (record.count < m_width) {
        m_added[Status].assign(TooFewFields);
    } else if (record.count > m_width) {
        m_added[Status].assign(TooManyFields);
    } else {
        const std::string_view decline = m_decline ? record.Field(*m_decline) : std::string_view{};
        ok = m_estimator.Estimate(record.Field(*m_tree), record.Field(*m_category),
                                  record.Field(*m_unit), record.Field(*m_girth), decline, m_added);
    }
    if (!ok)
        ++m_refused;

    // A short row is padded so that the added columns stay under their names; the fields of a
    // long one beyond the header's follow the status, so that none is lost.
    m_out.clear();
    for (std::size_t i = 0; i < m_width; ++i)
        m_out.push_back(i < record.count ? record.Field(i) : std::string_view{});
    for (const std::string& text : m_added)
        m_out.push_back(text);
    for (std::size_t i = m_width; i < record.count; ++i)
        m_out.push_back(record.Field(i));
    m_write(m_out);
}

void AppendCsvField(std::string& out, std::string_view field, char delimiter) {
    bool quote = false;
    for (const char c : field)
        if (c == delimiter || c == '"' || c == '\r' || c == '\n') {
            quote = true;
            break;
        }
    if (!quote) {
        out.append(field);
        return;
    }
    // csv_write gives the quoted form: surrounding quotes and each quote doubled.
    const std::size_t at = out.size();
    out.resize(at + field.size() * 2 + 2);
    const std::size_t written =
        csv_write(out.data() + at, out.size() - at, field.data(), field.size());
    out.resize(at + written);
}

} // namespace batch
