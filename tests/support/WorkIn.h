// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The working directory changed for a while; used by the tests and the benchmarks that read
// real files.

#include <filesystem>
#include <system_error>

namespace testsupport {

// Makes `folder` the working directory until the end of the scope, as the program is started
// in the folder of its data files.
class WorkIn {
public:
    explicit WorkIn(const std::filesystem::path& folder)
        : m_previous(std::filesystem::current_path()) {
        std::filesystem::current_path(folder);
    }
    ~WorkIn() {
        std::error_code ignored;
        std::filesystem::current_path(m_previous, ignored);
    }
    WorkIn(const WorkIn&) = delete;
    WorkIn& operator=(const WorkIn&) = delete;

private:
    std::filesystem::path m_previous;
};

} // namespace testsupport
