// SPDX-License-Identifier: GPL-3.0-or-later
#include "gis/ReplaceFiles.h"

#include "filesafety/Beside.h"
#include "filesafety/EndingSignals.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace gis {

namespace fs = std::filesystem;

namespace {

// The data of a file, or the entries of a folder, on the disk before it is renamed into place.
void Flush(const fs::path& path) {
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return;
    fsync(fd);
    close(fd);
}

constexpr const char* NewFolder = "new";
constexpr const char* OldFolder = "old";

} // namespace

ReplaceFiles::ReplaceFiles(const fs::path& target, std::vector<std::string> companions)
    : m_target(target), m_companions(std::move(companions)) {
    std::string real;
    if (!filesafety::FollowLinks(target.string(), real, m_error))
        return;
    m_target = real;
    // A folder is never replaced: what it holds is not the output's.
    struct stat existing {};
    if (stat(m_target.c_str(), &existing) == 0 && S_ISDIR(existing.st_mode)) {
        m_error = target.string() + " is a folder";
        return;
    }
    std::string staging;
    if (!filesafety::MakeStagingFolder(m_target.string(), staging, m_error))
        return;
    if (mkdir((fs::path(staging) / NewFolder).c_str(), 0700) != 0 ||
        mkdir((fs::path(staging) / OldFolder).c_str(), 0700) != 0) {
        Fail("cannot write in the folder " + filesafety::FolderOf(m_target.string()), errno);
        filesafety::RemoveStagingFolder(staging);
        return;
    }
    m_staging = staging;
}

ReplaceFiles::~ReplaceFiles() {
    if (!m_staging.empty())
        filesafety::RemoveStagingFolder(m_staging.string());
}

fs::path ReplaceFiles::StagingPath() const {
    return m_staging / NewFolder / m_target.filename();
}

bool ReplaceFiles::Fail(const std::string& what, int error) {
    m_error = what + ": " + std::strerror(error);
    return false;
}

bool ReplaceFiles::Move(const fs::path& from, const fs::path& to) {
    return rename(from.c_str(), to.c_str()) == 0;
}

bool ReplaceFiles::Commit() {
    if (m_staging.empty())
        return false;
    const fs::path folder = m_target.has_parent_path() ? m_target.parent_path() : fs::path(".");
    const fs::path newFolder = m_staging / NewFolder;
    const fs::path oldFolder = m_staging / OldFolder;
    std::error_code error;

    std::vector<std::string> added;
    for (const fs::directory_entry& entry : fs::directory_iterator(newFolder, error))
        added.push_back(entry.path().filename().string());
    if (error)
        return Fail("cannot read " + newFolder.string(), error.value());
    std::sort(added.begin(), added.end());

    // The old set: the target, the names the new set brings and the format's companions, each
    // by its exact name: a name that differs in letter case is another file.
    std::vector<std::string> wanted{m_target.filename().string()};
    wanted.insert(wanted.end(), added.begin(), added.end());
    wanted.insert(wanted.end(), m_companions.begin(), m_companions.end());
    std::sort(wanted.begin(), wanted.end());
    wanted.erase(std::unique(wanted.begin(), wanted.end()), wanted.end());
    std::vector<std::string> old;
    for (const std::string& name : wanted) {
        struct stat found {};
        if (lstat((folder / name).c_str(), &found) != 0)
            continue;
        if (S_ISDIR(found.st_mode))
            return Fail("cannot replace " + (folder / name).string(), EISDIR);
        old.push_back(name);
    }

    // The new files get the owner and the permissions of the file they replace.
    struct stat existing {};
    const bool replaces = stat(m_target.c_str(), &existing) == 0 && S_ISREG(existing.st_mode);
    for (const std::string& name : added) {
        const fs::path path = newFolder / name;
        struct stat made {};
        if (lstat(path.c_str(), &made) != 0 || !S_ISREG(made.st_mode))
            continue;
        const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
        if (fd < 0)
            return Fail("cannot read " + path.string(), errno);
        const int why = replaces ? filesafety::KeepOwnerAndMode(fd, &existing) : 0;
        fsync(fd);
        close(fd);
        if (why != 0)
            return Fail("cannot set the permissions of " + path.string(), why);
    }

    const filesafety::EndingSignalsHeld held;
    std::vector<std::string> movedOld;
    std::vector<std::string> movedNew;
    auto undo = [&]() {
        for (const std::string& name : movedNew)
            Move(folder / name, newFolder / name);
        for (const std::string& name : movedOld)
            Move(oldFolder / name, folder / name);
    };
    for (const std::string& name : old) {
        if (!Move(folder / name, oldFolder / name)) {
            const int why = errno;
            undo();
            return Fail("cannot move " + (folder / name).string() + " aside", why);
        }
        movedOld.push_back(name);
    }
    for (const std::string& name : added) {
        if (!Move(newFolder / name, folder / name)) {
            const int why = errno;
            undo();
            return Fail("cannot replace " + (folder / name).string(), why);
        }
        movedNew.push_back(name);
    }
    Flush(folder);
    filesafety::RemoveStagingFolder(m_staging.string());
    m_staging.clear();
    return true;
}

} // namespace gis
