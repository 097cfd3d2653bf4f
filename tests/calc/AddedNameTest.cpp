// SPDX-License-Identifier: GPL-3.0-or-later
// The one rule for naming an added column that the input has already, as every format uses it.

#include "calc/AddedColumns.h"
#include "calc/TextCase.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

struct NameCase {
    const char* name;
    std::vector<std::string> taken;
    std::size_t maxLength;
    const char* chosen;
};

TEST(FreeAddedName, SuffixThenNumberedSuffixCutToTheFormatsLimit) {
    const std::size_t none = calc::NoNameLimit;
    const NameCase cases[] = {
        {"status", {"tree", "girth"}, none, "status"},
        {"status", {"Status"}, none, "status_veltrum"},
        {"status", {"status", "STATUS_VELTRUM"}, none, "status_veltrum2"},
        {"status", {"status", "status_veltrum", "status_veltrum2"}, none, "status_veltrum3"},
        // A Shapefile's ten characters: the name with its suffix cut, the number kept.
        {"status", {"status"}, 10, "status_vel"},
        {"status", {"status", "status_vel"}, 10, "status_ve2"},
        {"annual_inc", {"annual_inc"}, 10, "annual_in2"},
        {"core_age", {"core_age"}, 10, "core_age_v"},
    };
    for (const NameCase& c : cases) {
        const auto taken = [&c](const std::string& candidate) {
            return std::any_of(c.taken.begin(), c.taken.end(), [&candidate](const std::string& t) {
                return calc::FoldedCase(t) == calc::FoldedCase(candidate);
            });
        };
        EXPECT_EQ(calc::FreeAddedName(c.name, taken, c.maxLength), c.chosen) << c.name;
    }
}

} // namespace
