// SPDX-License-Identifier: GPL-3.0-or-later
// The module that the window opens the first time "DataBase" is pressed, so that GDAL is not
// loaded at start-up. Its entries are looked up by name; the window declares the same
// signatures where it opens the module.

#include "SurveyRecord.h"

// The build the module is of; the program opens it only when this is its own.
extern "C" __attribute__((visibility("default"))) ui::ModuleBuild VeltrumModuleBuild() {
    constexpr std::uint64_t layout = ui::RecordLayout();
    return {ui::ProgramVersion, layout};
}

extern "C" __attribute__((visibility("default"))) void
VeltrumAppendRecord(const std::string& path, const ui::Record& record, ui::SurveyResult& result) {
    const gis::SurveyAppend added =
        gis::AppendToSurvey(path, recording::SurveyTreeOf(record, recording::TimeOfRecording()));
    result.recorded = added.added;
    result.reason = added.reason;
    result.trees = added.trees;
}
