// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Files the help tests read from disk into the in-memory file system.

#include <fstream>
#include <sstream>
#include <string>

namespace helptest {

// The whole file, bytes as they are; empty when it cannot be read.
inline std::string ReadWholeFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

inline std::string FixturePath(const std::string& name) {
    return std::string(VELTRUM_FIXTURE_DIR) + "/help/" + name;
}

} // namespace helptest
