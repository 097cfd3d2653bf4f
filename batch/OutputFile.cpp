// SPDX-License-Identifier: GPL-3.0-or-later
#include "OutputFile.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace batch {

namespace {

// The permissions a file created now gets: rw for all, less the umask.
mode_t NewFileMode() {
    const mode_t mask = umask(0);
    umask(mask);
    return 0666 & ~mask;
}

} // namespace

OutputFile::OutputFile(const std::string& path) : m_target(path) {
    std::error_code error;
    // A link keeps pointing where it did: the file it names is the one replaced.
    if (std::filesystem::is_symlink(path, error)) {
        const std::filesystem::path target = std::filesystem::canonical(path, error);
        if (error) {
            Fail("cannot follow the link " + path + ": " + error.message());
            return;
        }
        m_target = target.string();
    }
    if (std::filesystem::is_directory(m_target, error)) {
        m_error = m_target + " is a folder";
        return;
    }
    const std::filesystem::path target(m_target);
    const std::filesystem::path folder =
        target.has_parent_path() ? target.parent_path() : std::filesystem::path(".");
    m_temporary = (folder / ("." + target.filename().string() + ".XXXXXX")).string();
    std::vector<char> name(m_temporary.begin(), m_temporary.end());
    name.push_back('\0');
    m_fd = mkostemp(name.data(), O_CLOEXEC);
    if (m_fd < 0) {
        Fail("cannot write in the folder " + folder.string());
        m_temporary.clear();
        return;
    }
    m_temporary.assign(name.data());
}

OutputFile::~OutputFile() {
    if (m_fd >= 0)
        close(m_fd);
    if (!m_committed && !m_temporary.empty())
        unlink(m_temporary.c_str());
}

bool OutputFile::Fail(const std::string& what) {
    m_error = what + ": " + std::strerror(errno);
    return false;
}

bool OutputFile::Commit() {
    if (m_fd < 0)
        return false;
    struct stat existing {};
    const mode_t mode =
        stat(m_target.c_str(), &existing) == 0 ? (existing.st_mode & 07777) : NewFileMode();
    if (fchmod(m_fd, mode) != 0)
        return Fail("cannot set the permissions of " + m_temporary);
    if (fsync(m_fd) != 0)
        return Fail("cannot write " + m_temporary);
    const int fd = m_fd;
    m_fd = -1;
    if (close(fd) != 0)
        return Fail("cannot write " + m_temporary);
    if (rename(m_temporary.c_str(), m_target.c_str()) != 0)
        return Fail("cannot replace " + m_target);
    m_committed = true;
    m_temporary.clear();
    return true;
}

} // namespace batch
