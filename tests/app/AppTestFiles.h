// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The data and help files the start-up and window tests run on, held in memory.

#include "tests/support/ModelHarness.h"
#include "tests/support/SampleTreesDat.h"
#include "tests/support/TestRows.h"

#include <gtest/gtest.h>

#include <string>

namespace apptest {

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

using testsupport::SampleWith;

// The harness with the help file beside the data file.
struct Harness : testsupport::ModelHarness {
    explicit Harness(std::string treesDat = testsupport::SampleTreesDat())
        : ModelHarness(std::move(treesDat)) {
        files.files["Veltrum.TXT"] = HelpTopics;
    }
    int HelpFileReads() { return files.opens["Veltrum.TXT"]; }
};

} // namespace apptest
