// SPDX-License-Identifier: GPL-3.0-or-later
// The window's version text and the project's version are one version. The window writes it as
// it always has, "V1.04 - 24/09/2004": the major version, a point, then the minor version and
// the patch as one digit each; the project's version (CMake's, which the survey program's
// --version, its --describe and the QGIS plugin's metadata are given) is 1.0.4. A release that
// changes one without the other fails here.

#include "ui/Windows.h"

#include <gtest/gtest.h>

#include <regex>
#include <string>

namespace {

TEST(VersionText, IsTheProjectsVersion) {
    const std::string text = ui::VersionText;
    const std::regex form(R"(V([0-9]+)\.([0-9])([0-9]) - [0-9]{2}/[0-9]{2}/[0-9]{4})");
    std::smatch parts;
    ASSERT_TRUE(std::regex_match(text, parts, form)) << text;
    EXPECT_EQ(parts[1].str() + "." + parts[2].str() + "." + parts[3].str(), VELTRUM_PROJECT_VERSION)
        << "the window says " << text;
}

} // namespace
