// SPDX-License-Identifier: GPL-3.0-or-later
// A window module of another build than the program, as a stale or mixed installation leaves
// one: one made before modules told their build (OTHER_BUILD_SAYS_NOTHING), one of another
// version, and one of this version whose records have another layout. Its entries have the
// real modules' names and would print and record without a fault, so that a program that used
// it would say so.

#include <cstdint>

namespace {

struct ModuleBuild {
    const char* version;
    std::uint64_t recordLayout;
};

} // namespace

#ifndef OTHER_BUILD_SAYS_NOTHING
extern "C" __attribute__((visibility("default"))) ModuleBuild VeltrumModuleBuild() {
    return {OTHER_BUILD_VERSION, OTHER_BUILD_LAYOUT};
}
#endif

extern "C" __attribute__((visibility("default"))) int VeltrumPrintRecord(const void*, const void*,
                                                                         void*, void*) {
    return 0;
}

extern "C" __attribute__((visibility("default"))) void VeltrumAppendRecord(const void*, const void*,
                                                                           bool* result) {
    *result = true;
}
