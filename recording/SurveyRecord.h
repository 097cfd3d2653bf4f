// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The record of an estimate as a feature of the survey database: the survey table's columns,
// the estimate's fields with the names and types that veltrum-batch writes, the grid
// reference's precision, the time of recording and the program's version.

#include "gis/SurveyDatabase.h"
#include "ui/Record.h"

#include <string>

namespace recording {

// recordedAt: "yyyy-mm-ddThh:mm:ssZ".
gis::SurveyTree SurveyTreeOf(const ui::Record& record, const std::string& recordedAt);

// Now, in that form.
std::string TimeOfRecording();

} // namespace recording
