// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The survey database: a GeoPackage whose layer "trees" holds one feature per recorded tree, a
// point in the British National Grid (EPSG:27700) where the tree has one. Each tree is added in
// one transaction; a tree that cannot be added leaves the file as it was.

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace gis {

inline constexpr const char* SurveyLayerName = "trees";
inline constexpr int SurveyEpsg = 27700;

enum class SurveyFieldType { Integer, Real, String, Date, DateTime };

struct SurveyField {
    std::string name;
    SurveyFieldType type = SurveyFieldType::String;
    // A field that the survey databases of earlier versions do not have: a layer without it
    // gets it, empty for the trees already there, rather than being refused.
    bool addedLater = false;
};

// A date or date and time as text: "yyyy-mm-dd" or "yyyy-mm-ddThh:mm:ssZ".
using SurveyValue = std::variant<std::monostate, std::int64_t, double, std::string>;

struct SurveyPoint {
    double easting = 0;
    double northing = 0;
};

// The fields of the layer in their order, and one tree's values in the same order (a null
// value is an empty field).
struct SurveyTree {
    std::vector<SurveyField> fields;
    std::vector<SurveyValue> values;
    std::optional<SurveyPoint> point;
};

struct SurveyAppend {
    bool added = false;
    std::string reason;     // why not, in words for the user
    std::int64_t trees = 0; // the features of "trees" once added
};

// Adds the tree to the GeoPackage at path: a new file is created whole (it appears only once
// written); an existing GeoPackage without the layer gets it; a layer "trees" of another shape
// (other geometry, coordinate system, or a field missing or of another type) is refused, but for
// a missing field addedLater, which is added to the layer in the same transaction.
SurveyAppend AppendToSurvey(const std::string& path, const SurveyTree& tree);

} // namespace gis
