// Veltrum: estimates the age of a large, old tree from the girth of its stem.
// The program reads "Trees.dat", "Veltrum.TXT" and the pictures from the working directory, or
// from the folder that --data names.

#include "app/Program.h"
#include "data/FileSystem.h"
#include "desktop/Binding.h"
#include "desktop/CommandLine.h"
#include "desktop/QtPlatform.h"
#include "ui/WindowModel.h"

#include <QApplication>
#include <QIcon>
#include <QTimer>

#include <optional>

int main(int argc, char* argv[]) {
    // Before the application object: --help and --version need no display.
    if (const std::optional<int> status = desktop::FollowCommandLine(argc, argv))
        return *status;
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Veltrum"));
    QApplication::setDesktopFileName(QStringLiteral("org.veltrum.Veltrum"));

    desktop::QtPlatform platform;
    data::WorkingDirectoryFiles files;
    app::Program program(platform.Get(), files);
    ui::WindowModel& model = program.model;

    desktop::SubstituteDesignFonts();
    if (!program.StartUp())
        return 1;

    desktop::Binding binding(model);
    // The focus goes to the first field once start-up is done, as the first event.
    QTimer::singleShot(0, &binding, [&] {
        model.RunPendingFocus();
        binding.Sync();
        // Reading the icon loads the image plugins; the window need not wait for that.
        QApplication::setWindowIcon(QIcon(QStringLiteral(":/org.veltrum.Veltrum.png")));
    });
    return QApplication::exec();
}
