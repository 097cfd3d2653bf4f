// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// How the readers reach the files of the data folder; tests count or fake the opens.

#include <cstddef>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>

namespace data {

// A file open for reading: its bytes in order, read straight into the caller's buffer. No C++
// stream is used, so that reading the data files sets up no C++ locale.
class InputFile {
public:
    virtual ~InputFile() = default;
    InputFile() = default;
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;
    // Up to size bytes into buffer: the number read, fewer than size only at the end of the
    // file, and 0 there. A read error ends the file where it happened.
    virtual std::size_t Read(char* buffer, std::size_t size) = 0;
    // The system's error number of the read that ended the file early; 0 while none has.
    virtual int ReadError() const { return 0; }
};

// Bytes held in memory, read as a file.
class MemoryFile : public InputFile {
public:
    explicit MemoryFile(std::string bytes) : m_bytes(std::move(bytes)) {}
    std::size_t Read(char* buffer, std::size_t size) override;

private:
    std::string m_bytes;
    std::size_t m_at = 0;
};

// Why a file cannot be used.
enum class OpenFailure {
    None,
    Missing,    // no such file, or a folder of that name
    NotRegular, // a FIFO, a socket or a device
    Unreadable, // the system refused to open it; OpenedFile::reason says why
};

struct OpenedFile {
    std::unique_ptr<InputFile> stream; // the file opened; null when it cannot be used
    OpenFailure failure = OpenFailure::None;
    std::string reason; // the system's words, "permission denied"
};

class FileSystem {
public:
    virtual ~FileSystem() = default;
    // The file, opened for reading, or null when it cannot be opened.
    virtual std::unique_ptr<InputFile> Open(const std::string& name) = 0;
    // As Open, with the reason when the file cannot be used. A file system that cannot tell
    // calls every file that does not open missing.
    virtual OpenedFile OpenWithReason(const std::string& name);
    // The folder that names are relative to, for messages.
    virtual std::string WorkingDirectory() const = 0;
};

// The real files of one folder: the folder given, or the working directory of the process when
// none is. Only regular files are opened, and never in a way that waits: a FIFO or a device in
// place of a file is refused, not read.
class FolderFiles : public FileSystem {
public:
    FolderFiles() = default;
    explicit FolderFiles(std::filesystem::path folder);

    std::unique_ptr<InputFile> Open(const std::string& name) override;
    OpenedFile OpenWithReason(const std::string& name) override;
    std::string WorkingDirectory() const override;

private:
    std::filesystem::path m_folder; // empty: the working directory
};

// A regular file opened for reading: open(2) without blocking, then what was opened is checked,
// so that a file swapped for a FIFO between a look and the open cannot slip through.
struct RegularFile {
    int descriptor = -1; // the caller's to close; -1 on failure
    OpenFailure failure = OpenFailure::None;
    int error = 0; // errno, for OpenFailure::Unreadable
};
RegularFile OpenRegularFile(const std::string& path);

} // namespace data
