// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Text from the files as a window is given it: bounded, and with a place to break a line at
// least every MaxUnbrokenBytes, so that no label, list or text box spends seconds laying it out.

#include <cstddef>
#include <string>
#include <string_view>

namespace desktop {

// A text handed to a window: a label, a list item, a text box. Far above anything a real
// "Trees.dat" or "Veltrum.TXT" holds.
inline constexpr std::size_t MaxDisplayTextBytes = std::size_t{64} << 10;
// The longest run without a place to break a line that a window is given: Qt's text layout
// takes time that grows with the square of such a run (a minute for 1 MiB of letters).
inline constexpr std::size_t MaxUnbrokenBytes = 256;

// The UTF-8 text cut to MaxDisplayTextBytes at a character boundary, with a zero-width space
// (U+200B, which shows as nothing) put into every run of more than MaxUnbrokenBytes without a
// blank. Real texts come back unchanged.
std::string DisplayText(std::string_view text);

} // namespace desktop
