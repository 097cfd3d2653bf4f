// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What the reader and the writer share of GDAL: its drivers registered once, its warnings on
// standard error, its failures read back as text, and writes whose failures are kept.

#include <gdal_priv.h>
#include <ogrsf_frmts.h>

#include <cstddef>
#include <string>
#include <string_view>

namespace gis {

// Registers GDAL's drivers and the error handler, once per process.
void UseGdal();

// GDAL's word for the last failure since the last ResetGdalError, or fallback when it gave none.
std::string GdalError(const std::string& fallback);
void ResetGdalError();
bool GdalFailed();

// Drivers that write their file from start to end without seeking, holding a feature at a time.
bool Streams(std::string_view driver);

// The first vector driver, in GDAL's order, whose extensions include that of path; only those
// that create datasets when creating is set, and among them one that streams before one that
// does not (.kml: KML, which writes a feature at a time, before LIBKML, which holds the whole
// document until it closes). Empty when none.
std::string DriverClaiming(const std::string& path, bool creating);

// A warning or failure of GDAL as it is shown: at most this many bytes of it, so that a value
// quoted whole (a 50 MB string truncated by a driver) does not flood standard error.
inline constexpr std::size_t ShownMessageBytes = 400;
std::string ShownMessage(const std::string& message);

// Many drivers do not look at what their writes return: a full disk leaves a cut file that
// they close as if whole. The same local file under CheckedPath(path) is written through a
// handle that keeps the first write, flush or close that fails; standard output (/vsistdout/)
// is always written so. WriteFailure() is the errno of the first failure since
// ResetWriteFailure(), 0 while there is none.
std::string CheckedPath(const std::string& path);
void ResetWriteFailure();
int WriteFailure();
// Flushes standard output, keeping a failure as WriteFailure().
void FlushStandardOutput();

} // namespace gis
