// SPDX-License-Identifier: GPL-3.0-or-later
#include "web/OsGrid.h"

#include <cmath>
#include <cstdio>
#include <numbers>

namespace web {

namespace {

struct Ellipsoid {
    double a;
    double b;
    double E2() const { return (a * a - b * b) / (a * a); }
};
constexpr Ellipsoid Grs80{6378137.000, 6356752.314140};
constexpr Ellipsoid Airy1830{6377563.396, 6356256.909};

constexpr double Radians(double degrees) {
    return degrees * std::numbers::pi / 180.0;
}
constexpr double ArcSeconds(double seconds) {
    return Radians(seconds / 3600.0);
}

struct Cartesian {
    double x, y, z;
};

Cartesian ToCartesian(double phi, double lambda, const Ellipsoid& e) {
    const double nu = e.a / std::sqrt(1 - e.E2() * std::sin(phi) * std::sin(phi));
    return {nu * std::cos(phi) * std::cos(lambda), nu * std::cos(phi) * std::sin(lambda),
            (1 - e.E2()) * nu * std::sin(phi)};
}

// ETRS89 to OSGB36, the Ordnance Survey's parameters; sign -1 applies them the other way, as
// the guide does for the reverse (good to the same few metres).
Cartesian Helmert(const Cartesian& p, double sign = 1) {
    const double tx = sign * -446.448, ty = sign * 125.157, tz = sign * -542.060;
    const double scale = 1 + sign * 20.4894e-6;
    const double rx = sign * ArcSeconds(-0.1502), ry = sign * ArcSeconds(-0.2470),
                 rz = sign * ArcSeconds(-0.8421);
    return {tx + scale * p.x - rz * p.y + ry * p.z, ty + rz * p.x + scale * p.y - rx * p.z,
            tz - ry * p.x + rx * p.y + scale * p.z};
}

void ToGeodetic(const Cartesian& c, const Ellipsoid& e, double& phi, double& lambda) {
    lambda = std::atan2(c.y, c.x);
    const double p = std::hypot(c.x, c.y);
    phi = std::atan2(c.z, p * (1 - e.E2()));
    for (int i = 0; i < 10; ++i) {
        const double nu = e.a / std::sqrt(1 - e.E2() * std::sin(phi) * std::sin(phi));
        phi = std::atan2(c.z + e.E2() * nu * std::sin(phi), p);
    }
}

// The National Grid's transverse Mercator projection (the Ordnance Survey's series).
void ToGrid(double phi, double lambda, double& easting, double& northing) {
    constexpr double F0 = 0.9996012717, E0 = 400000, N0 = -100000;
    const double phi0 = Radians(49), lambda0 = Radians(-2);
    const double a = Airy1830.a, b = Airy1830.b, e2 = Airy1830.E2();
    const double n = (a - b) / (a + b), n2 = n * n, n3 = n2 * n;
    const double s = std::sin(phi), c = std::cos(phi), t = std::tan(phi);
    const double nu = a * F0 / std::sqrt(1 - e2 * s * s);
    const double rho = a * F0 * (1 - e2) / std::pow(1 - e2 * s * s, 1.5);
    const double eta2 = nu / rho - 1;
    const double dp = phi - phi0, sp = phi + phi0;
    const double M = b * F0 *
                     ((1 + n + 1.25 * n2 + 1.25 * n3) * dp -
                      (3 * n + 3 * n2 + 21.0 / 8 * n3) * std::sin(dp) * std::cos(sp) +
                      (15.0 / 8 * n2 + 15.0 / 8 * n3) * std::sin(2 * dp) * std::cos(2 * sp) -
                      35.0 / 24 * n3 * std::sin(3 * dp) * std::cos(3 * sp));
    const double I = M + N0;
    const double II = nu / 2 * s * c;
    const double III = nu / 24 * s * c * c * c * (5 - t * t + 9 * eta2);
    const double IIIA = nu / 720 * s * std::pow(c, 5) * (61 - 58 * t * t + std::pow(t, 4));
    const double IV = nu * c;
    const double V = nu / 6 * c * c * c * (nu / rho - t * t);
    const double VI = nu / 120 * std::pow(c, 5) *
                      (5 - 18 * t * t + std::pow(t, 4) + 14 * eta2 - 58 * t * t * eta2);
    const double dl = lambda - lambda0;
    northing = I + II * dl * dl + III * std::pow(dl, 4) + IIIA * std::pow(dl, 6);
    easting = E0 + IV * dl + V * dl * dl * dl + VI * std::pow(dl, 5);
}

// The projection reversed: latitude found by iteration on the meridian arc, then the series.
void FromGrid(double easting, double northing, double& phi, double& lambda) {
    constexpr double F0 = 0.9996012717, E0 = 400000, N0 = -100000;
    const double phi0 = Radians(49), lambda0 = Radians(-2);
    const double a = Airy1830.a, b = Airy1830.b, e2 = Airy1830.E2();
    const double n = (a - b) / (a + b), n2 = n * n, n3 = n2 * n;
    const auto arc = [&](double p) {
        const double dp = p - phi0, sp = p + phi0;
        return b * F0 *
               ((1 + n + 1.25 * n2 + 1.25 * n3) * dp -
                (3 * n + 3 * n2 + 21.0 / 8 * n3) * std::sin(dp) * std::cos(sp) +
                (15.0 / 8 * n2 + 15.0 / 8 * n3) * std::sin(2 * dp) * std::cos(2 * sp) -
                35.0 / 24 * n3 * std::sin(3 * dp) * std::cos(3 * sp));
    };
    double p = phi0;
    double M = 0;
    do {
        p += (northing - N0 - M) / (a * F0);
        M = arc(p);
    } while (std::fabs(northing - N0 - M) >= 0.00001);
    const double s = std::sin(p), c = std::cos(p), t = std::tan(p);
    const double nu = a * F0 / std::sqrt(1 - e2 * s * s);
    const double rho = a * F0 * (1 - e2) / std::pow(1 - e2 * s * s, 1.5);
    const double eta2 = nu / rho - 1;
    const double VII = t / (2 * rho * nu);
    const double VIII = t / (24 * rho * nu * nu * nu) * (5 + 3 * t * t + eta2 - 9 * t * t * eta2);
    const double IX = t / (720 * rho * std::pow(nu, 5)) * (61 + 90 * t * t + 45 * std::pow(t, 4));
    const double X = 1 / (c * nu);
    const double XI = 1 / (c * 6 * nu * nu * nu) * (nu / rho + 2 * t * t);
    const double XII = 1 / (c * 120 * std::pow(nu, 5)) * (5 + 28 * t * t + 24 * std::pow(t, 4));
    const double XIIA = 1 / (c * 5040 * std::pow(nu, 7)) *
                        (61 + 662 * t * t + 1320 * std::pow(t, 4) + 720 * std::pow(t, 6));
    const double dE = easting - E0;
    phi = p - VII * dE * dE + VIII * std::pow(dE, 4) - IX * std::pow(dE, 6);
    lambda =
        lambda0 + X * dE - XI * std::pow(dE, 3) + XII * std::pow(dE, 5) - XIIA * std::pow(dE, 7);
}

constexpr double Degrees(double radians) {
    return radians * 180.0 / std::numbers::pi;
}

} // namespace

Wgs84Position Wgs84Of(double easting, double northing) {
    double phi = 0, lambda = 0;
    FromGrid(easting, northing, phi, lambda);
    ToGeodetic(Helmert(ToCartesian(phi, lambda, Airy1830), -1), Grs80, phi, lambda);
    return {Degrees(phi), Degrees(lambda)};
}

std::optional<GridPosition> GridPositionOf(double latitudeDegrees, double longitudeDegrees) {
    if (!std::isfinite(latitudeDegrees) || !std::isfinite(longitudeDegrees) ||
        std::fabs(latitudeDegrees) > 90 || std::fabs(longitudeDegrees) > 180)
        return std::nullopt;
    double phi = 0, lambda = 0;
    ToGeodetic(Helmert(ToCartesian(Radians(latitudeDegrees), Radians(longitudeDegrees), Grs80)),
               Airy1830, phi, lambda);
    GridPosition out;
    ToGrid(phi, lambda, out.easting, out.northing);
    const long e = std::lround(std::floor(out.easting));
    const long n = std::lround(std::floor(out.northing));
    if (!(out.easting >= 0 && out.easting < 700000 && out.northing >= 0 && out.northing < 1300000))
        return std::nullopt;
    // The 500 km square, then the 100 km square within it, each a letter of A to Z without I.
    const long e100 = e / 100000, n100 = n / 100000;
    long first = (19 - n100) - (19 - n100) % 5 + (e100 + 10) / 5;
    long second = (19 - n100) * 5 % 25 + e100 % 5;
    if (first > 7)
        ++first;
    if (second > 7)
        ++second;
    char text[32];
    std::snprintf(text, sizeof text, "%c%c %05ld %05ld", static_cast<char>('A' + first),
                  static_cast<char>('A' + second), e % 100000, n % 100000);
    out.reference = text;
    return out;
}

} // namespace web
