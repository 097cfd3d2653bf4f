// SPDX-License-Identifier: GPL-3.0-or-later
#include "Gdal.h"

#include "calc/TextCase.h"

#include <cpl_error.h>
#include <cpl_string.h>
#include <cpl_vsi_virtual.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <memory>
#include <mutex>
#include <set>

#include <unistd.h>

namespace gis {

namespace {

// A warning is said once: a layer of a million features with the same field truncated would
// otherwise say it a million times. Failures are not printed here: the caller reports them.
void CPL_STDCALL SayWarnings(CPLErr level, CPLErrorNum, const char* message) {
    static std::mutex lock;
    static std::set<std::string> said;
    if (level != CE_Warning || message == nullptr)
        return;
    const std::string shown = ShownMessage(message);
    const std::lock_guard<std::mutex> hold(lock);
    if (said.size() < 1000 && said.insert(shown).second)
        std::fprintf(stderr, "GDAL warning: %s\n", shown.c_str());
}

constexpr std::string_view CheckedPrefix = "/vsiveltrum_checked/";

// The errno of the first write that failed since the last reset.
std::atomic<int> firstFailure{0};

void KeepFailure(int error) {
    int none = 0;
    firstFailure.compare_exchange_strong(none, error != 0 ? error : EIO);
}

// A local file's handle whose failed writes, flushes and closes are kept.
class CheckedHandle : public VSIVirtualHandle {
public:
    explicit CheckedHandle(VSIVirtualHandle* inner) : m_inner(inner) {}
    int Seek(vsi_l_offset offset, int whence) override { return m_inner->Seek(offset, whence); }
    vsi_l_offset Tell() override { return m_inner->Tell(); }
    size_t Read(void* buffer, size_t size, size_t count) override {
        return m_inner->Read(buffer, size, count);
    }
    size_t Write(const void* buffer, size_t size, size_t count) override {
        errno = 0;
        const size_t written = m_inner->Write(buffer, size, count);
        if (written < count)
            KeepFailure(errno);
        return written;
    }
    int Eof() override { return m_inner->Eof(); }
    int Flush() override { return Checked(m_inner->Flush()); }
    int Close() override { return Checked(m_inner->Close()); }
    int Truncate(vsi_l_offset size) override { return Checked(m_inner->Truncate(size)); }
    void* GetNativeFileDescriptor() override { return m_inner->GetNativeFileDescriptor(); }

private:
    int Checked(int result) {
        if (result != 0)
            KeepFailure(errno);
        return result;
    }
    std::unique_ptr<VSIVirtualHandle> m_inner;
};

// The local file system under CheckedPrefix, each file opened through a CheckedHandle.
class CheckedFiles : public VSIFilesystemHandler {
public:
    VSIVirtualHandle* Open(const char* name, const char* access, bool setError,
                           CSLConstList options) override {
        const std::string local = Local(name);
        VSIVirtualHandle* inner = VSIFileManager::GetHandler(local.c_str())
                                      ->Open(local.c_str(), access, setError, options);
        return inner ? new CheckedHandle(inner) : nullptr;
    }
    int Stat(const char* name, VSIStatBufL* status, int flags) override {
        const std::string local = Local(name);
        return VSIFileManager::GetHandler(local.c_str())->Stat(local.c_str(), status, flags);
    }
    int Unlink(const char* name) override { return VSIUnlink(Local(name).c_str()); }
    int Mkdir(const char* name, long mode) override { return VSIMkdir(Local(name).c_str(), mode); }
    int Rmdir(const char* name) override { return VSIRmdir(Local(name).c_str()); }
    char** ReadDirEx(const char* name, int maxFiles) override {
        return VSIReadDirEx(Local(name).c_str(), maxFiles);
    }
    int Rename(const char* from, const char* to) override {
        return VSIRename(Local(from).c_str(), Local(to).c_str());
    }

private:
    static std::string Local(const char* name) {
        const std::string_view path(name);
        return std::string(path.substr(std::min(path.size(), CheckedPrefix.size())));
    }
};

// /vsistdout/'s writes go to standard output through a stream of its own, whose every write
// of its buffer to the descriptor is checked: GDAL's own handle gives a failed write back to a
// driver that does not look, and flushes the stream at its close without a word.
ssize_t WriteStandardOutput(void*, const char* buffer, size_t size) {
    size_t done = 0;
    while (done < size) {
        const ssize_t n = write(STDOUT_FILENO, buffer + done, size - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            KeepFailure(n < 0 ? errno : EIO);
            return -1;
        }
        done += static_cast<size_t>(n);
    }
    return static_cast<ssize_t>(done);
}

FILE* StandardOutputStream() {
    static FILE* const stream = [] {
        cookie_io_functions_t functions{};
        functions.write = WriteStandardOutput;
        return fopencookie(nullptr, "w", functions);
    }();
    return stream;
}

} // namespace

void UseGdal() {
    static std::once_flag once;
    std::call_once(once, [] {
        GDALAllRegister();
        CPLSetErrorHandler(SayWarnings);
        VSIFileManager::InstallHandler(std::string(CheckedPrefix), new CheckedFiles);
        if (FILE* stream = StandardOutputStream())
            VSIStdoutSetRedirection(std::fwrite, stream);
    });
}

std::string ShownMessage(const std::string& message) {
    if (message.size() <= ShownMessageBytes)
        return message;
    // Cut before a UTF-8 continuation byte, so that the text shown stays UTF-8.
    std::size_t cut = ShownMessageBytes;
    while (cut > 0 && (static_cast<unsigned char>(message[cut]) & 0xC0) == 0x80)
        --cut;
    return message.substr(0, cut) + "... (" + std::to_string(message.size() - cut) + " more bytes)";
}

std::string GdalError(const std::string& fallback) {
    const char* message = CPLGetLastErrorMsg();
    if (CPLGetLastErrorType() >= CE_Failure && message != nullptr && *message != '\0')
        return ShownMessage(message);
    return fallback;
}

void ResetGdalError() {
    CPLErrorReset();
}

bool GdalFailed() {
    return CPLGetLastErrorType() >= CE_Failure;
}

std::string CheckedPath(const std::string& path) {
    return std::string(CheckedPrefix) + path;
}

void ResetWriteFailure() {
    firstFailure = 0;
}

int WriteFailure() {
    return firstFailure;
}

void FlushStandardOutput() {
    if (FILE* stream = StandardOutputStream(); stream && std::fflush(stream) != 0)
        KeepFailure(EIO); // the write that failed kept its own reason first
}

bool Streams(std::string_view driver) {
    static constexpr std::array<std::string_view, 6> streaming = {"GeoJSON", "GeoJSONSeq", "CSV",
                                                                  "KML",     "GML",        "GPX"};
    return std::find(streaming.begin(), streaming.end(), driver) != streaming.end();
}

std::string DriverClaiming(const std::string& path, bool creating) {
    UseGdal();
    const std::size_t dot = path.find_last_of("./");
    if (dot == std::string::npos || path[dot] != '.' || dot + 1 >= path.size())
        return {};
    const std::string extension = calc::FoldedCase(path.substr(dot + 1));
    auto yes = [](const char* item) { return item != nullptr && EQUAL(item, "YES"); };
    GDALDriverManager& drivers = *GetGDALDriverManager();
    std::string claimed;
    for (int i = 0; i < drivers.GetDriverCount(); ++i) {
        GDALDriver& driver = *drivers.GetDriver(i);
        if (!yes(driver.GetMetadataItem(GDAL_DCAP_VECTOR)) ||
            (creating && !yes(driver.GetMetadataItem(GDAL_DCAP_CREATE))))
            continue;
        const char* list = driver.GetMetadataItem(GDAL_DMD_EXTENSIONS);
        if (list == nullptr)
            list = driver.GetMetadataItem(GDAL_DMD_EXTENSION);
        if (list == nullptr)
            continue;
        const CPLStringList extensions(CSLTokenizeString(list));
        for (int e = 0; e < extensions.size(); ++e) {
            if (calc::FoldedCase(extensions[e]) != extension)
                continue;
            const std::string name = driver.GetDescription();
            if (!creating || Streams(name))
                return name;
            if (claimed.empty())
                claimed = name;
        }
    }
    return claimed;
}

} // namespace gis
