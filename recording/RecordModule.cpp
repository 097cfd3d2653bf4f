// SPDX-License-Identifier: GPL-3.0-or-later
// The module that the window opens the first time "DataBase" is pressed, so that GDAL is not
// loaded at start-up. Its one entry is looked up by name; the window declares the same
// signature where it opens the module.

#include "SurveyRecord.h"

extern "C" __attribute__((visibility("default"))) void
VeltrumAppendRecord(const std::string& path, const ui::Record& record, ui::SurveyResult& result) {
    const gis::SurveyAppend added =
        gis::AppendToSurvey(path, recording::SurveyTreeOf(record, recording::TimeOfRecording()));
    result.recorded = added.added;
    result.reason = added.reason;
    result.trees = added.trees;
}
