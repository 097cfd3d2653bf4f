// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The services behind "Print results" and "DataBase": the printing and the survey database are
// modules opened the first time they are used, so that Qt Print Support and GDAL are not
// loaded at start-up; the survey file is chosen in the desktop's save dialog.

#include "ui/Record.h"

#include <QLibrary>
#include <QString>
#include <QStringList>

#include <functional>

namespace desktop {

// The folders the program's modules are looked for in: beside the program (the build tree),
// then the installed module folder.
QStringList ModuleFolders();

// One module, opened on first use from the first folder that holds one of this program's build:
// a module of another version or build is refused and the next folder tried.
class Module {
public:
    Module(QString fileName, QStringList folders);
    // The entry, or null with the reason in Error().
    QFunctionPointer Entry(const char* name);
    const QString& Error() const { return m_error; }

private:
    QString m_fileName;
    QStringList m_folders;
    QLibrary m_library;
    QString m_error;
};

// Run before each dialog and each write, while the click that asked for it is still being
// handled: the binding's sync, so that the screen shows the help topic the click chose.
using BeforeDialog = std::function<void()>;

class ModulePrinter : public ui::RecordPrinter {
public:
    explicit ModulePrinter(QStringList folders = ModuleFolders());
    ui::PrintResult Print(const ui::Record& record) override;
    void SetBeforeDialog(BeforeDialog before) { m_before = std::move(before); }

private:
    Module m_module;
    BeforeDialog m_before;
};

class ModuleSurveyStore : public ui::SurveyStore {
public:
    explicit ModuleSurveyStore(QStringList folders = ModuleFolders());
    ui::SurveyResult Append(const std::string& path, const ui::Record& record) override;
    void SetBeforeDialog(BeforeDialog before) { m_before = std::move(before); }

private:
    Module m_module;
    BeforeDialog m_before;
};

// The save dialog: a new GeoPackage, or an existing one to add to, never asked to be replaced.
class QtSurveyFileChooser : public ui::SurveyFileChooser {
public:
    std::optional<std::string> ChooseSurveyFile(const std::string& current) override;
    void SetBeforeDialog(BeforeDialog before) { m_before = std::move(before); }

private:
    BeforeDialog m_before;
};

struct QtRecordServices {
    ModulePrinter printer;
    QtSurveyFileChooser surveyFiles;
    ModuleSurveyStore survey;
    ui::RecordServices Get() { return {&printer, &surveyFiles, &survey}; }
    void SetBeforeDialog(const BeforeDialog& before) {
        printer.SetBeforeDialog(before);
        surveyFiles.SetBeforeDialog(before);
        survey.SetBeforeDialog(before);
    }
};

} // namespace desktop
