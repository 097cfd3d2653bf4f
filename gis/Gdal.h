// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What the reader and the writer share of GDAL: its drivers registered once, its warnings on
// standard error, its failures read back as text.

#include <gdal_priv.h>
#include <ogrsf_frmts.h>

#include <string>

namespace gis {

// Registers GDAL's drivers and the error handler, once per process.
void UseGdal();

// GDAL's word for the last failure since the last ResetGdalError, or fallback when it gave none.
std::string GdalError(const std::string& fallback);
void ResetGdalError();
bool GdalFailed();

// The first vector driver, in GDAL's order, whose extensions include that of path; only those
// that create datasets when creating is set. Empty when none.
std::string DriverClaiming(const std::string& path, bool creating);

} // namespace gis
