// SPDX-License-Identifier: GPL-3.0-or-later
// The number forms against the reference that writes every value through its exact decimal
// expansion: the same text for millions of values, those the survey figures take in every
// unit and whole ranges of single and double precision, exact halves included.

#include "NumberTextReference.h"
#include "calc/Estimate.h"
#include "calc/NumberText.h"
#include "calc/Unit.h"

#include <gtest/gtest.h>

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <random>
#include <string>

namespace {

// Compares the forms of one value and remembers the first few disagreements.
class Agreement {
public:
    void Single(float v) {
        Same(calc::ShortRealForm(v), reference::ShortRealForm(v), v);
        Same(calc::ShortRealForm(v, ','), reference::ShortRealForm(v, ','), v);
        Same(calc::SignedNumberForm(v), reference::SignedNumberForm(v), v);
    }
    void Double(double v) { Same(calc::SignedNumberForm(v), reference::SignedNumberForm(v), v); }
    long long Compared() const { return m_compared; }

private:
    void Same(const std::string& fast, const std::string& exact, double v) {
        ++m_compared;
        if (fast != exact && m_faults++ < 10)
            ADD_FAILURE() << std::hexfloat << v << ": \"" << fast << "\", reference \"" << exact
                          << "\"";
    }
    long long m_compared = 0;
    int m_faults = 0;
};

// A random decimal text from low up to high whole units with 0 to 3 decimals, "," or "." as the
// point.
std::string RandomNumberText(std::mt19937_64& random, unsigned low, unsigned high) {
    std::string text = std::to_string(low + random() % (high - low));
    const int decimals = static_cast<int>(random() % 4);
    if (decimals > 0) {
        text += random() % 2 ? '.' : ',';
        for (int i = 0; i < decimals; ++i)
            text += static_cast<char>('0' + random() % 10);
    }
    return text;
}

TEST(NumberFormsAgree, OnTheFiguresOfRandomEntriesInEveryUnit) {
    std::mt19937_64 random(20261220);
    Agreement agree;
    long long estimated = 0;
    for (int i = 0; i < 60'000; ++i) {
        const std::string cell = std::to_string(20 + random() % 130) + "/" +
                                 std::to_string(1 + random() % 6) + "." +
                                 std::to_string(random() % 10);
        const calc::CoreEntry core = calc::ReadCoreCell(&cell, "0/0");
        if (!core.figures)
            continue; // a core area beyond 16 bits
        agree.Single(core.figures->RingWidthCm);
        agree.Single(core.figures->AnnualIncrement);
        // Girths within the bounds in each unit, 20 cm to 30 m.
        constexpr unsigned Low[] = {1, 8, 20, 200, 0};
        constexpr unsigned High[] = {98, 1181, 3000, 30000, 30};
        for (std::size_t u = 0; u < calc::Units.size(); ++u) {
            const calc::Unit unit = calc::Units[u].unit;
            std::string typed = RandomNumberText(random, Low[u], High[u]);
            if (unit == calc::Unit::Feet && random() % 2)
                typed = std::to_string(random() % 98) + "." + std::to_string(random() % 12);
            const std::string text = calc::AsTypedNumber(typed, ',');
            if (const std::optional<double> n = calc::ReadNumber(text)) {
                agree.Double(*n);
                agree.Single(static_cast<float>(*n));
            }
            const calc::GirthEntry girth = calc::ReadGirthEntry(typed, unit, *core.figures, ',');
            if (girth.refusal != calc::EntryRefusal::None)
                continue;
            ++estimated;
            agree.Single(*girth.girthCm);
            agree.Single(girth.outer.RadiusCm);
            agree.Single(girth.outer.TotalAreaSqCm);
            agree.Single(girth.outer.BasalMinusCoreSqCm);
        }
    }
    EXPECT_GT(estimated, 200'000);
    EXPECT_GT(agree.Compared(), 4'000'000);
}

TEST(NumberFormsAgree, OverTheWholeRangeOfBitPatterns) {
    std::mt19937_64 random(7);
    Agreement agree;
    for (int i = 0; i < 300'000; ++i) {
        const std::uint64_t bits = random();
        // NaN and the infinities too: every pattern is a value.
        agree.Single(std::bit_cast<float>(static_cast<std::uint32_t>(bits)));
        agree.Double(std::bit_cast<double>(bits));
    }
}

TEST(NumberFormsAgree, OnExactHalvesAndLongExpansions) {
    std::mt19937_64 random(11);
    Agreement agree;
    for (int i = 0; i < 300'000; ++i) {
        // Whole numbers over a power of two end in 5 at their last decimal: many are exact
        // halves of the last digit shown, which round away from zero.
        const int shift = static_cast<int>(random() % 40) - 8;
        agree.Single(std::ldexp(static_cast<float>(random() % (1u << 24)), -shift));
        agree.Double(std::ldexp(static_cast<double>(random() % (std::uint64_t{1} << 53)),
                                -static_cast<int>(random() % 80)));
        // Decimal texts of 15 to 17 digits: the longest forms a double takes.
        const double near = static_cast<double>(random() % 100'000'000'000'000'000ull) *
                            std::pow(10.0, static_cast<double>(random() % 40) - 20);
        agree.Double(near);
        agree.Double(std::nextafter(near, 0.0));
    }
}

// Plain decimal texts read as from_chars reads them, the nearest double, whatever the number
// of digits and the exponent: short ones are computed directly, long ones are not.
TEST(NumberReadingAgrees, WithFromCharsOnRandomDecimals) {
    std::mt19937_64 random(3);
    int faults = 0;
    for (int i = 0; i < 300'000 && faults < 10; ++i) {
        std::string text = random() % 2 ? "-" : "";
        const int digits = 1 + static_cast<int>(random() % 19);
        const int point = static_cast<int>(random() % (digits + 1));
        for (int d = 0; d < digits; ++d) {
            if (d == point && d > 0)
                text += '.';
            text += static_cast<char>('0' + random() % 10);
        }
        if (random() % 3 == 0)
            text += "e" + std::to_string(static_cast<int>(random() % 60) - 30);
        double expected = 0;
        std::from_chars(text.data(), text.data() + text.size(), expected);
        const std::optional<double> read = calc::ReadNumber(text);
        // A text of zeros reads as 0 whatever its sign: == does not tell -0 from 0.
        if (!read || *read != expected) {
            ++faults;
            ADD_FAILURE() << text << ": " << (read ? *read : -1.0) << ", from_chars " << expected;
        }
    }
}

} // namespace
