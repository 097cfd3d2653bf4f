// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A position of the device (WGS84 latitude and longitude, as the browser's geolocation gives
// it) as a reference of the British National Grid. The datum is changed with the seven-parameter
// Helmert transformation from ETRS89 (which WGS84 equals to within a metre in Britain) to
// OSGB36 that the Ordnance Survey publishes in "A guide to coordinate systems in Great
// Britain": good to about 5 metres across Britain. The grid is then the National Grid's
// transverse Mercator projection of the Airy 1830 ellipsoid.

#include <optional>
#include <string>

namespace web {

// The transformation's own accuracy, in metres, as the page states it next to the result.
inline constexpr int HelmertAccuracyMetres = 5;

struct GridPosition {
    double easting = 0; // metres
    double northing = 0;
    // Two letters and ten digits, a square of 1 metre: "TQ 30088 80003".
    std::string reference;
};

// Empty outside the National Grid's squares (0 to 700 km east, 0 to 1300 km north).
std::optional<GridPosition> GridPositionOf(double latitudeDegrees, double longitudeDegrees);

struct Wgs84Position {
    double latitude = 0; // degrees
    double longitude = 0;
};

// The way back: a point of the National Grid (metres) as WGS84 latitude and longitude, through
// the same transformation reversed; as good, to about 5 metres.
Wgs84Position Wgs84Of(double easting, double northing);

} // namespace web
