// SPDX-License-Identifier: GPL-3.0-or-later
#include "SurveyRecord.h"

#include "calc/Estimate.h"

#include <charconv>
#include <ctime>

namespace recording {

namespace {

using gis::SurveyFieldType;

// The figures as veltrum-batch writes them: the window's text with "." for the point, read
// back as a number, so that a field holds the figure shown and not its float's binary tail.
double Figure(const std::string& text) {
    double value = 0;
    std::from_chars(text.data(), text.data() + text.size(), value);
    return value;
}

} // namespace

gis::SurveyTree SurveyTreeOf(const ui::Record& r, const std::string& recordedAt) {
    const calc::CoreCaptions core = calc::CaptionsOf(r.core, '.');
    const calc::OuterCaptions outer = calc::CaptionsOf(r.outer, '.');
    auto text = [](const std::string& s) -> gis::SurveyValue { return s; };
    auto whole = [](long long v) -> gis::SurveyValue { return std::int64_t{v}; };
    auto real = [](const std::string& s) -> gis::SurveyValue { return Figure(s); };

    gis::SurveyTree tree;
    auto add = [&tree](const char* name, SurveyFieldType type, gis::SurveyValue value) {
        tree.fields.push_back({name, type});
        tree.values.push_back(std::move(value));
    };
    add("tree", SurveyFieldType::String, text(r.treeType));
    add("species", SurveyFieldType::String, text(r.species));
    add("location", SurveyFieldType::String, text(r.location));
    add("grid_ref", SurveyFieldType::String, text(r.gridReference));
    add("grid_precision", SurveyFieldType::Integer,
        r.point ? whole(r.point->precision) : gis::SurveyValue{});
    add("date", SurveyFieldType::Date, r.isoDate.empty() ? gis::SurveyValue{} : text(r.isoDate));
    add("category", SurveyFieldType::String, text(r.category));
    add("unit", SurveyFieldType::String, text(r.unit));
    add("girth", SurveyFieldType::String, text(r.girth));
    add("decline", SurveyFieldType::Integer, whole(r.declineYears));
    add("notes", SurveyFieldType::String, text(r.notes));

    add("core_age", SurveyFieldType::Integer, whole(r.core.CoreAgeYears));
    add("ring_width", SurveyFieldType::Real, real(core.CoreRingWidth));
    add("core_area", SurveyFieldType::Real, real(core.CoreArea));
    add("annual_increment", SurveyFieldType::Real, real(core.AnnualGrowth));
    add("diameter", SurveyFieldType::Real, real(outer.StemDiameter));
    add("radius", SurveyFieldType::Real, real(outer.StemRadius));
    add("total_area", SurveyFieldType::Real, real(outer.TotalBasal));
    add("basal_minus_core", SurveyFieldType::Real, real(outer.BasalMinusCore));
    add("outer_age", SurveyFieldType::Integer, whole(r.outer.OuterAgeYears));
    add("age", SurveyFieldType::Integer, whole(r.age));
    add("planted", SurveyFieldType::Integer, whole(r.planted));
    add("status", SurveyFieldType::String, text("ok"));

    add("recorded_at", SurveyFieldType::DateTime, text(recordedAt));
    add("veltrum_version", SurveyFieldType::String, text(r.version));

    if (r.point)
        tree.point = gis::SurveyPoint{r.point->easting, r.point->northing};
    return tree;
}

std::string TimeOfRecording() {
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    gmtime_r(&now, &utc);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
    return text;
}

} // namespace recording
