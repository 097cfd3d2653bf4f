// SPDX-License-Identifier: GPL-3.0-or-later
#include "filesafety/Beside.h"

#include "filesafety/EndingSignals.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace filesafety {

namespace fs = std::filesystem;

namespace {

// The longest name the folder takes.
std::size_t NameLimit(const std::string& folder) {
    const long limit = pathconf(folder.c_str(), _PC_NAME_MAX);
    return limit > 0 ? static_cast<std::size_t>(limit) : NAME_MAX;
}

// name cut to at most size bytes, not within a UTF-8 character.
std::string CutAt(const std::string& name, std::size_t size) {
    if (name.size() <= size)
        return name;
    while (size > 0 && (static_cast<unsigned char>(name[size]) & 0xC0) == 0x80)
        --size;
    return name.substr(0, size);
}

// A staging folder holds the output under its own name, at a level or two below: its own name
// is kept short, so that the paths within it stay in the bounds of the libraries that open
// them (SQLite takes at most 512 bytes).
constexpr std::size_t StagingNameBytes = 64;

std::vector<char> Writable(const std::string& text) {
    std::vector<char> bytes(text.begin(), text.end());
    bytes.push_back('\0');
    return bytes;
}

std::string Reason(const std::string& what, int why) {
    return what + ": " + std::strerror(why);
}

} // namespace

bool FollowLinks(const std::string& path, std::string& target, std::string& error) {
    target = path;
    struct stat link {};
    if (lstat(path.c_str(), &link) != 0 || !S_ISLNK(link.st_mode))
        return true;
    std::error_code failed;
    const fs::path real = fs::canonical(path, failed);
    if (failed) {
        error = "cannot follow the link " + path + ": " + failed.message();
        return false;
    }
    target = real.string();
    return true;
}

std::string FolderOf(const std::string& target) {
    const fs::path path(target);
    return path.has_parent_path() ? path.parent_path().string() : std::string(".");
}

std::string HiddenPattern(const std::string& target, std::size_t longest) {
    const std::string folder = FolderOf(target);
    // "." before and ".XXXXXX" after the name: 8 bytes that a name near the folder's limit has
    // no room for, so the name is shortened in the hidden name.
    const std::size_t limit = std::min(NameLimit(folder), longest + 8);
    const std::string name = CutAt(fs::path(target).filename().string(), limit > 8 ? limit - 8 : 0);
    return (fs::path(folder) / ("." + name + ".XXXXXX")).string();
}

int MakeTemporaryFile(const std::string& target, std::string& made, std::string& error) {
    std::vector<char> name = Writable(HiddenPattern(target));
    const EndingSignalsHeld held;
    const int fd = mkostemp(name.data(), O_CLOEXEC);
    if (fd < 0) {
        error = Reason("cannot write in the folder " + FolderOf(target), errno);
        return -1;
    }
    made.assign(name.data());
    RemoveFileOnEndingSignal(made);
    return fd;
}

int RenameIntoPlace(const std::string& made, const std::string& target) {
    const EndingSignalsHeld held;
    if (std::rename(made.c_str(), target.c_str()) != 0)
        return errno;
    RemoveFileOnEndingSignal({});
    return 0;
}

void RemoveTemporaryFile(const std::string& made) {
    const EndingSignalsHeld held;
    unlink(made.c_str());
    RemoveFileOnEndingSignal({});
}

bool MakeStagingFolder(const std::string& target, std::string& made, std::string& error) {
    std::vector<char> name = Writable(HiddenPattern(target, StagingNameBytes));
    const EndingSignalsHeld held;
    if (mkdtemp(name.data()) == nullptr) {
        error = Reason("cannot write in the folder " + FolderOf(target), errno);
        return false;
    }
    made.assign(name.data());
    RemoveFolderOnEndingSignal(made);
    return true;
}

void RemoveStagingFolder(const std::string& made) {
    std::error_code ignored;
    fs::remove_all(made, ignored);
    RemoveFolderOnEndingSignal({});
}

mode_t NewFileMode() {
    const mode_t mask = umask(0);
    umask(mask);
    return 0666 & ~mask;
}

int KeepOwnerAndMode(int fd, const struct stat* replaced) {
    // The owner first, as a change of owner clears the set-id bits. Only a privileged process
    // may give a file to another user; a member of the file's group may still keep that.
    if (replaced != nullptr && fchown(fd, replaced->st_uid, replaced->st_gid) != 0)
        (void)!fchown(fd, static_cast<uid_t>(-1), replaced->st_gid);
    const mode_t mode = replaced != nullptr ? (replaced->st_mode & 07777) : NewFileMode();
    return fchmod(fd, mode) == 0 ? 0 : errno;
}

} // namespace filesafety
