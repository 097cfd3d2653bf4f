// SPDX-License-Identifier: GPL-3.0-or-later
// The focus never goes where no event could reach: a SetFocus on a disabled or hidden control,
// or on one in a hidden window, leaves the focus where it was and runs no GotFocus, and the entry
// goes on from there. Nor does a SetFocus on the focused control run its GotFocus again.

#include "tests/support/ModelHarness.h"
#include "tests/support/TestRows.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

namespace robustness {
namespace {

struct RefusedRow {
    const char* name;
    std::function<ui::Control&(testsupport::ModelHarness&)> target;
};

using testsupport::PrintTo;

// Counts the runs of the control's GotFocus; its own handler still runs after the count.
std::shared_ptr<int> CountGotFocus(testsupport::ModelHarness& h, ui::Control& control) {
    auto runs = std::make_shared<int>(0);
    std::function<void()>& gotFocus = h.model.On(control).GotFocus;
    gotFocus = [runs, inner = gotFocus] {
        ++*runs;
        if (inner) {
            inner();
        }
    };
    return runs;
}

class FocusRefused : public ::testing::TestWithParam<RefusedRow> {};

TEST_P(FocusRefused, LeavesTheFocusAndRunsNoGotFocus) {
    testsupport::ModelHarness h;
    ASSERT_TRUE(h.Start());
    ASSERT_EQ(h.model.Focused(), &h.f.TreeType);
    ui::Control& target = GetParam().target(h);
    const std::shared_ptr<int> runs = CountGotFocus(h, target);
    const std::int16_t topic = h.form.HelpTopic();

    EXPECT_FALSE(h.model.SetFocus(target));
    EXPECT_EQ(*runs, 0);
    EXPECT_EQ(h.model.Focused(), &h.f.TreeType);
    EXPECT_EQ(h.form.HelpTopic(), topic);
    EXPECT_EQ(h.model.BeepCount(), 0);

    // The entry goes on as if nothing had been asked.
    h.Choose(h.f.TreeType, 0);
    EXPECT_EQ(h.model.Focused(), &h.f.Location);
}

const RefusedRow RefusedRows[] = {
    {"ClosedField", [](testsupport::ModelHarness& h) -> ui::Control& { return h.f.StemGirth; }},
    {"HiddenControl",
     [](testsupport::ModelHarness& h) -> ui::Control& {
         h.f.DeclineYears.Enabled = true;
         h.f.DeclineYears.Visible = false;
         return h.f.DeclineYears;
     }},
    {"ControlOfAHiddenWindow",
     [](testsupport::ModelHarness& h) -> ui::Control& { return h.model.HelpVeltrum.TopicBody; }},
};

INSTANTIATE_TEST_SUITE_P(Targets, FocusRefused, ::testing::ValuesIn(RefusedRows),
                         testsupport::RowName);

TEST(FocusOnTheFocusedControl, RunsNoGotFocusAgain) {
    testsupport::ModelHarness h;
    ASSERT_TRUE(h.Start());
    ASSERT_EQ(h.model.Focused(), &h.f.TreeType);
    const std::shared_ptr<int> runs = CountGotFocus(h, h.f.TreeType);

    EXPECT_TRUE(h.model.SetFocus(h.f.TreeType));
    EXPECT_EQ(*runs, 0);
    EXPECT_EQ(h.model.Focused(), &h.f.TreeType);
}

} // namespace
} // namespace robustness
