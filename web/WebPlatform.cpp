// SPDX-License-Identifier: GPL-3.0-or-later
#include "web/WebPlatform.h"

#include "calc/JsonText.h"
#include "web/PageBinding.h"

#include <cstdio>

namespace web {

PageLocale::PageLocale(ui::DateOrder order, std::string separator, char decimalSeparator)
    : m_order(order), m_separator(std::move(separator)), m_decimal(decimalSeparator) {}

std::string PageLocale::ShortDate(const ui::CivilDate& date) const {
    char day[8];
    char month[8];
    char year[16];
    std::snprintf(day, sizeof day, "%02d", date.day);
    std::snprintf(month, sizeof month, "%02d", date.month);
    std::snprintf(year, sizeof year, "%04d", date.year);
    const std::string& s = m_separator;
    switch (m_order) {
    case ui::DateOrder::MonthDayYear:
        return month + s + day + s + year;
    case ui::DateOrder::YearMonthDay:
        return year + s + month + s + day;
    case ui::DateOrder::DayMonthYear:
        break;
    }
    return day + s + month + s + year;
}

std::optional<ui::CivilDate> PageLocale::ToDate(std::string_view text,
                                                std::string_view delimiters) const {
    return ui::ParseDateText(text, m_order, delimiters);
}

const std::string* PageFiles::Find(const std::string& name) const {
    const auto found = m_files.find(name);
    return found == m_files.end() ? nullptr : &found->second;
}

std::unique_ptr<data::InputFile> PageFiles::Open(const std::string& name) {
    const std::string* bytes = Find(name);
    if (!bytes)
        return nullptr;
    return std::make_unique<data::MemoryFile>(*bytes);
}

namespace {

unsigned BigEndian32(const std::string& bytes, std::size_t at) {
    unsigned value = 0;
    for (std::size_t i = 0; i < 4; ++i)
        value = value << 8 | static_cast<unsigned char>(bytes[at + i]);
    return value;
}

} // namespace

std::shared_ptr<const ui::Image> PageImages::Load(const std::string& path) {
    const std::string* bytes = m_files.Find(path);
    // The signature, then the IHDR chunk: its length, its name, the width and the height.
    static constexpr char Signature[] = "\x89PNG\r\n\x1a\n";
    if (!bytes || bytes->size() < 24 || bytes->compare(0, 8, Signature, 8) != 0 ||
        bytes->compare(12, 4, "IHDR") != 0)
        return nullptr;
    const unsigned width = BigEndian32(*bytes, 16);
    const unsigned height = BigEndian32(*bytes, 20);
    if (width == 0 || height == 0 || width > 1u << 16 || height > 1u << 16)
        return nullptr;
    return std::make_shared<PageImage>(path, static_cast<int>(width), static_cast<int>(height));
}

ui::PrintResult PageSignals::Print(const ui::Record& r) {
    std::string out =
        "{\"treeType\":" + calc::JsonString(r.treeType) +
        ",\"species\":" + calc::JsonString(r.species) +
        ",\"location\":" + calc::JsonString(r.location) +
        ",\"gridReference\":" + calc::JsonString(r.gridReference) +
        ",\"measureDate\":" + calc::JsonString(r.measureDate) +
        ",\"category\":" + calc::JsonString(r.category) + ",\"unit\":" + calc::JsonString(r.unit) +
        ",\"girth\":" + calc::JsonString(r.girth) +
        ",\"declineYears\":" + std::to_string(r.declineYears) +
        ",\"notes\":" + calc::JsonString(r.notes) + ",\"version\":" + calc::JsonString(r.version);
    const auto* image = dynamic_cast<const PageImage*>(r.picture.get());
    out += ",\"picture\":" + (image ? calc::JsonString(image->Name()) : std::string("null"));
    out += ",\"figures\":[";
    for (std::size_t i = 0; i < r.figures.size(); ++i)
        out += (i ? ",{" : "{") + std::string("\"name\":") + calc::JsonString(r.figures[i].name) +
               ",\"text\":" + calc::JsonString(r.figures[i].text) +
               ",\"unit\":" + calc::JsonString(r.figures[i].unit) + "}";
    events.prints.push_back(out + "]}");
    return {ui::PrintOutcome::Printed, ""};
}

} // namespace web
