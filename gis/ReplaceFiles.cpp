// SPDX-License-Identifier: GPL-3.0-or-later
#include "gis/ReplaceFiles.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <system_error>

#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

namespace gis {

namespace fs = std::filesystem;

namespace {

std::string Lower(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return text;
}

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

// The ending signals held for the length of a scope.
class EndingSignalsHeld {
public:
    EndingSignalsHeld() {
        sigset_t ending;
        sigemptyset(&ending);
        for (const int s : {SIGINT, SIGTERM, SIGHUP, SIGPIPE})
            sigaddset(&ending, s);
        sigprocmask(SIG_BLOCK, &ending, &m_before);
    }
    ~EndingSignalsHeld() { sigprocmask(SIG_SETMASK, &m_before, nullptr); }
    EndingSignalsHeld(const EndingSignalsHeld&) = delete;
    EndingSignalsHeld& operator=(const EndingSignalsHeld&) = delete;

private:
    sigset_t m_before{};
};

} // namespace

ReplaceFiles::ReplaceFiles(const fs::path& target, std::vector<std::string> oldNames)
    : m_target(target), m_oldSuffixes(std::move(oldNames)) {
    std::error_code error;
    // A link keeps pointing where it did: the file it names is the one replaced.
    if (fs::is_symlink(m_target, error)) {
        const fs::path real = fs::canonical(m_target, error);
        if (error) {
            m_error = "cannot follow the link " + m_target.string() + ": " + error.message();
            return;
        }
        m_target = real;
    }
    const fs::path folder = m_target.has_parent_path() ? m_target.parent_path() : fs::path(".");
    std::string pattern = (folder / ("." + m_target.filename().string() + ".XXXXXX")).string();
    if (mkdtemp(pattern.data()) == nullptr) {
        Fail("cannot write in the folder " + folder.string(), errno);
        return;
    }
    const fs::path staging = pattern;
    if (mkdir((staging / NewFolder).c_str(), 0700) != 0 ||
        mkdir((staging / OldFolder).c_str(), 0700) != 0) {
        Fail("cannot write in the folder " + folder.string(), errno);
        fs::remove_all(staging, error);
        return;
    }
    m_staging = staging;
}

ReplaceFiles::~ReplaceFiles() {
    if (m_staging.empty())
        return;
    std::error_code ignored;
    fs::remove_all(m_staging, ignored);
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

    // The old set: the target, the names the new set brings, and the caller's companions.
    std::vector<std::string> wanted{Lower(m_target.filename().string())};
    for (const std::string& name : added)
        wanted.push_back(Lower(name));
    for (const std::string& name : m_oldSuffixes)
        wanted.push_back(Lower(name));
    std::vector<std::string> old;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder, error)) {
        const std::string name = entry.path().filename().string();
        if (std::find(wanted.begin(), wanted.end(), Lower(name)) != wanted.end())
            old.push_back(name);
    }
    if (error)
        return Fail("cannot read the folder " + folder.string(), error.value());

    // The new files get the permissions of the file they replace.
    struct stat existing {};
    const bool replaces = stat(m_target.c_str(), &existing) == 0 && S_ISREG(existing.st_mode);
    for (const std::string& name : added) {
        const fs::path path = newFolder / name;
        struct stat made {};
        if (lstat(path.c_str(), &made) != 0 || !S_ISREG(made.st_mode))
            continue;
        if (replaces && chmod(path.c_str(), existing.st_mode & 07777) != 0)
            return Fail("cannot set the permissions of " + path.string(), errno);
        Flush(path);
    }

    const EndingSignalsHeld held;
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
    fs::remove_all(m_staging, error);
    m_staging.clear();
    return true;
}

} // namespace gis
