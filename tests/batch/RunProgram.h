// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Runs the built veltrum-batch as a user would, without a shell: the arguments go to the
// program as they are, standard input comes from a file, and both outputs are caught.

#include "tests/support/TempFolder.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern char** environ;

namespace batchtest {

struct Finished {
    int status = -1; // the exit status, or -1 when the program did not exit normally
    std::string out;
    std::string err;
};

inline std::string ReadWhole(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void WriteWhole(const std::filesystem::path& file, const std::string& bytes) {
    std::ofstream(file, std::ios::binary) << bytes;
}

using testsupport::TempFolder;

// The program's path and args as execve takes them.
class CommandLine {
public:
    explicit CommandLine(const std::vector<std::string>& args) : m_all{VELTRUM_BATCH_PROGRAM} {
        m_all.insert(m_all.end(), args.begin(), args.end());
        for (std::string& a : m_all)
            m_argv.push_back(a.data());
        m_argv.push_back(nullptr);
    }
    char* const* Argv() { return m_argv.data(); }

private:
    std::vector<std::string> m_all;
    std::vector<char*> m_argv;
};

// stdinBytes are written to a file in the folder and given as standard input.
inline Finished RunBatch(const std::vector<std::string>& args, const TempFolder& folder,
                         const std::string& stdinBytes = "") {
    const std::filesystem::path in = folder / ".stdin";
    const std::filesystem::path out = folder / ".stdout";
    const std::filesystem::path err = folder / ".stderr";
    WriteWhole(in, stdinBytes);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, in.c_str(), O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);

    CommandLine command(args);

    Finished done;
    pid_t pid = 0;
    if (posix_spawn(&pid, VELTRUM_BATCH_PROGRAM, &actions, nullptr, command.Argv(), environ) == 0) {
        int wstatus = 0;
        if (waitpid(pid, &wstatus, 0) == pid && WIFEXITED(wstatus))
            done.status = WEXITSTATUS(wstatus);
    }
    posix_spawn_file_actions_destroy(&actions);
    done.out = ReadWhole(out);
    done.err = ReadWhole(err);
    return done;
}

// How the program is started where it matters: standard output a pipe, a file-size limit
// (ulimit -f), signals ignored as nohup ignores SIGHUP.
struct Start {
    bool stdoutPipe = false;
    rlim_t fileSizeLimit = RLIM_INFINITY;
    std::vector<int> ignored;
};

// Starts the program as RunBatch does, with start's settings; stdinPath names its standard
// input. The parent reads a piped standard output into out. Returns the child's id.
inline pid_t SpawnBatch(const std::vector<std::string>& args, const TempFolder& folder,
                        const std::string& stdinPath, const Start& start, int& pipeRead) {
    const std::string out = (folder / ".stdout").string();
    const std::string err = (folder / ".stderr").string();
    CommandLine command(args);
    int pipeEnds[2] = {-1, -1};
    if (start.stdoutPipe && pipe(pipeEnds) != 0)
        return -1;
    const pid_t pid = fork();
    if (pid == 0) {
        // Only what is safe between fork and exec.
        const int in = open(stdinPath.c_str(), O_RDONLY);
        const int o =
            start.stdoutPipe ? pipeEnds[1] : open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int e = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (in < 0 || o < 0 || e < 0 || dup2(in, 0) < 0 || dup2(o, 1) < 0 || dup2(e, 2) < 0)
            _exit(127);
        if (start.stdoutPipe)
            close(pipeEnds[0]);
        const rlimit limit{start.fileSizeLimit, start.fileSizeLimit};
        if (start.fileSizeLimit != RLIM_INFINITY && setrlimit(RLIMIT_FSIZE, &limit) != 0)
            _exit(127);
        for (const int s : start.ignored)
            signal(s, SIG_IGN);
        execve(VELTRUM_BATCH_PROGRAM, command.Argv(), environ);
        _exit(127);
    }
    pipeRead = pipeEnds[0];
    if (start.stdoutPipe)
        close(pipeEnds[1]);
    return pid;
}

inline Finished RunBatchWith(const std::vector<std::string>& args, const TempFolder& folder,
                             const std::string& stdinBytes, const Start& start) {
    const std::filesystem::path in = folder / ".stdin";
    WriteWhole(in, stdinBytes);
    int pipeRead = -1;
    const pid_t pid = SpawnBatch(args, folder, in.string(), start, pipeRead);
    Finished done;
    if (pid < 0)
        return done;
    if (pipeRead >= 0) {
        char buffer[4096];
        for (ssize_t n; (n = read(pipeRead, buffer, sizeof buffer)) != 0;) {
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0)
                break;
            done.out.append(buffer, static_cast<std::size_t>(n));
        }
        close(pipeRead);
    }
    int wstatus = 0;
    if (waitpid(pid, &wstatus, 0) == pid && WIFEXITED(wstatus))
        done.status = WEXITSTATUS(wstatus);
    if (pipeRead < 0)
        done.out = ReadWhole(folder / ".stdout");
    done.err = ReadWhole(folder / ".stderr");
    return done;
}

} // namespace batchtest
