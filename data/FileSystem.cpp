// SPDX-License-Identifier: GPL-3.0-or-later
#include "data/FileSystem.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>
#include <utility>

namespace data {

namespace {

// A file descriptor that it owns and closes, read with read(2). The file is read from the
// descriptor that was checked, not opened again by name.
class DescriptorFile : public InputFile {
public:
    explicit DescriptorFile(int descriptor) : m_descriptor(descriptor) {}
    ~DescriptorFile() override { ::close(m_descriptor); }

    std::size_t Read(char* buffer, std::size_t size) override {
        std::size_t done = 0;
        while (done < size) {
            const ssize_t got = ::read(m_descriptor, buffer + done, size - done);
            if (got < 0 && errno == EINTR)
                continue;
            // A read error ends the file where it happened; the reader then reports what is
            // missing, or the error itself (ReadError).
            if (got < 0)
                m_error = errno;
            if (got <= 0)
                break;
            done += static_cast<std::size_t>(got);
        }
        return done;
    }
    int ReadError() const override { return m_error; }

private:
    int m_descriptor;
    int m_error = 0;
};

std::string Reason(int error) {
    std::string text = std::strerror(error);
    if (!text.empty()) {
        text.front() = static_cast<char>(std::tolower(static_cast<unsigned char>(text.front())));
    }
    return text;
}

} // namespace

std::size_t MemoryFile::Read(char* buffer, std::size_t size) {
    const std::size_t count = std::min(size, m_bytes.size() - m_at);
    m_bytes.copy(buffer, count, m_at);
    m_at += count;
    return count;
}

OpenedFile FileSystem::OpenWithReason(const std::string& name) {
    OpenedFile opened;
    opened.stream = Open(name);
    if (!opened.stream) {
        opened.failure = OpenFailure::Missing;
    }
    return opened;
}

RegularFile OpenRegularFile(const std::string& path) {
    RegularFile file;
    // O_NONBLOCK: opening a FIFO for reading would otherwise wait for a writer, for ever.
    const int descriptor = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (descriptor < 0) {
        file.error = errno;
        if (file.error == ENOENT || file.error == ENOTDIR || file.error == ENAMETOOLONG) {
            file.failure = OpenFailure::Missing;
        } else if (file.error == ENXIO) {
            // What open(2) says of a socket, and of a device without a driver.
            file.failure = OpenFailure::NotRegular;
        } else {
            file.failure = OpenFailure::Unreadable;
        }
        return file;
    }
    struct stat status {};
    if (::fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode)) {
        const bool folder = S_ISDIR(status.st_mode);
        ::close(descriptor);
        file.failure = folder ? OpenFailure::Missing : OpenFailure::NotRegular;
        return file;
    }
    // A regular file never waits; the flag goes so that reads need not expect EAGAIN.
    ::fcntl(descriptor, F_SETFL, ::fcntl(descriptor, F_GETFL) & ~O_NONBLOCK);
    file.descriptor = descriptor;
    return file;
}

FolderFiles::FolderFiles(std::filesystem::path folder) : m_folder(std::move(folder)) {}

std::unique_ptr<InputFile> FolderFiles::Open(const std::string& name) {
    return OpenWithReason(name).stream;
}

OpenedFile FolderFiles::OpenWithReason(const std::string& name) {
    const RegularFile file = OpenRegularFile(m_folder.empty() ? name : (m_folder / name).string());
    OpenedFile opened;
    opened.failure = file.failure;
    if (file.failure == OpenFailure::Unreadable) {
        opened.reason = Reason(file.error);
    }
    if (file.descriptor >= 0) {
        opened.stream = std::make_unique<DescriptorFile>(file.descriptor);
    }
    return opened;
}

std::string FolderFiles::WorkingDirectory() const {
    std::error_code error;
    if (m_folder.empty()) {
        const std::filesystem::path folder = std::filesystem::current_path(error);
        return error ? std::string(".") : folder.string();
    }
    const std::filesystem::path absolute = std::filesystem::absolute(m_folder, error);
    if (error)
        return m_folder.string();
    // "." gives "/folder/." and then "/folder/": messages name the folder without a final "/".
    std::string folder = absolute.lexically_normal().string();
    if (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    return folder;
}

} // namespace data
