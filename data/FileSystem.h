#pragma once
// How the readers reach files in the working directory; tests count or fake the opens.

#include <istream>
#include <memory>
#include <string>

namespace data {

class FileSystem {
public:
    virtual ~FileSystem() = default;
    // The file, opened for reading in binary mode, or null when it cannot be opened.
    virtual std::unique_ptr<std::istream> Open(const std::string& name) = 0;
    // The folder that names are relative to, for messages.
    virtual std::string WorkingDirectory() const = 0;
};

// The real working directory of the process.
class WorkingDirectoryFiles : public FileSystem {
public:
    std::unique_ptr<std::istream> Open(const std::string& name) override;
    std::string WorkingDirectory() const override;
};

} // namespace data
