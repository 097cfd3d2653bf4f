// Veltrum: estimates the age of a large, old tree from the girth of its stem.
// The program reads "Trees.dat", "Veltrum.TXT" and the pictures from the working directory, or
// from the folder that --data names.

#include "app/StartUp.h"
#include "data/FileSystem.h"
#include "data/LineReader.h"
#include "desktop/Binding.h"
#include "desktop/CommandLine.h"
#include "desktop/QtPlatform.h"
#include "help/HelpSystem.h"
#include "ui/MainForm.h"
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
    ui::WindowModel model(platform.Get());
    ui::MainForm form(model);
    data::WorkingDirectoryFiles files;
    data::LineReader reader;
    help::HelpSystem help(form, files, reader);

    desktop::SubstituteDesignFonts();
    if (!app::StartUp(form, help, files, reader))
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
