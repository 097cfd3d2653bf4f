// SPDX-License-Identifier: GPL-3.0-or-later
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

namespace testsupport {
struct ModelHarness;
}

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

// Lines of the bytes, each a setting of the run (lower-case letter) or a user event (capital):
// the program starts on the sample "Trees.dat" with some of its values replaced (or on a file
// of its own), with or without "Veltrum.TXT", and then takes the events one by one. After every
// event the window model keeps its properties (CheckModelState); once the program has ended, no
// event changes anything. fuzz/ModelEventsProperties.cpp lists the letters.
std::string CheckModelEvents(std::string_view bytes);

// What the model checks carry from one event to the next.
struct ModelMemory {
    // The beeps counted before the event.
    int beeps = 0;
    // The user has typed into MiscNotes since a handler last wrote it.
    bool typedIntoNotes = false;
    // The decline years accepted with the age on show; -1 while no age is shown, or when the
    // decline field did not show a whole number from 0 to 500 as the age came up.
    int shownDecline = -1;
};

// The pieces of the checks above, so that the replay test can show that they find faults.
std::string CheckSpeciesResult(const std::variant<data::SpeciesData, data::DataFileError>& result,
                               std::string_view bytes, int displayCalls);
std::string CheckShortRealForm(float value, const std::string& written);
// One look at the running program: list selections within their lists, the focus on a control
// that can take it, the age on show adding up, the message area, the beeps, UTF-8 texts.
std::string CheckModelState(testsupport::ModelHarness& h, const ModelMemory& memory);
// Physical lines in the bytes as the line reader counts them: a last line without its line end
// counts too.
std::size_t PhysicalLines(std::string_view bytes);

// For the fuzz targets: prints the findings and aborts, so that libFuzzer keeps the input.
void AbortOnFinding(const std::string& findings, std::string_view target);

inline std::string_view AsBytes(const std::uint8_t* data, std::size_t size) {
    return {reinterpret_cast<const char*>(data), size};
}

} // namespace fuzz
