// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Files that are not regular files, made at test time where a data file or a picture is looked
// for. Each returns an empty text, or what went wrong.

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace robustness {

enum class Special { Fifo, Socket, DevZeroLink };

inline std::string MakeSpecial(const std::filesystem::path& path, Special made) {
    switch (made) {
    case Special::Fifo:
        return ::mkfifo(path.c_str(), 0644) == 0 ? "" : std::strerror(errno);
    case Special::Socket: {
        const int s = ::socket(AF_UNIX, SOCK_STREAM, 0);
        if (s < 0)
            return std::strerror(errno);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
        const bool bound = ::bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
        const std::string error = bound ? "" : std::strerror(errno);
        ::close(s);
        return error;
    }
    case Special::DevZeroLink: {
        std::error_code error;
        std::filesystem::create_symlink("/dev/zero", path, error);
        return error ? error.message() : "";
    }
    }
    return "not made";
}

} // namespace robustness
