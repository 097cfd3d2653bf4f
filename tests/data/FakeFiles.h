#pragma once
// Files served from strings, so a loader test states the whole file it reads.

#include "data/FileSystem.h"

#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace data {

class FakeFiles : public FileSystem {
public:
    std::unique_ptr<std::istream> Open(const std::string& name) override {
        opened.push_back(name);
        const auto found = files.find(name);
        if (found == files.end()) {
            return nullptr;
        }
        return std::make_unique<std::istringstream>(found->second, std::ios::in | std::ios::binary);
    }
    std::string WorkingDirectory() const override { return folder; }

    std::map<std::string, std::string> files;
    std::string folder = "/home/surveyor/trees";
    std::vector<std::string> opened;
};

} // namespace data
