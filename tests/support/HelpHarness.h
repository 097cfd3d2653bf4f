// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The whole program on the model with a help file beside the data file, both in memory, for
// the tests of the start-up and of the window's size toggle, menus and About box.

#include "tests/support/ModelHarness.h"
#include "tests/support/SampleTreesDat.h"

#include <string>
#include <utility>

namespace testsupport {

// A help file with the topics these tests reach; the titles tell which one the window shows.
inline const std::string HelpTopics = "[1]Tree type\r\n"
                                      "Choose the tree type.\r\n"
                                      "[13]Compact view\r\n"
                                      "The intermediate figures are hidden.\r\n"
                                      "[16]About Veltrum\r\n"
                                      "Veltrum estimates the age of a tree.\r\n"
                                      "[18]Expanded view\r\n"
                                      "The intermediate figures are shown.\r\n"
                                      "[END]\r\n";

// The harness with the help file beside the data file.
struct HelpHarness : ModelHarness {
    explicit HelpHarness(std::string treesDat = SampleTreesDat())
        : ModelHarness(std::move(treesDat)) {
        files.files["Veltrum.TXT"] = HelpTopics;
    }
    int HelpFileReads() { return files.opens["Veltrum.TXT"]; }
};

} // namespace testsupport
