// SPDX-License-Identifier: GPL-3.0-or-later
#include "batch/OutputFile.h"

#include "gis/ReplaceFiles.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <vector>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

namespace batch {

namespace {

// The temporary output file, and a layer's staging folder, removed when a signal ends the run,
// so that an interrupted run leaves nothing behind. Fixed buffers: the handler may only call
// async-signal-safe functions.
char g_temporary[PATH_MAX + 1];
char g_staging[PATH_MAX + 1];
constexpr int EndingSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGPIPE};

void RemoveTemporaryAndEnd(int number) {
    // After the rename the name is gone and unlink does nothing.
    if (g_temporary[0] != '\0')
        unlink(g_temporary);
    if (g_staging[0] != '\0')
        gis::ReplaceFiles::RemoveStagingNow(g_staging);
    signal(number, SIG_DFL);
    raise(number);
}

// The ending signals wait while the temporary file's name changes: one that came between the
// file's creation and the handler knowing its name would leave the file behind.
class EndingSignalsHeld {
public:
    EndingSignalsHeld() {
        sigset_t ending;
        sigemptyset(&ending);
        for (const int s : EndingSignals)
            sigaddset(&ending, s);
        sigprocmask(SIG_BLOCK, &ending, &m_before);
    }
    ~EndingSignalsHeld() { sigprocmask(SIG_SETMASK, &m_before, nullptr); }
    EndingSignalsHeld(const EndingSignalsHeld&) = delete;
    EndingSignalsHeld& operator=(const EndingSignalsHeld&) = delete;

private:
    sigset_t m_before;
};

void NameTemporary(const std::string& path) {
    if (path.size() < sizeof g_temporary)
        std::memcpy(g_temporary, path.c_str(), path.size() + 1);
}

// The permissions a file created now gets: rw for all, less the umask.
mode_t NewFileMode() {
    const mode_t mask = umask(0);
    umask(mask);
    return 0666 & ~mask;
}

// The longest name the folder takes.
std::size_t NameLimit(const std::filesystem::path& folder) {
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

bool SameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

} // namespace

void HandleEndingSignals() {
    for (const int s : EndingSignals) {
        struct sigaction before {};
        if (sigaction(s, nullptr, &before) == 0 && before.sa_handler == SIG_IGN)
            continue;
        struct sigaction handler {};
        handler.sa_handler = RemoveTemporaryAndEnd;
        sigemptyset(&handler.sa_mask);
        sigaction(s, &handler, nullptr);
    }
    signal(SIGXFSZ, SIG_IGN);
}

void RemoveStagingOnEndingSignals(const std::string& staging) {
    if (staging.size() < sizeof g_staging)
        std::memcpy(g_staging, staging.c_str(), staging.size() + 1);
}

OutputFile::OutputFile(const std::string& path, Writes writes) : m_name(path), m_target(path) {
    m_buffer.reserve(FlushBytes + 4096);
    if (path.empty() || path == "-") {
        m_fd = STDOUT_FILENO;
        m_stream = true;
        return;
    }
    struct stat target {};
    if (stat(path.c_str(), &target) != 0) {
        const int why = errno;
        struct stat link {};
        if (lstat(path.c_str(), &link) == 0 && S_ISLNK(link.st_mode)) {
            Fail("cannot follow the link " + path, why);
            return;
        }
        if (why != ENOENT) {
            Fail("cannot write " + path, why);
            return;
        }
        OpenTemporary(writes);
        return;
    }
    // A name of standard output or standard error (/dev/stdout, /proc/self/fd/2) is that
    // stream, whatever it is: a pipe, a terminal, a file opened for appending.
    for (const int fd : {STDOUT_FILENO, STDERR_FILENO}) {
        struct stat stream {};
        if (fstat(fd, &stream) == 0 && SameFile(stream, target)) {
            m_fd = fd;
            m_stream = true;
            return;
        }
    }
    if (S_ISDIR(target.st_mode)) {
        m_error = path + " is a folder";
        return;
    }
    if (S_ISFIFO(target.st_mode) || S_ISCHR(target.st_mode)) {
        m_fd = open(path.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
        if (m_fd < 0) {
            Fail("cannot write " + path, errno);
            return;
        }
        m_stream = true;
        m_ownsDescriptor = true;
        return;
    }
    if (S_ISBLK(target.st_mode)) {
        m_error = path + " is a block device: a table is written to a file or a stream, not onto a "
                         "device";
        return;
    }
    if (S_ISSOCK(target.st_mode)) {
        m_error = path + " is a socket: a table is written to a file or a stream, not to a socket";
        return;
    }
    OpenTemporary(writes);
}

void OutputFile::OpenTemporary(Writes writes) {
    std::error_code error;
    struct stat link {};
    // A link keeps pointing where it did: the file it names is the one replaced.
    if (lstat(m_target.c_str(), &link) == 0 && S_ISLNK(link.st_mode)) {
        const std::filesystem::path target = std::filesystem::canonical(m_target, error);
        if (error) {
            m_error = "cannot follow the link " + m_target + ": " + error.message();
            return;
        }
        m_target = target.string();
    }
    const std::filesystem::path target(m_target);
    const std::filesystem::path folder =
        target.has_parent_path() ? target.parent_path() : std::filesystem::path(".");
    // "." before and ".XXXXXX" after the name: 8 bytes that a name near the folder's limit has
    // no room for, so the name is shortened in the temporary name.
    const std::size_t limit = NameLimit(folder);
    const std::string name = CutAt(target.filename().string(), limit > 8 ? limit - 8 : 0);
    const std::string temporary = (folder / ("." + name + ".XXXXXX")).string();
    std::vector<char> made(temporary.begin(), temporary.end());
    made.push_back('\0');
    const EndingSignalsHeld held;
    m_fd = mkostemp(made.data(), O_CLOEXEC);
    if (m_fd < 0) {
        Fail("cannot write in the folder " + folder.string(), errno);
        return;
    }
    m_ownsDescriptor = true;
    m_temporary.assign(made.data());
    NameTemporary(m_temporary);
    if (writes == Writes::Direct)
        StartDirect();
}

// Direct I/O where the file system takes it; where it does not (fcntl refuses the flag, or the
// aligned buffer cannot be had), the file is written through the page cache.
void OutputFile::StartDirect() {
    const int flags = fcntl(m_fd, F_GETFL);
    if (flags < 0)
        return;
    // std::aligned_alloc wants a size that is a multiple of the alignment: DirectBytes is.
    m_aligned.reset(static_cast<char*>(std::aligned_alloc(AlignBytes, DirectBytes)));
    if (!m_aligned)
        return;
    if (fcntl(m_fd, F_SETFL, flags | O_DIRECT) != 0) {
        m_aligned.reset();
        return;
    }
    m_direct = true;
}

// Back to writes through the page cache, at the same place in the file.
bool OutputFile::StopDirect() {
    m_direct = false;
    const int flags = fcntl(m_fd, F_GETFL);
    if (flags < 0 || fcntl(m_fd, F_SETFL, flags & ~O_DIRECT) != 0)
        return Fail("cannot write the table to " + m_name, errno);
    return true;
}

OutputFile::~OutputFile() {
    if (m_ownsDescriptor && m_fd >= 0)
        close(m_fd);
    if (!m_committed && !m_temporary.empty()) {
        const EndingSignalsHeld held;
        unlink(m_temporary.c_str());
        g_temporary[0] = '\0';
    }
}

bool OutputFile::Fail(const std::string& what, int why) {
    if (m_error.empty())
        m_error = what + ": " + std::strerror(why);
    return false;
}

// Writes size bytes from at. A direct write that the file system refuses as not aligned to its
// blocks (EINVAL: a device of larger blocks, a write cut short by a file-size limit or a full
// disk at a place within a block) is made again through the page cache, as is all that follows.
bool OutputFile::WriteAll(const char* at, std::size_t size) {
    while (size > 0 && Ok()) {
        const ssize_t n = write(m_fd, at, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && errno == EINVAL && m_direct) {
            if (!StopDirect())
                break;
            continue;
        }
        if (n < 0) {
            Fail("cannot write the table to " +
                     (m_fd == STDOUT_FILENO ? "standard output" : m_name),
                 errno);
            break;
        }
        at += n;
        size -= static_cast<std::size_t>(n);
    }
    return Ok();
}

bool OutputFile::Flush() {
    if (!m_aligned) {
        WriteAll(m_buffer.data(), m_buffer.size());
        m_buffer.clear();
        return Ok();
    }
    // Gathered into whole pieces; one that fills is written, from the aligned buffer, at once.
    const char* at = m_buffer.data();
    std::size_t left = m_buffer.size();
    while (left > 0 && Ok()) {
        const std::size_t n = std::min(left, DirectBytes - m_alignedSize);
        std::memcpy(m_aligned.get() + m_alignedSize, at, n);
        m_alignedSize += n;
        at += n;
        left -= n;
        if (m_alignedSize == DirectBytes) {
            WriteAll(m_aligned.get(), DirectBytes);
            m_alignedSize = 0;
        }
    }
    m_buffer.clear();
    return Ok();
}

bool OutputFile::Commit() {
    if (!Flush())
        return false;
    if (m_stream)
        return true;
    if (m_aligned) {
        // The whole blocks directly, then the part of a block through the page cache.
        const std::size_t whole = m_direct ? m_alignedSize / AlignBytes * AlignBytes : 0;
        if (!WriteAll(m_aligned.get(), whole) || (m_direct && !StopDirect()) ||
            !WriteAll(m_aligned.get() + whole, m_alignedSize - whole))
            return false;
        m_aligned.reset();
        m_alignedSize = 0;
    }
    struct stat existing {};
    const bool exists = stat(m_target.c_str(), &existing) == 0;
    const mode_t mode = exists ? (existing.st_mode & 07777) : NewFileMode();
    // The owner first, as a change of owner clears the set-id bits. Only a privileged process
    // may give a file to another user; a member of the file's group may still keep that.
    if (exists && fchown(m_fd, existing.st_uid, existing.st_gid) != 0)
        (void)!fchown(m_fd, static_cast<uid_t>(-1), existing.st_gid);
    if (fchmod(m_fd, mode) != 0)
        return Fail("cannot set the permissions of " + m_temporary, errno);
    if (fsync(m_fd) != 0)
        return Fail("cannot write " + m_temporary, errno);
    const int fd = m_fd;
    m_fd = -1;
    m_ownsDescriptor = false;
    if (close(fd) != 0)
        return Fail("cannot write " + m_temporary, errno);
    const EndingSignalsHeld held;
    if (rename(m_temporary.c_str(), m_target.c_str()) != 0)
        return Fail("cannot replace " + m_target, errno);
    m_committed = true;
    m_temporary.clear();
    g_temporary[0] = '\0';
    return true;
}

} // namespace batch
