// SPDX-License-Identifier: GPL-3.0-or-later
#include "desktop/RecordServices.h"

#include "desktop/QtPlatform.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QImage>
#include <QWidget>

namespace desktop {

namespace {

// The entries of the two modules; each module defines the same signature.
using PrintRecordEntry = int (*)(const ui::Record& record, const QImage& picture, QWidget* parent,
                                 QString& reason);
using AppendRecordEntry = void (*)(const std::string& path, const ui::Record& record,
                                   ui::SurveyResult& result);

QWidget* DialogParent() {
    return QApplication::activeWindow();
}

// Why the loaded module may not be used, or empty: it shares the window's records with the
// program, and a module of another build would read them with another layout.
QString BuildRefusal(QLibrary& library) {
    constexpr std::uint64_t layout = ui::RecordLayout();
    const QString self = QString::fromLatin1(ui::ProgramVersion);
    const auto build =
        reinterpret_cast<ui::ModuleBuildEntry>(library.resolve(ui::ModuleBuildEntryName));
    if (!build)
        return QStringLiteral("%1 is from another build than this Veltrum %2")
            .arg(library.fileName(), self);
    const ui::ModuleBuild module = build();
    const QString version = QString::fromUtf8(module.version ? module.version : "");
    if (version != self)
        return QStringLiteral("%1 is from Veltrum %2, not from this Veltrum %3")
            .arg(library.fileName(), version, self);
    if (module.recordLayout != layout)
        return QStringLiteral("%1 is from another build than this Veltrum %2")
            .arg(library.fileName(), self);
    return {};
}

} // namespace

QStringList ModuleFolders() {
    const QString program = QCoreApplication::applicationDirPath();
    return {program, QDir(program).filePath(QStringLiteral(VELTRUM_MODULE_DIR_FROM_PROGRAM))};
}

Module::Module(QString fileName, QStringList folders)
    : m_fileName(std::move(fileName)), m_folders(std::move(folders)) {}

QFunctionPointer Module::Entry(const char* name) {
    if (!m_library.isLoaded()) {
        m_error.clear();
        for (const QString& folder : m_folders) {
            const QString path = QDir(folder).filePath(m_fileName);
            if (!QFileInfo(path).isFile())
                continue;
            m_library.setFileName(path);
            if (!m_library.load()) {
                m_error = m_library.errorString();
                continue;
            }
            const QString refusal = BuildRefusal(m_library);
            if (refusal.isEmpty())
                break;
            m_library.unload();
            m_error = refusal;
        }
        if (!m_library.isLoaded()) {
            if (m_error.isEmpty())
                m_error = QStringLiteral("%1 is not in %2")
                              .arg(m_fileName, m_folders.join(QStringLiteral(" or ")));
            return nullptr;
        }
    }
    const QFunctionPointer entry = m_library.resolve(name);
    if (!entry)
        m_error = m_library.errorString();
    return entry;
}

ModulePrinter::ModulePrinter(QStringList folders)
    : m_module(QStringLiteral("veltrum-printing.so"), std::move(folders)) {}

ui::PrintResult ModulePrinter::Print(const ui::Record& record) {
    const auto print = reinterpret_cast<PrintRecordEntry>(m_module.Entry("VeltrumPrintRecord"));
    if (!print)
        return {ui::PrintOutcome::Failed,
                "Veltrum's printing could not be loaded (" + m_module.Error().toStdString() + ")"};
    if (m_before)
        m_before();
    QImage picture;
    if (const auto* image = dynamic_cast<const QtImage*>(record.picture.get()))
        picture = image->Pixmap().toImage();
    QString reason;
    switch (print(record, picture, DialogParent(), reason)) {
    case 0:
        return {ui::PrintOutcome::Printed, {}};
    case 1:
        return {ui::PrintOutcome::Cancelled, {}};
    default:
        return {ui::PrintOutcome::Failed, reason.toStdString()};
    }
}

ModuleSurveyStore::ModuleSurveyStore(QStringList folders)
    : m_module(QStringLiteral("veltrum-recording.so"), std::move(folders)) {}

ui::SurveyResult ModuleSurveyStore::Append(const std::string& path, const ui::Record& record) {
    const auto append = reinterpret_cast<AppendRecordEntry>(m_module.Entry("VeltrumAppendRecord"));
    ui::SurveyResult result;
    if (!append) {
        result.reason = "Veltrum's survey database could not be loaded (" +
                        m_module.Error().toStdString() + ")";
        return result;
    }
    if (m_before)
        m_before();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    append(path, record, result);
    QApplication::restoreOverrideCursor();
    return result;
}

std::optional<std::string> QtSurveyFileChooser::ChooseSurveyFile(const std::string& current) {
    if (m_before)
        m_before();
    QFileDialog dialog(DialogParent(), QStringLiteral("Survey database"),
                       current.empty() ? QDir::currentPath()
                                       : QFileInfo(QString::fromStdString(current)).absolutePath(),
                       QStringLiteral("GeoPackage survey (*.gpkg)"));
    dialog.setObjectName(QStringLiteral("SurveyFileDialog"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    // An existing survey is added to, never replaced: there is nothing to confirm.
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
    dialog.setDefaultSuffix(QStringLiteral("gpkg"));
    dialog.setLabelText(QFileDialog::Accept, QStringLiteral("Record"));
    if (!current.empty())
        dialog.selectFile(QString::fromStdString(current));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return QDir::toNativeSeparators(dialog.selectedFiles().constFirst()).toStdString();
}

} // namespace desktop
