// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Files held in memory by name, so that a test states the whole of every file it reads. Every
// open is recorded, so that a test can tell what was read, in what order and how often.

#include "data/FileSystem.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace testsupport {

class MemoryFiles : public data::FileSystem {
public:
    std::map<std::string, std::string> files;
    std::string folder = "/home/surveyor/trees";
    std::map<std::string, int> opens;
    std::vector<std::string> opened;

    std::unique_ptr<data::InputFile> Open(const std::string& name) override {
        ++opens[name];
        opened.push_back(name);
        const auto found = files.find(name);
        if (found == files.end())
            return nullptr;
        return std::make_unique<data::MemoryFile>(found->second);
    }
    std::string WorkingDirectory() const override { return folder; }
};

} // namespace testsupport
