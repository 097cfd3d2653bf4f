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

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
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

// A member added here goes into RecordLayout below as well.
struct Record {
    std::string treeType;
    std::string species;
    std::string location;
    std::string gridReference;            // as typed
    std::optional<calc::GridPoint> point; // empty when it is not an OS grid reference
    std::string measureDate;              // as the window shows it
    std::string isoDate;                  // yyyy-mm-dd; empty when the date cannot be read back
    std::string category;
    std::string unit;       // one of the names of calc::Units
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

// A member added here goes into RecordLayout below as well.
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

// The layout of the records that the program and the window's modules share, as this build
// compiles them: each member's name, offset, size and type, and each record's size. The modules
// are built apart from the program and read these records as their own build lays them out, so
// a module of another build would read the figures, the decline years and the version from the
// wrong places; each side computes this tag from its own headers, and the program opens a module
// only when the module's tag and version are its own.
class LayoutTag {
public:
    constexpr LayoutTag& Add(std::string_view text) {
        for (const char c : text)
            Byte(static_cast<unsigned char>(c));
        Byte(0);
        return *this;
    }
    constexpr LayoutTag& Add(std::size_t number) {
        for (int shift = 0; shift < 64; shift += 8)
            Byte(static_cast<unsigned char>(static_cast<std::uint64_t>(number) >> shift));
        return *this;
    }
    // The type as the compiler names it (which also tells the standard library's ABI), its size
    // and its alignment.
    template <class T> constexpr LayoutTag& Type() {
        return Add(std::string_view(__PRETTY_FUNCTION__)).Add(sizeof(T)).Add(alignof(T));
    }
    constexpr std::uint64_t Value() const { return m_value; }

private:
    // 64-bit FNV-1a.
    constexpr void Byte(unsigned char byte) {
        m_value ^= byte;
        m_value *= 1099511628211ULL;
    }
    std::uint64_t m_value = 14695981039346656037ULL;
};

constexpr std::uint64_t RecordLayout() {
    LayoutTag tag;
#define VELTRUM_LAYOUT_MEMBER(record, member)                                                      \
    tag.Add(#member).Add(offsetof(record, member)).Type<decltype(record::member)>()
    tag.Type<calc::GridPoint>();
    VELTRUM_LAYOUT_MEMBER(calc::GridPoint, easting);
    VELTRUM_LAYOUT_MEMBER(calc::GridPoint, northing);
    VELTRUM_LAYOUT_MEMBER(calc::GridPoint, precision);
    tag.Type<calc::CoreFigures>();
    VELTRUM_LAYOUT_MEMBER(calc::CoreFigures, CoreAgeYears);
    VELTRUM_LAYOUT_MEMBER(calc::CoreFigures, RingWidthCm);
    VELTRUM_LAYOUT_MEMBER(calc::CoreFigures, CoreAreaSqCm);
    VELTRUM_LAYOUT_MEMBER(calc::CoreFigures, AnnualIncrement);
    tag.Type<calc::OuterFigures>();
    VELTRUM_LAYOUT_MEMBER(calc::OuterFigures, DiameterCm);
    VELTRUM_LAYOUT_MEMBER(calc::OuterFigures, RadiusCm);
    VELTRUM_LAYOUT_MEMBER(calc::OuterFigures, TotalAreaSqCm);
    VELTRUM_LAYOUT_MEMBER(calc::OuterFigures, BasalMinusCoreSqCm);
    VELTRUM_LAYOUT_MEMBER(calc::OuterFigures, OuterAgeYears);
    tag.Type<RecordFigure>();
    VELTRUM_LAYOUT_MEMBER(RecordFigure, name);
    VELTRUM_LAYOUT_MEMBER(RecordFigure, text);
    VELTRUM_LAYOUT_MEMBER(RecordFigure, unit);
    tag.Type<Record>();
    VELTRUM_LAYOUT_MEMBER(Record, treeType);
    VELTRUM_LAYOUT_MEMBER(Record, species);
    VELTRUM_LAYOUT_MEMBER(Record, location);
    VELTRUM_LAYOUT_MEMBER(Record, gridReference);
    VELTRUM_LAYOUT_MEMBER(Record, point);
    VELTRUM_LAYOUT_MEMBER(Record, measureDate);
    VELTRUM_LAYOUT_MEMBER(Record, isoDate);
    VELTRUM_LAYOUT_MEMBER(Record, category);
    VELTRUM_LAYOUT_MEMBER(Record, unit);
    VELTRUM_LAYOUT_MEMBER(Record, girth);
    VELTRUM_LAYOUT_MEMBER(Record, girthShown);
    VELTRUM_LAYOUT_MEMBER(Record, declineYears);
    VELTRUM_LAYOUT_MEMBER(Record, core);
    VELTRUM_LAYOUT_MEMBER(Record, outer);
    VELTRUM_LAYOUT_MEMBER(Record, age);
    VELTRUM_LAYOUT_MEMBER(Record, planted);
    VELTRUM_LAYOUT_MEMBER(Record, figures);
    VELTRUM_LAYOUT_MEMBER(Record, notes);
    VELTRUM_LAYOUT_MEMBER(Record, picture);
    VELTRUM_LAYOUT_MEMBER(Record, version);
    tag.Type<SurveyResult>();
    VELTRUM_LAYOUT_MEMBER(SurveyResult, recorded);
    VELTRUM_LAYOUT_MEMBER(SurveyResult, reason);
    VELTRUM_LAYOUT_MEMBER(SurveyResult, trees);
#undef VELTRUM_LAYOUT_MEMBER
    return tag.Value();
}

// What a window module says of its build: the program's version it was made with and the
// records' layout it reads. Plain C types, so that any build can answer any other.
struct ModuleBuild {
    const char* version;
    std::uint64_t recordLayout;
};
// The entry every window module exports under this name.
using ModuleBuildEntry = ModuleBuild (*)();
inline constexpr const char* ModuleBuildEntryName = "VeltrumModuleBuild";

} // namespace ui
