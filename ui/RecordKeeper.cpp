// SPDX-License-Identifier: GPL-3.0-or-later
// What "Print results", "DataBase" and the menu entry for the survey file do with the record of
// the estimate.

#include "calc/Estimate.h"
#include "calc/NumberText.h"
#include "ui/FixedValues.h"
#include "ui/Record.h"

namespace ui {

namespace {

// Connects the two result buttons and the survey menu entry to printing and to the survey file.
// Each button click takes a fresh record from the window and hands it on; an unfinished entry
// gives no record and the click then does nothing more than show its help topic. The chosen survey
// file is remembered between clicks, as are the last recorded estimate, its file and the tree
// count, which together stop a repeated click from recording the same tree twice.
constexpr const char* PrintTitle = "Print results";
constexpr const char* SurveyTitle = "Survey database";

// The singular is for exactly one: 0 gives "0 trees", 1 gives "1 tree".
std::string TreesText(std::int64_t trees) {
    return calc::WholeNumberForm(trees) + (trees == 1 ? " tree" : " trees");
}

} // namespace

RecordKeeper::RecordKeeper(WindowModel& model, const EntryState& entry,
                           const data::SpeciesData& species, CurrentTopic& topic)
    : m_model(model), m_entry(entry), m_species(species), m_topic(topic) {
    // The handlers capture this, so the keeper must stay alive and at the same address for as long
    // as the model can deliver clicks.
    Form1Window& f = m_model.Form1;
    // The topic first, so that with help on the user reads what the button does as it does it.
    m_model.On(f.PrintData).Click = [this] {
        m_topic.Show(PrintDataTopic);
        PrintResults(Current());
    };
    m_model.On(f.DataBase).Click = [this] {
        m_topic.Show(DataBaseTopic);
        RecordInSurvey(Current());
    };
    m_model.OnClick(f.MenuFileSurvey) = [this] { ChooseSurveyFile(); };
}

std::optional<Record> RecordKeeper::Current() const {
    return RecordOf(m_model.Form1, m_entry, m_species, m_model.Services());
}

void RecordKeeper::PrintResults(const std::optional<Record>& record) {
    if (!record || !m_services.printer)
        return;
    // Only a failure is reported; with any other outcome the method ends silently.
    const PrintResult result = m_services.printer->Print(*record);
    if (result.outcome == PrintOutcome::Failed)
        m_model.MessageBox(PrintTitle, "The record could not be printed: " + result.reason,
                           MessageIcon::Critical);
}

void RecordKeeper::ChooseSurveyFile() {
    if (!m_services.surveyFiles)
        return;
    // When no path comes back, the file chosen earlier stays in use.
    if (const std::optional<std::string> path =
            m_services.surveyFiles->ChooseSurveyFile(m_surveyFile))
        m_surveyFile = *path;
}

void RecordKeeper::RecordInSurvey(const std::optional<Record>& record) {
    if (!record || !m_services.survey)
        return;
    if (m_surveyFile.empty())
        ChooseSurveyFile();
    // Still empty means that no file was chosen; nothing is recorded and the next click asks
    // again.
    if (m_surveyFile.empty())
        return;

    // Only the latest recorded estimate is compared, and only for the same file. After recording A
    // and then B, a further A passes this test, and so does A once another file is chosen.
    if (m_lastRecorded && m_lastFile == m_surveyFile && m_lastRecorded->SameEstimate(*record)) {
        m_model.MessageBox(SurveyTitle,
                           "This estimate is already recorded in " + m_surveyFile +
                               ", which holds " + TreesText(m_lastTrees) +
                               ". Change the entry or the notes to record another tree.",
                           MessageIcon::Information);
        return;
    }

    const SurveyResult result = m_services.survey->Append(m_surveyFile, *record);
    if (!result.recorded) {
        // The next click asks for a file again, so that another one can be tried.
        const std::string file = m_surveyFile;
        m_surveyFile.clear();
        m_model.MessageBox(SurveyTitle,
                           "The tree could not be recorded in " + file + ": " + result.reason +
                               "\n\nThe file is as it was, and the estimate is still on the "
                               "screen: click DataBase to choose another file.",
                           MessageIcon::Critical);
        return;
    }
    // Remembered only after a successful append, so that a failed one can be tried again without
    // being taken for a repeat.
    m_lastRecorded = *record;
    m_lastFile = m_surveyFile;
    m_lastTrees = result.trees;

    std::string text = "The tree is recorded in " + m_surveyFile + ", which now holds " +
                       TreesText(result.trees) + ".";
    // The tree is already recorded at this point; the missing point only adds a paragraph to the
    // message.
    if (!record->point)
        text += "\n\nThe grid reference \"" + record->gridReference +
                "\" is not an Ordnance Survey grid reference (two letters and 2 to 10 digits, "
                "such as TQ 3080), so the tree has no point on a map; the reference is kept as "
                "text.";
    m_model.MessageBox(SurveyTitle, text, MessageIcon::Information);
}

} // namespace ui
