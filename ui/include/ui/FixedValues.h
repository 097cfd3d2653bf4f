// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The fixed values set at start-up and read by the entry steps.

#include <cstdint>
#include <string_view>

namespace ui {

inline constexpr std::int16_t CompactHeight = 6750;  // twips: fields, age, buttons and notes
inline constexpr std::int16_t ExpandedHeight = 8600; // twips: also the intermediate figures
// The girth and decline bounds and the unit names are calc's (calc/Estimate.h): the survey
// program shares them.
inline constexpr std::int16_t MaxLocationLength = 30; // characters

// Topics of "Veltrum.TXT" beyond those of the entry fields, which are 1 to 9 in the order of
// the entry (EntryFields).
inline constexpr std::int16_t SpeciesTopic = 10;
inline constexpr std::int16_t TotalAgeTopic = 11;
inline constexpr std::int16_t PlantingYearTopic = 12;
inline constexpr std::int16_t CompactViewTopic = 13;
inline constexpr std::int16_t PrintDataTopic = 14;
inline constexpr std::int16_t DataBaseTopic = 15;
inline constexpr std::int16_t AboutTopic = 16;
inline constexpr std::int16_t PictureTopic = 17;
inline constexpr std::int16_t ExpandedViewTopic = 18;

inline constexpr std::string_view LineBreak = "\r\n";
inline constexpr std::string_view ParagraphBreak = "\r\n\r\n";

} // namespace ui
