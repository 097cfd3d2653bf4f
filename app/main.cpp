// SPDX-License-Identifier: GPL-3.0-or-later
// Veltrum: estimates the age of a large, old tree from the girth of its stem.
// The program reads "Trees.dat", "Veltrum.TXT" and the pictures from the working directory, or
// from the folder that --data names.

#include "app/Program.h"
#include "data/FileSystem.h"
#include "desktop/Binding.h"
#include "desktop/CommandLine.h"
#include "desktop/QtPlatform.h"
#include "desktop/RecordServices.h"
#include "desktop/WindowIcon.h"
#include "ui/WindowModel.h"

#include <QApplication>
#include <QThreadPool>
#include <QTimer>

#include <optional>

int main(int argc, char* argv[]) {
    // Before the application object: --help and --version need no display.
    const desktop::CommandLineOutcome commandLine = desktop::FollowCommandLine(argc, argv);
    if (commandLine.exitStatus)
        return *commandLine.exitStatus;
    std::optional<desktop::NoDisplayExit> noDisplayExit(std::in_place);
    QApplication application(argc, argv);
    noDisplayExit.reset();
    QApplication::setApplicationName(QStringLiteral("Veltrum"));
    QApplication::setDesktopFileName(QStringLiteral("org.veltrum.Veltrum"));
    // Qt's raster engine splits a tall fill among the threads of the global pool, which would
    // start a thread per core for the first paint of a scroll bar; the windows are small, and
    // one worker is enough for them.
    QThreadPool::globalInstance()->setMaxThreadCount(1);

    // --data's folder is given to what reads files; the working directory stays as it is.
    desktop::QtPlatform platform(commandLine.dataFolder);
    data::FolderFiles files(commandLine.dataFolder);
    app::Program program(platform.Get(), files);
    // Printing and the survey database are opened only when first used.
    desktop::QtRecordServices records;
    program.form.SetRecordServices(records.Get());
    ui::WindowModel& model = program.model;

    desktop::SubstituteDesignFonts();
    if (!program.StartUp())
        return 1;

    desktop::Binding binding(model);
    records.SetBeforeDialog([&binding] { binding.Sync(); });
    // The focus goes to the first field once start-up is done, as the first event.
    QTimer::singleShot(0, &binding, [&] {
        model.RunPendingFocus();
        binding.Sync();
        // The window need not wait for its icon.
        QApplication::setWindowIcon(desktop::WindowIcon());
    });
    return QApplication::exec();
}
