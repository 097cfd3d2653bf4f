// SPDX-License-Identifier: GPL-3.0-or-later
// Writes the number forms and readings of a fixed corpus, one line per value, so that two
// builds of the number texts (the native one and the WebAssembly one, whose standard library
// writes floating-point numbers another way) can be compared byte for byte. Only the raw
// output of mt19937_64 is used: the standard fixes it, unlike its distributions.

#include "calc/NumberText.h"

#include <cinttypes>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>
#include <string>

namespace {

void Single(float v) {
    std::uint32_t bits = 0;
    std::memcpy(&bits, &v, sizeof bits);
    std::printf("f %08" PRIx32 " [%s] [%s] [%s]\n", bits, calc::ShortRealForm(v).c_str(),
                calc::ShortRealForm(v, ',').c_str(), calc::SignedNumberForm(v).c_str());
}

void Double(double v) {
    std::uint64_t bits = 0;
    std::memcpy(&bits, &v, sizeof bits);
    std::printf("d %016" PRIx64 " [%s]\n", bits, calc::SignedNumberForm(v).c_str());
}

void Read(const std::string& text) {
    const auto value = calc::ReadNumber(text);
    if (!value) {
        std::printf("r [%s] none\n", text.c_str());
        return;
    }
    std::uint64_t bits = 0;
    std::memcpy(&bits, &*value, sizeof bits);
    const auto whole = calc::RoundTo16(*value);
    std::printf("r [%s] %016" PRIx64 " %s\n", text.c_str(), bits,
                whole ? calc::WholeNumberForm(*whole).c_str() : "none");
}

} // namespace

int main(int argc, char** argv) {
    // The number of random values of each kind; the default is what the tests run.
    const long count = argc > 1 ? std::strtol(argv[1], nullptr, 10) : 100000;
    std::mt19937_64 random(20270101);

    // Values every form treats specially: zeros, the ends of each range, exact halves.
    const double edges[] = {0.0,
                            -0.0,
                            0.5,
                            0.05,
                            0.25,
                            1.0 / 3,
                            2.0 / 3,
                            9999999.5,
                            99999995,
                            1e15,
                            999999999999999.5,
                            1e-5,
                            1e-300,
                            4.9e-324,
                            std::numeric_limits<double>::min(),
                            std::numeric_limits<double>::max(),
                            std::numeric_limits<double>::infinity(),
                            -std::numeric_limits<double>::infinity(),
                            std::numeric_limits<double>::quiet_NaN()};
    for (const double v : edges) {
        Single(static_cast<float>(v));
        Single(static_cast<float>(-v));
        Double(v);
        Double(-v);
    }
    // Every power of two and of ten either type holds, and their neighbours.
    for (int e = -1074; e <= 1023; ++e) {
        const double p = std::ldexp(1.0, e);
        Double(p), Double(std::nextafter(p, 0.0)), Double(std::nextafter(p, 2 * p));
        if (e >= -149 && e <= 127)
            Single(static_cast<float>(p));
    }
    for (int e = -323; e <= 308; ++e) {
        // strtod reads decimals exactly in every C library, where pow may differ in the last bit.
        const double p = std::strtod(("1e" + std::to_string(e)).c_str(), nullptr);
        Double(p), Double(std::nextafter(p, 0.0)), Double(std::nextafter(p, 2 * p));
        Single(static_cast<float>(p));
    }
    // Random bit patterns of either type, and values with few decimals as figures have.
    for (long i = 0; i < count; ++i) {
        const std::uint64_t r = random();
        float f = 0;
        const auto low = static_cast<std::uint32_t>(r);
        std::memcpy(&f, &low, sizeof f);
        Single(f);
        double d = 0;
        std::memcpy(&d, &r, sizeof d);
        Double(d);
        const double figure = static_cast<double>(r % 100000000) / 1000.0;
        Single(static_cast<float>(figure));
        Double(figure);
        Double(static_cast<float>(figure) * 2.54);
    }
    // Texts as the fields receive them: digits, points, signs, exponents and blanks.
    const char alphabet[] = "0123456789012345678901234567890123456789..--+eEdD  ,x";
    for (long i = 0; i < count / 4; ++i) {
        std::uint64_t r = random();
        std::string text;
        const int length = static_cast<int>(r % 24);
        r /= 24;
        for (int k = 0; k < length; ++k) {
            if (r < 64)
                r = random();
            text += alphabet[r % (sizeof alphabet - 1)];
            r /= sizeof alphabet - 1;
        }
        Read(text);
    }
    const char* texts[] = {"",
                           "abc",
                           "300.50",
                           ".5",
                           "1e39",
                           "1e-400",
                           "1e400",
                           "2e-324",
                           "3e-324",
                           "1e-310",
                           "17976931348623159e292",
                           "12345678901234567890",
                           "0.1234567890123456789",
                           "1.5D3",
                           " 1 2 . 5 ",
                           "-0",
                           "+7e+"};
    for (const char* text : texts)
        Read(text);
    return 0;
}
