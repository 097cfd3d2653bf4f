// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The record of a finished estimate, which "Print results" prints and "DataBase" adds to a
// survey database, and the services that do the printing and the writing. The window model
// decides when an estimate is finished and what its record holds; the printer, the choice of
// the survey file and the survey database itself sit behind the interfaces below, done by the
// desktop binding and by fakes in the tests.

#include "calc/AgeCalculation.h"
#include "calc/GridReference.h"
#include "data/SpeciesData.h"
#include "ui/CurrentTopic.h"
#include "ui/EntryState.h"
#include "ui/Platform.h"
#include "ui/WindowModel.h"
#include "ui/Windows.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace ui {

// The program's version, as --version gives it.
extern const char* const ProgramVersion;

// One figure of the estimate as the window shows it: its name, its text and its unit.
struct RecordFigure {
    std::string name;
    std::string text;
    std::string unit; // empty for a year
    bool operator==(const RecordFigure&) const = default;
};

struct Record {
    std::string treeType;
    std::string species;
    std::string location;
    std::string gridReference;            // as typed
    std::optional<calc::GridPoint> point; // empty when it is not an OS grid reference
    std::string measureDate;              // as the window shows it
    std::string isoDate;                  // yyyy-mm-dd; empty when the date cannot be read back
    std::string category;
    std::string unit;       // one of calc::UnitNames
    std::string girth;      // as the field shows it, in the unit
    std::string girthShown; // the same with "." for the point, as the survey program writes it
    std::int16_t declineYears = 0;

    // The figures, as values and in the order and words of the window: core age, ring width,
    // core area, annual increment, diameter, radius, basal area, basal area less core, outer
    // stem age, the age and the planting year.
    calc::CoreFigures core;
    calc::OuterFigures outer;
    std::int16_t age = 0;
    std::int16_t planted = 0;
    std::vector<RecordFigure> figures;

    std::string notes;
    std::shared_ptr<const Image> picture; // null when the tree type has none
    std::string version = ProgramVersion;

    // The same estimate: every field the user entered and every figure; the picture goes with
    // the tree type.
    bool SameEstimate(const Record& other) const;
};

// The record of the estimate on the main window, or none while the estimate is not finished:
// the decline years accepted and nothing entered again since, so that every figure is on
// screen, in black, and belongs to the entry shown.
std::optional<Record> RecordOf(const Form1Window& form, const EntryState& entry,
                               const data::SpeciesData& species, const Platform& platform);

enum class PrintOutcome { Printed, Cancelled, Failed };
struct PrintResult {
    PrintOutcome outcome = PrintOutcome::Failed;
    std::string reason; // for a failure, in words for the user
};

// Prints one record on a page, through the desktop's print dialog.
class RecordPrinter {
public:
    virtual ~RecordPrinter() = default;
    virtual PrintResult Print(const Record& record) = 0;
};

// Asks the user for the survey database to record into: a new file or an existing one, whose
// trees are kept. Empty when the user cancels.
class SurveyFileChooser {
public:
    virtual ~SurveyFileChooser() = default;
    virtual std::optional<std::string> ChooseSurveyFile(const std::string& current) = 0;
};

struct SurveyResult {
    bool recorded = false;
    std::string reason;     // why not, in words for the user; the file is as it was
    std::int64_t trees = 0; // the trees the file holds once recorded
};

// Adds one record to a survey database as one transaction.
class SurveyStore {
public:
    virtual ~SurveyStore() = default;
    virtual SurveyResult Append(const std::string& path, const Record& record) = 0;
};

struct RecordServices {
    RecordPrinter* printer = nullptr;
    SurveyFileChooser* surveyFiles = nullptr;
    SurveyStore* survey = nullptr;
};

// What the two buttons and the menu entry do with the record: a click on either button shows
// its help topic, then prints the record or adds it to the survey file of this run (asking for
// one the first time); the menu entry chooses another survey file. Without a finished estimate
// the buttons do nothing more. Every message goes through the platform's message boxes.
class RecordKeeper {
public:
    // The entry and the species data are read at each click.
    RecordKeeper(WindowModel& model, const EntryState& entry, const data::SpeciesData& species,
                 CurrentTopic& topic);
    RecordKeeper(const RecordKeeper&) = delete;
    RecordKeeper& operator=(const RecordKeeper&) = delete;

    void SetServices(RecordServices services) { m_services = services; }
    const std::string& SurveyFile() const { return m_surveyFile; }

private:
    // Nothing happens without a record.
    void PrintResults(const std::optional<Record>& record);
    void RecordInSurvey(const std::optional<Record>& record);
    // Asks for the file the next records go to; cancelling keeps the current one.
    void ChooseSurveyFile();
    std::optional<Record> Current() const;

    WindowModel& m_model;
    const EntryState& m_entry;
    const data::SpeciesData& m_species;
    CurrentTopic& m_topic;
    RecordServices m_services;
    std::string m_surveyFile;
    // The last record added and the file it went to: the same estimate is not added twice.
    std::optional<Record> m_lastRecorded;
    std::string m_lastFile;
    std::int64_t m_lastTrees = 0;
};

} // namespace ui
