// SPDX-License-Identifier: GPL-3.0-or-later
// fuzz_csv_reader: every input libFuzzer makes goes through the checks of CsvReaderProperties.h.

#include "fuzz/CsvReaderProperties.h"
#include "fuzz/Properties.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::AbortOnFinding(fuzz::CheckCsvReader(fuzz::AsBytes(data, size)), "fuzz_csv_reader");
    return 0;
}
