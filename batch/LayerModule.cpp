// SPDX-License-Identifier: GPL-3.0-or-later
#include "batch/LayerModule.h"

#include "calc/TextCase.h"

#include <array>
#include <cerrno>
#include <climits>
#include <cstring>
#include <filesystem>
#include <system_error>

#include <dlfcn.h>
#include <unistd.h>

namespace batch {

namespace {

namespace fs = std::filesystem;

bool IsStandardStream(const std::string& name) {
    return name.empty() || name == "-";
}

// A name of the CSV that the survey program reads itself.
bool ReadsAsCsv(const std::string& path) {
    const std::string extension = calc::FoldedCase(fs::path(path).extension().string());
    return extension == ".csv" || extension == ".tsv" || extension == ".txt" || extension == ".psv";
}

// A GIS format other than the CSV that the survey program reads itself.
bool NamesLayerFormat(const std::string& path) {
    const std::string extension = fs::path(path).extension().string();
    if (extension.size() < 2 || ReadsAsCsv(path))
        return false;
    // GDAL's drivers decide the rest. Without the module the run is taken to be over layers,
    // and ends with the reason.
    std::string unopened;
    const LayerRows* rows = OpenLayerRows(unopened);
    return rows == nullptr || rows->ReadsAsLayer(path);
}

struct OpenedModule {
    const LayerRows* rows = nullptr;
    std::string error;
};

// The folders the module is looked for in: the program's own, where the build tree puts it,
// then the installed one, named from the program's. None, with the reason, when the program's
// own is not known.
std::vector<fs::path> ModuleFolders(std::string& reason) {
    char program[PATH_MAX + 1];
    const ssize_t size = readlink("/proc/self/exe", program, PATH_MAX);
    if (size <= 0) {
        reason = std::string("the program's folder is not known (/proc/self/exe: ") +
                 std::strerror(errno) + ")";
        return {};
    }
    const fs::path folder =
        fs::path(std::string(program, static_cast<std::size_t>(size))).parent_path();
    return {folder, (folder / VELTRUM_MODULE_DIR_FROM_PROGRAM).lexically_normal()};
}

OpenedModule OpenModule() {
    OpenedModule opened;
    std::string reasons;
    for (const fs::path& folder : ModuleFolders(reasons)) {
        const std::string path = (folder / LayerModuleFile).string();
        std::string reason;
        if (void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL)) {
            dlerror();
            const auto entry =
                reinterpret_cast<LayerModuleEntry>(dlsym(module, LayerModuleEntryName));
            const char* lookup = dlerror();
            opened.rows = entry && !lookup ? entry(VELTRUM_VERSION) : nullptr;
            if (opened.rows)
                return opened;
            reason =
                lookup ? std::string(lookup)
                       : path + ": made for another version of the program than " + VELTRUM_VERSION;
            dlclose(module);
        } else {
            const char* why = dlerror();
            reason = why ? why : path + ": cannot be opened";
        }
        reasons += (reasons.empty() ? "" : "; ") + reason;
    }
    opened.error = std::string("cannot open ") + LayerModuleFile +
                   ", which reads and writes GIS layers: " + reasons;
    return opened;
}

} // namespace

const LayerRows* OpenLayerRows(std::string& error) {
    static const OpenedModule opened = OpenModule();
    error = opened.error;
    return opened.rows;
}

bool RunsOverLayers(const Options& options) {
    if (options.layers.Given())
        return true;
    if (!IsStandardStream(options.input)) {
        std::error_code error;
        if (fs::is_directory(options.input, error) || NamesLayerFormat(options.input))
            return true;
    }
    return !IsStandardStream(options.output) && NamesLayerFormat(options.output);
}

bool ReadsTableItself(const Options& options) {
    if (IsStandardStream(options.input))
        return false;
    std::error_code error;
    return !fs::is_directory(options.input, error) && ReadsAsCsv(options.input);
}

bool WritesTableItself(const Options& options) {
    const std::string& format = options.layers.format;
    if (!format.empty())
        return calc::FoldedCase(format) == "csv";
    return IsStandardStream(options.output) || ReadsAsCsv(options.output);
}

std::string TableOptionsFault(const Options& options) {
    const LayerOptions& layers = options.layers;
    if (!layers.openOptions.empty())
        return options.input + " is a table that veltrum-batch reads itself, not through GDAL: " +
               "--open-option does not apply to it";
    const std::string stem = fs::path(options.input).stem().string();
    if (!layers.layer.empty() && calc::FoldedCase(layers.layer) != calc::FoldedCase(stem))
        return options.input + " has no layer " + layers.layer + "; its layers: " + stem;
    return {};
}

char TableDelimiter(const Options& options, int fd) {
    // The header: the bytes up to the first line end outside quotes.
    char bytes[65536];
    const ssize_t size = pread(fd, bytes, sizeof bytes, 0);
    if (size <= 0)
        return options.delimiter;
    std::array<std::size_t, 256> counts{};
    bool quoted = false;
    for (ssize_t i = 0; i < size; ++i) {
        const unsigned char c = static_cast<unsigned char>(bytes[i]);
        if (c == '"')
            quoted = !quoted;
        else if (!quoted && (c == '\n' || c == '\r'))
            break;
        else if (!quoted)
            ++counts[c];
    }
    if (options.delimiter != ',' || counts[','] > 0)
        return options.delimiter;
    for (const char other : {';', '\t', '|'})
        if (counts[static_cast<unsigned char>(other)] > 0)
            return other;
    return options.delimiter;
}

} // namespace batch
