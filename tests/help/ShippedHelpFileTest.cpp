// SPDX-License-Identifier: GPL-3.0-or-later
// The help file shipped with the sample data: every topic the program can ask for is there and
// is found by the program's own lookup.

#include "help/HelpSystem.h"
#include "tests/help/HelpTestFiles.h"
#include "tests/support/ModelHarness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <set>
#include <string>

namespace {

TEST(ShippedHelpFile, HoldsEveryTopicWithTitleAndText) {
    const std::string file = helptest::ReadWholeFile(VELTRUM_SHIPPED_HELP_FILE);
    ASSERT_FALSE(file.empty()) << VELTRUM_SHIPPED_HELP_FILE;

    testsupport::ModelHarness h;
    h.files.files[help::HelpFileName] = file;
    h.help.HelpOn = true;
    const ui::HelpVeltrumWindow& window = h.model.HelpVeltrum;
    std::set<std::string> titles;
    for (std::int16_t topic = 1; topic <= 18; ++topic) {
        SCOPED_TRACE("topic " + std::to_string(topic));
        // Back to the design texts, so a topic that is not found cannot pass on the previous one.
        h.model.HelpVeltrum = ui::HelpVeltrumWindow{};
        h.form.SetHelpTopic(topic);
        h.help.ShowCurrentTopic();
        EXPECT_NE(window.Title.Caption, "Veltrum");
        EXPECT_FALSE(window.Title.Caption.empty());
        EXPECT_NE(window.TopicBody.Text, "Help topic not available\r\n");
        EXPECT_FALSE(window.TopicBody.Text.empty());
        // A line-break mark typed in the wrong letter case would show as it is.
        std::string lower = window.TopicBody.Text;
        std::transform(lower.begin(), lower.end(), lower.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        EXPECT_EQ(lower.find("{cr}"), std::string::npos);
        titles.insert(window.Title.Caption);
    }
    EXPECT_EQ(titles.size(), 18u);
}

} // namespace
