// SPDX-License-Identifier: GPL-3.0-or-later
#include "filesafety/EndingSignals.h"

#include <cerrno>
#include <climits>
#include <cstring>

#include <dirent.h>
#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace filesafety {

namespace {

// Fixed buffers: the handler may only call async-signal-safe functions.
char g_file[PATH_MAX + 1];
char g_folder[PATH_MAX + 1];
// Where a module hands on the names of its staging folders.
FolderWatch g_program = nullptr;

// The signals whose default action ends the process, less those of a fault in the program
// (see EndingSignals.h); the real-time ones are added where the list is used.
constexpr int EndingSignals[] = {SIGHUP,  SIGINT,  SIGQUIT,   SIGTERM, SIGPIPE, SIGALRM, SIGUSR1,
                                 SIGUSR2, SIGPROF, SIGVTALRM, SIGXCPU, SIGIO,   SIGPWR,  SIGSTKFLT};

template <typename Each> void ForEachEndingSignal(Each each) {
    for (const int s : EndingSignals)
        each(s);
    for (int s = SIGRTMIN; s <= SIGRTMAX; ++s)
        each(s);
}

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

void RemoveFolderNow(const char* path) {
    const int folder = open(path, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (folder < 0)
        return;
    RemoveEntriesNow(folder, StagingDepth);
    close(folder);
    rmdir(path);
}

void RemoveAndEnd(int number) {
    // The handler returns before the program ends: the errno of the code it interrupted stays.
    const int interrupted = errno;
    // After a rename into place the name is gone and unlink does nothing.
    if (g_file[0] != '\0')
        unlink(g_file);
    if (g_folder[0] != '\0')
        RemoveFolderNow(g_folder);
    signal(number, SIG_DFL);
    // The signal is blocked while its handler runs: raised again, it ends the program as the
    // handler returns.
    raise(number);
    errno = interrupted;
}

void Name(char (&slot)[PATH_MAX + 1], const std::string& path) {
    if (path.size() < sizeof slot)
        std::memcpy(slot, path.c_str(), path.size() + 1);
    else
        slot[0] = '\0';
}

} // namespace

void HandleEndingSignals() {
    ForEachEndingSignal([](int s) {
        struct sigaction before {};
        if (sigaction(s, nullptr, &before) != 0 || before.sa_handler == SIG_IGN)
            return;
        struct sigaction handler {};
        handler.sa_handler = RemoveAndEnd;
        sigemptyset(&handler.sa_mask);
        sigaction(s, &handler, nullptr);
    });
    signal(SIGXFSZ, SIG_IGN);
}

EndingSignalsHeld::EndingSignalsHeld() {
    sigset_t ending;
    sigemptyset(&ending);
    ForEachEndingSignal([&ending](int s) { sigaddset(&ending, s); });
    // pthread_sigmask, not sigprocmask: the program runs threads.
    pthread_sigmask(SIG_BLOCK, &ending, &m_before);
}

EndingSignalsHeld::~EndingSignalsHeld() {
    pthread_sigmask(SIG_SETMASK, &m_before, nullptr);
}

void RemoveFileOnEndingSignal(const std::string& path) {
    const EndingSignalsHeld held;
    Name(g_file, path);
}

void RemoveFolderOnEndingSignal(const std::string& path) {
    const EndingSignalsHeld held;
    Name(g_folder, path);
    // Never to itself, where the module and the program share one copy.
    if (g_program != nullptr && g_program != &RemoveFolderOnEndingSignal)
        g_program(path);
}

void HandFolderNamesTo(FolderWatch program) {
    g_program = program;
}

} // namespace filesafety
