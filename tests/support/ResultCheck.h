// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A calculation's result against a table row's expectation: the value when the row gives one,
// else the refusal of a number beyond its type.

#include "calc/Result.h"

#include <gtest/gtest.h>

#include <optional>

namespace testsupport {

template <class T>
::testing::AssertionResult IsExpected(const calc::Result<T>& result,
                                      const std::optional<T>& expected) {
    if (expected) {
        if (!result.Ok())
            return ::testing::AssertionFailure()
                   << "refused (" << static_cast<int>(result.Why()) << "), expected " << *expected;
        if (*result != *expected)
            return ::testing::AssertionFailure() << *result << ", expected " << *expected;
        return ::testing::AssertionSuccess();
    }
    if (result.Ok())
        return ::testing::AssertionFailure() << *result << ", expected out of range";
    if (result.Why() != calc::Refusal::OutOfRange)
        return ::testing::AssertionFailure()
               << "refused (" << static_cast<int>(result.Why()) << "), expected out of range";
    return ::testing::AssertionSuccess();
}

} // namespace testsupport
