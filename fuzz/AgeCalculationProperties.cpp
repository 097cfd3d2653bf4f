// SPDX-License-Identifier: GPL-3.0-or-later
#include "fuzz/Properties.h"

#include "calc/NumberText.h"
#include "fuzz/PropertyText.h"

#include <array>
#include <cmath>
#include <optional>
#include <vector>

namespace fuzz {

namespace {

// Runs one input through the calculation step by step: core figures from the cell, girth from text
// and unit, outer figures from both, then total age and planting year. Each check compares a
// result with a rule worked out here and adds any breach to the shared Findings, whose text is the
// answer. A refusal is a valid result as long as its reason fits the input; the steps that need
// the refused value are then skipped.
constexpr std::array<std::string_view, 5> Units = {"Feet", "In", "Cm", "MM", "Meters"};

// Makes at most fields - 1 cuts, so the last field keeps any further line breaks, and pads missing
// fields with empty views. With five fields, "Cm\n1/2" gives "Cm", "1/2" and three empty ones. The
// views point into the caller's bytes, which must outlive them.
std::vector<std::string_view> SplitLines(std::string_view bytes, std::size_t fields) {
    std::vector<std::string_view> out;
    while (out.size() + 1 < fields) {
        const std::size_t end = bytes.find('\n');
        if (end == std::string_view::npos) {
            break;
        }
        out.push_back(bytes.substr(0, end));
        bytes.remove_prefix(end + 1);
    }
    out.push_back(bytes);
    out.resize(fields);
    return out;
}

const char* Name(calc::Refusal why) {
    switch (why) {
    case calc::Refusal::NoCoreSlash:
        return "NoCoreSlash";
    case calc::Refusal::ZeroIncrement:
        return "ZeroIncrement";
    case calc::Refusal::OutOfRange:
        return "OutOfRange";
    }
    return "an unnamed refusal";
}

void CheckFinite(Findings& out, const std::string& where, const char* field, float value) {
    if (!std::isfinite(value)) {
        out.Add(where + field + " is " + Exact(value));
    }
}

void CheckCore(Findings& out, std::string_view cell, const calc::Result<calc::CoreFigures>& core) {
    const std::string where = "core cell '" + Shown(cell) + "': ";
    const bool slash = cell.find('/') != std::string_view::npos;
    if (!core) {
        // The two sides are equal in both wrong cases: NoCoreSlash although the cell has a '/',
        // and another reason although it has none. ZeroIncrement is accepted only for the outer
        // figures.
        if ((core.Why() == calc::Refusal::NoCoreSlash) == slash ||
            core.Why() == calc::Refusal::ZeroIncrement) {
            out.Add(where + "refused as " + Name(core.Why()));
        }
        return;
    }
    if (!slash) {
        out.Add(where + "figures for a cell without '/'");
    }
    CheckFinite(out, where, "RingWidthCm", core->RingWidthCm);
    CheckFinite(out, where, "AnnualIncrement", core->AnnualIncrement);
    // Two decimals, as far as single precision holds them.
    const double hundredths = static_cast<double>(core->AnnualIncrement) * 100;
    // 0.35 held as a float gives about 34.9999994, well inside the tolerance; 0.355 gives about
    // 35.5, half a unit from a whole number, and is reported.
    if (std::fabs(hundredths - std::nearbyint(hundredths)) > 1e-6 * std::fabs(hundredths) + 1e-3) {
        out.Add(where + "AnnualIncrement " + Exact(core->AnnualIncrement) + " has more than two " +
                "decimals");
    }
}

// The unit of a name: the table's five names and no other text.
std::optional<calc::Unit> CheckUnit(Findings& out, std::string_view unit) {
    bool known = false;
    for (std::string_view name : Units) {
        known = known || unit == name;
    }
    const std::optional<calc::Unit> found = calc::UnitNamed(unit);
    // The lookup has to agree with the list both ways: a listed name is found and leads back to
    // the same text, and anything else, "cm" in small letters included, finds nothing.
    if (found.has_value() != known || (found && calc::NameOf(*found) != unit)) {
        out.Add("unit '" + Shown(unit) + "': looked up as " +
                (found ? "'" + std::string(calc::NameOf(*found)) + "'" : std::string("none")));
    }
    return found;
}

void CheckGirth(Findings& out, std::string_view text, std::string_view unit,
                const calc::Result<calc::Girth>& girth) {
    const std::string where = "girth '" + Shown(text) + "' in '" + Shown(unit) + "': ";
    if (!girth) {
        if (girth.Why() != calc::Refusal::OutOfRange) {
            out.Add(where + "refused as " + Name(girth.Why()));
        }
        return;
    }
    CheckFinite(out, where, "GirthCm", girth->GirthCm);
    const std::string& shown = girth->DisplayText;
    CheckTextField(out, where + "the display text", shown);
    // Searching for the letter n catches "nan" and "inf" in either case.
    if (shown.empty() || shown.front() == ' ' || shown.find_first_of("nN") != std::string::npos) {
        out.Add(where + "shown as '" + Shown(shown) + "'");
    }
    // Feet come out as feet and inches, which cannot be compared with the entry as one number, so
    // the round trip below is left out.
    if (unit == "Feet") {
        if (shown.find('.') == std::string::npos) {
            out.Add(where + "feet and inches shown without '.': '" + Shown(shown) + "'");
        }
        return;
    }
    // The entry written again with up to 15 digits reads back as what was read.
    const std::optional<double> read = calc::ReadNumber(text);
    const std::optional<double> back = calc::ReadNumber(shown);
    // Rounding to 15 significant digits shifts a number by at most 5 parts in 10^15; the little
    // above that leaves room for rounding in double. An entry of 0 has no tolerance and must read
    // back as 0.
    if (!read || !back || std::fabs(*back - *read) > 5.3e-15 * std::fabs(*read)) {
        out.Add(where + "shown as '" + Shown(shown) + "', which reads differently");
    }
}

void CheckOuter(Findings& out, float girthCm, const calc::CoreFigures& core,
                const calc::Result<calc::OuterFigures>& outer) {
    const std::string where = "outer figures of " + Exact(girthCm) + " cm: ";
    if (!outer) {
        if (outer.Why() == calc::Refusal::ZeroIncrement
                ? core.AnnualIncrement != 0
                : outer.Why() != calc::Refusal::OutOfRange) {
            out.Add(where + "refused as " + Name(outer.Why()));
        }
        return;
    }
    if (core.AnnualIncrement == 0) {
        out.Add(where + "an outer age from an annual increment of 0");
    }
    CheckFinite(out, where, "RadiusCm", outer->RadiusCm);
    CheckFinite(out, where, "TotalAreaSqCm", outer->TotalAreaSqCm);
    CheckFinite(out, where, "BasalMinusCoreSqCm", outer->BasalMinusCoreSqCm);
    // The exact comparison works because halving a float loses nothing in the normal range; the
    // diameter is rounded to float first and then halved.
    if (outer->RadiusCm != static_cast<float>(outer->DiameterCm) / 2) {
        out.Add(where + "RadiusCm " + Exact(outer->RadiusCm) + " is not half of DiameterCm " +
                std::to_string(outer->DiameterCm));
    }
    // Written as a negation so that NaN is reported too.
    if (!(outer->TotalAreaSqCm >= 0)) {
        out.Add(where + "TotalAreaSqCm " + Exact(outer->TotalAreaSqCm) + " below 0");
    }
}

void CheckSums(Findings& out, const calc::CoreFigures& core, const calc::OuterFigures& outer,
               std::int16_t decline, int year) {
    // Added in int so that the sum can pass the 16-bit range: 32000 + 700 + 100 is 32800, above
    // 32767, and has to be refused.
    const int sum = outer.OuterAgeYears + core.CoreAgeYears + decline;
    const std::string where = "age " + std::to_string(outer.OuterAgeYears) + " + " +
                              std::to_string(core.CoreAgeYears) + " + " + std::to_string(decline) +
                              ": ";
    const calc::Result<std::int16_t> age =
        calc::CalculateTotalAge(outer.OuterAgeYears, core.CoreAgeYears, decline);
    const bool fits = sum >= -32768 && sum <= 32767;
    if (age.Ok() != fits || (age && *age != sum)) {
        out.Add(where + (age ? std::to_string(*age) : std::string("refused")));
    }
    if (!age) {
        return;
    }
    // An age of 240 in 2026 gives 1786, which has to be returned; in the year 40000 it gives
    // 39760, too large for 16 bits, which has to be refused.
    const long long planted = static_cast<long long>(year) - *age;
    const calc::Result<std::int16_t> plantingYear = calc::CalculatePlantingYear(year, *age);
    if (plantingYear.Ok() != (planted >= -32768 && planted <= 32767) ||
        (plantingYear && *plantingYear != planted)) {
        out.Add(where + "planted in " +
                (plantingYear ? std::to_string(*plantingYear) : std::string("refused")) +
                " in the year " + std::to_string(year));
    }
}

} // namespace

std::string CheckAgeCalculation(std::string_view bytes) {
    Findings out;
    const std::vector<std::string_view> field = SplitLines(bytes, 5);
    const std::string_view unit = field[0];
    const std::string_view cell = field[1];
    const std::string_view girthText = field[2];
    const std::string_view declineText = field[3];
    int year = 2026;
    // The year stays 2026 when its field is empty, unreadable or too large. The limit keeps the
    // cast to int defined; a fraction is dropped.
    if (const std::optional<double> y = calc::ReadNumber(field[4]);
        !field[4].empty() && y && std::fabs(*y) < 1e9) {
        year = static_cast<int>(*y);
    }

    const calc::Result<calc::CoreFigures> core = calc::CalculateCoreFigures(cell);
    CheckCore(out, cell, core);
    std::optional<float> enteredCm;
    if (const std::optional<calc::Unit> unitOf = CheckUnit(out, unit)) {
        const calc::Result<calc::Girth> girth = calc::ConvertGirth(girthText, *unitOf);
        CheckGirth(out, girthText, unit, girth);
        if (girth) {
            enteredCm = girth->GirthCm;
        }
    }
    if (!core) {
        return out.Text();
    }

    std::optional<std::int16_t> decline;
    if (const std::optional<double> d = calc::ReadNumber(declineText)) {
        decline = calc::RoundTo16(*d);
    }
    // The entered girth, and the two bounds the girth field lets through.
    std::vector<float> girths = {20.0F, 3000.0F};
    if (enteredCm) {
        girths.insert(girths.begin(), *enteredCm);
    }
    // The two bounds run even when the entry gave no girth, so an accepted core is tried with
    // outer figures either way. Without a readable decline the sums are skipped.
    for (const float girthCm : girths) {
        const calc::Result<calc::OuterFigures> outer = calc::CalculateOuterFigures(girthCm, *core);
        CheckOuter(out, girthCm, *core, outer);
        if (outer && decline) {
            CheckSums(out, *core, *outer, *decline, year);
        }
    }
    return out.Text();
}

} // namespace fuzz
