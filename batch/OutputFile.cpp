// SPDX-License-Identifier: GPL-3.0-or-later
#include "batch/OutputFile.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace batch {

namespace {

// The temporary output file, and a layer's staging folder, removed when a signal ends the run,
// so that an interrupted run leaves nothing behind. Fixed buffers: the handler may only call
// async-signal-safe functions.
char g_temporary[PATH_MAX + 1];
char g_staging[PATH_MAX + 1];
constexpr int EndingSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGPIPE};

// A staging folder holds the files of the output being made and of the one moved aside, in
// folders of their own; a format that writes a folder as its dataset adds a level. Deeper
// than this there is nothing of the program's.
constexpr int StagingDepth = 4;

// Everything in the folder open at fd removed, with async-signal-safe calls only: its entries
// are read with the system call itself, as opendir and readdir may allocate.
void RemoveEntriesNow(int fd, int depth) {
    alignas(8) char buffer[2048];
    for (;;) {
        const long read = syscall(SYS_getdents64, fd, buffer, sizeof buffer);
        if (read <= 0)
            return;
        for (long at = 0; at < read;) {
            const auto* entry = reinterpret_cast<const struct dirent64*>(buffer + at);
            at += entry->d_reclen;
            const char* name = entry->d_name;
            if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0')))
                continue;
            if (unlinkat(fd, name, 0) == 0 || errno != EISDIR || depth <= 1)
                continue;
            const int inner = openat(fd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (inner >= 0) {
                RemoveEntriesNow(inner, depth - 1);
                close(inner);
            }
            unlinkat(fd, name, AT_REMOVEDIR);
        }
    }
}

void RemoveStagingNow(const char* staging) {
    const int folder = open(staging, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (folder < 0)
        return;
    RemoveEntriesNow(folder, StagingDepth);
    close(folder);
    rmdir(staging);
}

void RemoveTemporaryAndEnd(int number) {
    // After the rename the name is gone and unlink does nothing.
    if (g_temporary[0] != '\0')
        unlink(g_temporary);
    if (g_staging[0] != '\0')
        RemoveStagingNow(g_staging);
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

// Clears O_DIRECT: 0, or the errno of the failure.
int StopDirect(int fd) {
    const int flags = fcntl(fd, F_GETFL);
    if (flags < 0 || fcntl(fd, F_SETFL, flags & ~O_DIRECT) != 0)
        return errno;
    return 0;
}

// Writes size bytes from at to fd: 0, or the errno of the write that failed. A direct write
// that the file system refuses as not aligned to its blocks (EINVAL: a device of larger blocks,
// a write cut short within a block by a file-size limit or a full disk) is made again through
// the page cache, as is all that follows, so that the file gets the same bytes.
int WriteBytes(int fd, const char* at, std::size_t size, bool& direct) {
    while (size > 0) {
        const ssize_t n = write(fd, at, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && errno == EINVAL && direct) {
            direct = false;
            if (const int why = StopDirect(fd))
                return why;
            continue;
        }
        if (n < 0)
            return errno;
        at += n;
        size -= static_cast<std::size_t>(n);
    }
    return 0;
}

} // namespace

// The direct writes of a file, on a thread of their own, so that the table goes on being made
// while its pieces go to the disk: whole pieces of a ring of them, in the order handed on.
class OutputFile::DirectWriter {
public:
    DirectWriter(int fd, bool& direct, const char* ring)
        : m_fd(fd), m_direct(direct), m_ring(ring), m_thread([this] { Run(); }) {}
    ~DirectWriter() {
        {
            const std::lock_guard lock(m_mutex);
            m_stop = true;
        }
        m_changed.notify_all();
        m_thread.join();
    }
    DirectWriter(const DirectWriter&) = delete;
    DirectWriter& operator=(const DirectWriter&) = delete;

    // Hands on the next piece of the ring to be written, once the piece after it, which fills
    // next, is written: 0, or the errno of a write that failed, after which nothing more is
    // written.
    int HandOn() {
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [&] { return m_handed < DirectPieces - 1 || m_error != 0; });
        if (m_error != 0)
            return m_error;
        ++m_handed;
        m_changed.notify_all();
        return 0;
    }

    // Waits for the pieces handed on to be written: 0, or the errno of a write that failed.
    int Wait() {
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [&] { return m_handed == 0 || m_error != 0; });
        return m_error;
    }

private:
    void Run() {
        std::unique_lock lock(m_mutex);
        for (std::size_t next = 0;; next = (next + 1) % DirectPieces) {
            m_changed.wait(lock, [&] { return m_stop || m_handed > 0; });
            if (m_handed == 0 || m_error != 0)
                return;
            lock.unlock();
            const int why = WriteBytes(m_fd, m_ring + next * DirectBytes, DirectBytes, m_direct);
            lock.lock();
            m_error = why;
            --m_handed;
            m_changed.notify_all();
        }
    }

    const int m_fd;
    bool& m_direct;
    const char* const m_ring;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::size_t m_handed = 0; // the pieces handed on and not yet written
    int m_error = 0;
    bool m_stop = false;
    std::thread m_thread; // last: it starts once the rest is set
};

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

// Direct I/O where the file system takes it; where it does not (fcntl refuses the flag) or the
// aligned buffers cannot be had, the file is written through the page cache.
void OutputFile::StartDirect() {
    const int flags = fcntl(m_fd, F_GETFL);
    if (flags < 0)
        return;
    // std::aligned_alloc wants a size that is a multiple of the alignment: DirectBytes is.
    m_aligned.reset(static_cast<char*>(std::aligned_alloc(AlignBytes, DirectPieces * DirectBytes)));
    if (!m_aligned)
        return;
    if (fcntl(m_fd, F_SETFL, flags | O_DIRECT) != 0) {
        m_aligned.reset();
        return;
    }
    m_filling = m_aligned.get();
    m_direct = true;
}

OutputFile::~OutputFile() {
    m_writer.reset();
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

bool OutputFile::FailWrite(int why) {
    return Fail("cannot write the table to " + (m_fd == STDOUT_FILENO ? "standard output" : m_name),
                why);
}

// The piece filled goes to the writer, and the next piece of the ring fills.
bool OutputFile::HandOn() {
    if (!m_writer) {
        try {
            m_writer = std::make_unique<DirectWriter>(m_fd, m_direct, m_aligned.get());
        } catch (const std::system_error&) {
            // No thread to be had: the piece is written here, and the table waits for it.
        }
    }
    if (!m_writer) {
        if (const int why = WriteBytes(m_fd, m_filling, m_filled, m_direct))
            return FailWrite(why);
        m_filled = 0;
        return true;
    }
    if (const int why = m_writer->HandOn())
        return FailWrite(why);
    m_filling += DirectBytes;
    if (m_filling == m_aligned.get() + DirectPieces * DirectBytes)
        m_filling = m_aligned.get();
    m_filled = 0;
    return true;
}

bool OutputFile::WaitForWriter() {
    if (!m_writer)
        return Ok();
    const int why = m_writer->Wait();
    m_writer.reset();
    return why == 0 ? Ok() : FailWrite(why);
}

bool OutputFile::Flush() {
    if (!m_aligned) {
        if (Ok())
            if (const int why = WriteBytes(m_fd, m_buffer.data(), m_buffer.size(), m_direct))
                FailWrite(why);
        m_buffer.clear();
        return Ok();
    }
    const char* at = m_buffer.data();
    std::size_t left = m_buffer.size();
    while (left > 0 && Ok()) {
        const std::size_t n = std::min(left, DirectBytes - m_filled);
        std::memcpy(m_filling + m_filled, at, n);
        m_filled += n;
        at += n;
        left -= n;
        if (m_filled == DirectBytes)
            HandOn();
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
        if (!WaitForWriter())
            return false;
        const std::size_t whole = m_direct ? m_filled / AlignBytes * AlignBytes : 0;
        int why = WriteBytes(m_fd, m_filling, whole, m_direct);
        if (why == 0 && m_direct) {
            m_direct = false;
            why = StopDirect(m_fd);
        }
        if (why == 0)
            why = WriteBytes(m_fd, m_filling + whole, m_filled - whole, m_direct);
        if (why != 0)
            return FailWrite(why);
        m_aligned.reset();
        m_filling = nullptr;
        m_filled = 0;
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
