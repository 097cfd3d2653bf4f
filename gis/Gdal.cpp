// SPDX-License-Identifier: GPL-3.0-or-later
#include "Gdal.h"

#include "calc/TextCase.h"

#include <cpl_error.h>
#include <cpl_string.h>

#include <cstdio>
#include <mutex>
#include <set>

namespace gis {

namespace {

// A warning is said once: a layer of a million features with the same field truncated would
// otherwise say it a million times. Failures are not printed here: the caller reports them.
void CPL_STDCALL SayWarnings(CPLErr level, CPLErrorNum, const char* message) {
    static std::mutex lock;
    static std::set<std::string> said;
    if (level != CE_Warning || message == nullptr)
        return;
    const std::lock_guard<std::mutex> hold(lock);
    if (said.size() < 1000 && said.insert(message).second)
        std::fprintf(stderr, "GDAL warning: %s\n", message);
}

} // namespace

void UseGdal() {
    static std::once_flag once;
    std::call_once(once, [] {
        GDALAllRegister();
        CPLSetErrorHandler(SayWarnings);
    });
}

std::string GdalError(const std::string& fallback) {
    const char* message = CPLGetLastErrorMsg();
    if (CPLGetLastErrorType() >= CE_Failure && message != nullptr && *message != '\0')
        return message;
    return fallback;
}

void ResetGdalError() {
    CPLErrorReset();
}

bool GdalFailed() {
    return CPLGetLastErrorType() >= CE_Failure;
}

std::string DriverClaiming(const std::string& path, bool creating) {
    UseGdal();
    const std::size_t dot = path.find_last_of("./");
    if (dot == std::string::npos || path[dot] != '.' || dot + 1 >= path.size())
        return {};
    const std::string extension = calc::FoldedCase(path.substr(dot + 1));
    auto yes = [](const char* item) { return item != nullptr && EQUAL(item, "YES"); };
    GDALDriverManager& drivers = *GetGDALDriverManager();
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
        for (int e = 0; e < extensions.size(); ++e)
            if (calc::FoldedCase(extensions[e]) == extension)
                return driver.GetDescription();
    }
    return {};
}

} // namespace gis
