// SPDX-License-Identifier: GPL-3.0-or-later
// fuzz_numbers: every input libFuzzer makes goes through the checks of Properties.h.

#include "fuzz/Properties.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::AbortOnFinding(fuzz::CheckNumbers(fuzz::AsBytes(data, size)), "fuzz_numbers");
    return 0;
}
