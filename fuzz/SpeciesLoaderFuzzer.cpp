// SPDX-License-Identifier: GPL-3.0-or-later
// fuzz_species_loader: every input libFuzzer makes goes through the checks of Properties.h.

#include "fuzz/Properties.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::AbortOnFinding(fuzz::CheckSpeciesLoader(fuzz::AsBytes(data, size)),
                         "fuzz_species_loader");
    return 0;
}
