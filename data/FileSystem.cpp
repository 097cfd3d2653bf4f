#include "data/FileSystem.h"

#include <filesystem>
#include <fstream>
#include <system_error>

namespace data {

std::unique_ptr<std::istream> WorkingDirectoryFiles::Open(const std::string& name) {
    // A folder opens as a stream on Linux and then fails on the first read; call it missing.
    std::error_code error;
    if (std::filesystem::is_directory(name, error)) {
        return nullptr;
    }
    auto file = std::make_unique<std::ifstream>(name, std::ios::in | std::ios::binary);
    if (!file->is_open()) {
        return nullptr;
    }
    return file;
}

std::string WorkingDirectoryFiles::WorkingDirectory() const {
    std::error_code error;
    const std::filesystem::path folder = std::filesystem::current_path(error);
    return error ? std::string(".") : folder.string();
}

} // namespace data
