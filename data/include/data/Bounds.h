// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// How much the program reads from its files: far above anything a real
// "Trees.dat" or "Veltrum.TXT" holds, so that only a file that is not what it seems (an endless
// line, a link to a device, a folder's worth of data under the wrong name) ever meets them.

#include <cstddef>

namespace data {

// One physical line, without its line end. A real line is a few hundred bytes at most.
inline constexpr std::size_t MaxLineBytes = std::size_t{16} << 20;
// All of "Trees.dat"; the sample is 4 KB.
inline constexpr std::size_t MaxSpeciesFileBytes = std::size_t{32} << 20;
// All of "Species.map", read with the same bounds as "Trees.dat"; a map of every tree species
// named in a country's survey is well under a megabyte.
inline constexpr std::size_t MaxSpeciesMapBytes = MaxSpeciesFileBytes;
// What one help lookup reads of "Veltrum.TXT", so that a lookup at every change of focus stays
// quick whatever the size of the file; the shipped file is 14 KB.
inline constexpr std::size_t MaxHelpLookupBytes = std::size_t{8} << 20;
// The start of a text file that tells its line ends: no LF in it, but a CR, means CR alone.
inline constexpr std::size_t LineEndProbeBytes = std::size_t{64} << 10;

} // namespace data
