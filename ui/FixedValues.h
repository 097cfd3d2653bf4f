#pragma once
// The fixed values set at start-up and read by the entry steps.

#include "calc/Estimate.h"

#include <array>
#include <cstdint>
#include <string_view>

namespace ui {

inline constexpr std::int16_t CompactHeight = 6750;  // twips: fields, age, buttons and notes
inline constexpr std::int16_t ExpandedHeight = 8600; // twips: also the intermediate figures
// The bounds and unit names that the survey program shares with the window.
inline constexpr std::int16_t MaxGirthCm = calc::MaxGirthCm;
inline constexpr std::int16_t MinGirthCm = calc::MinGirthCm;
inline constexpr std::int16_t MinDeclineYears = calc::MinDeclineYears;
inline constexpr std::int16_t MaxDeclineYears = calc::MaxDeclineYears;
inline constexpr std::int16_t MaxLocationLength = 30; // characters

inline constexpr const std::array<std::string_view, 5>& UnitNames = calc::UnitNames;

inline constexpr std::string_view LineBreak = "\r\n";
inline constexpr std::string_view ParagraphBreak = "\r\n\r\n";

} // namespace ui
