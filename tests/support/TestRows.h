// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Helpers for GoogleTest tables whose rows carry a `name`, and for tests on edited sample data.

#include "tests/support/SampleTreesDat.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace testsupport {

// Names each row of an INSTANTIATE_TEST_SUITE_P after its `name`.
inline constexpr auto RowName = [](const auto& row) { return std::string(row.param.name); };

// A failing row is reported by its name rather than as bytes. Bring it in with
// `using testsupport::PrintTo;` beside the row type, so that GoogleTest finds it.
template <class Row>
requires requires(const Row& row) {
    row.name;
}
void PrintTo(const Row& row, std::ostream* out) {
    *out << row.name;
}

// The sample data with one text replaced.
inline std::string SampleWith(const std::string& from, const std::string& to) {
    std::string text = SampleTreesDat();
    const std::size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos)
        text.replace(at, from.size(), to);
    return text;
}

} // namespace testsupport
