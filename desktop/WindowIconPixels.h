// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The program's icon as built into it: one square ARGB32 image per size, written from the icon
// files at build time (IconPixels.cpp).

#include <cstddef>
#include <cstdint>

namespace desktop {

struct IconPixels {
    int size;
    // size × size pixels, row by row, each 0xAARRGGBB.
    const std::uint32_t* pixels;
};

extern const IconPixels WindowIconPixels[];
extern const std::size_t WindowIconSizes;

} // namespace desktop
