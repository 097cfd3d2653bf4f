// SPDX-License-Identifier: GPL-3.0-or-later
#include "data/FileSystem.h"

#include <array>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <streambuf>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>
#include <utility>

namespace data {

namespace {

// A stream over a file descriptor that it owns and closes. The standard library has no way to
// build a stream on a descriptor, and the file has to be read from the descriptor that was
// checked, not opened again by name.
class DescriptorBuffer : public std::streambuf {
public:
    explicit DescriptorBuffer(int descriptor) : m_descriptor(descriptor) {}
    ~DescriptorBuffer() override { ::close(m_descriptor); }
    DescriptorBuffer(const DescriptorBuffer&) = delete;
    DescriptorBuffer& operator=(const DescriptorBuffer&) = delete;

protected:
    int_type underflow() override {
        ssize_t got = 0;
        do {
            got = ::read(m_descriptor, m_buffer.data(), m_buffer.size());
        } while (got < 0 && errno == EINTR);
        // A read error ends the file where it happened; the reader then reports what is missing.
        if (got <= 0) {
            return traits_type::eof();
        }
        setg(m_buffer.data(), m_buffer.data(), m_buffer.data() + got);
        return traits_type::to_int_type(m_buffer[0]);
    }

private:
    int m_descriptor;
    std::array<char, 64 * 1024> m_buffer{};
};

class DescriptorStream : public std::istream {
public:
    explicit DescriptorStream(int descriptor) : std::istream(nullptr), m_buffer(descriptor) {
        rdbuf(&m_buffer);
    }

private:
    DescriptorBuffer m_buffer;
};

std::string Reason(int error) {
    std::string text = std::strerror(error);
    if (!text.empty()) {
        text.front() = static_cast<char>(std::tolower(static_cast<unsigned char>(text.front())));
    }
    return text;
}

} // namespace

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

std::unique_ptr<std::istream> FolderFiles::Open(const std::string& name) {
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
        opened.stream = std::make_unique<DescriptorStream>(file.descriptor);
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
