#pragma once
// The properties every input must keep, shared by the libFuzzer targets and the corpus replay
// test of the ordinary build. Each Check takes the raw bytes of one input and returns what it
// broke, one finding per line; an empty text means the input kept every property.

#include "calc/AgeCalculation.h"
#include "data/SpeciesData.h"
#include "data/SpeciesLoader.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

namespace fuzz {

// The bytes are the whole of "Trees.dat". The loader either fills a consistent SpeciesData or
// reports one fault with a section 1 to 10 at a line no later than the lines in the bytes.
std::string CheckSpeciesLoader(std::string_view bytes);

// The first two bytes are the topic number (16 bits, little-endian), the rest is the whole of
// "Veltrum.TXT". A lookup ends, shows only text taken from the file or leaves the help window
// as it was, and shows the same again when repeated.
std::string CheckHelpLookup(std::string_view bytes);

// The bytes are a text to read, and (zero-padded) the bit patterns of a float (the first four)
// and of a double (the first eight) to write in the number forms. A finite float written in the
// short real form reads back within its 7-digit rounding.
std::string CheckNumbers(std::string_view bytes);

// Lines of the bytes: the unit name, the core cell, the girth text, the decline years text and
// the current year (2026 when absent). The calculation either refuses or gives finite figures
// within their types' ranges.
std::string CheckAgeCalculation(std::string_view bytes);

// The pieces of the checks above, so that the replay test can show that they find faults.
std::string CheckSpeciesResult(const std::variant<data::SpeciesData, data::DataFileError>& result,
                               std::string_view bytes, int displayCalls);
std::string CheckShortRealForm(float value, const std::string& written);
// Physical lines in the bytes as the line reader counts them: a last line without its line end
// counts too.
std::size_t PhysicalLines(std::string_view bytes);

// For the fuzz targets: prints the findings and aborts, so that libFuzzer keeps the input.
void AbortOnFinding(const std::string& findings, std::string_view target);

inline std::string_view AsBytes(const std::uint8_t* data, std::size_t size) {
    return {reinterpret_cast<const char*>(data), size};
}

} // namespace fuzz
