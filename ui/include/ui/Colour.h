// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Colours as the window model stores them: 0x00BBGGRR.

#include <cstdint>

namespace ui {

using Colour = std::uint32_t;

constexpr Colour Rgb(int red, int green, int blue) {
    return static_cast<Colour>(red) | (static_cast<Colour>(green) << 8) |
           (static_cast<Colour>(blue) << 16);
}
constexpr int RedOf(Colour c) {
    return static_cast<int>(c & 0xFF);
}
constexpr int GreenOf(Colour c) {
    return static_cast<int>((c >> 8) & 0xFF);
}
constexpr int BlueOf(Colour c) {
    return static_cast<int>((c >> 16) & 0xFF);
}

// The six colours every handler uses.
inline constexpr Colour NormalText = Rgb(0, 0, 0);
inline constexpr Colour ActiveBack = Rgb(255, 255, 255);
inline constexpr Colour InactiveBack = Rgb(192, 192, 192);
inline constexpr Colour ErrorText = Rgb(255, 0, 0);
inline constexpr Colour ErrorBack = Rgb(255, 192, 192);
inline constexpr Colour ResultText = Rgb(0, 192, 0);

// Fixed design colours of captions.
inline constexpr Colour Blue = Rgb(0, 0, 255);
inline constexpr Colour BrightGreen = Rgb(0, 255, 0);
inline constexpr Colour Red = Rgb(255, 0, 0);

// Not an RGB value: the toolkit's own colour for the control (buttons, picture box, window).
inline constexpr Colour ToolkitDefault = 0x8000000F;
constexpr bool IsToolkitDefault(Colour c) {
    return (c & 0x80000000u) != 0;
}

} // namespace ui
