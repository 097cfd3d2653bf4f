// SPDX-License-Identifier: GPL-3.0-or-later
// fuzz_age_calculation: every input libFuzzer makes goes through the checks of Properties.h.

#include "fuzz/Properties.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::AbortOnFinding(fuzz::CheckAgeCalculation(fuzz::AsBytes(data, size)),
                         "fuzz_age_calculation");
    return 0;
}
