// Veltrum: estimates the age of a large, old tree from the girth of its stem.
// The program reads "Trees.dat", "Veltrum.TXT" and the pictures from the working directory.

#include "app/StartUp.h"
#include "data/FileSystem.h"
#include "data/LineReader.h"
#include "desktop/Binding.h"
#include "desktop/QtPlatform.h"
#include "help/HelpSystem.h"
#include "ui/MainForm.h"
#include "ui/WindowModel.h"

#include <QApplication>
#include <QIcon>
#include <QImageReader>
#include <QPixmap>
#include <QTimer>

int main(int argc, char* argv[]) {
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
        // The window need not wait for its icon. Title bars and task bars draw it at 16 to 64
        // pixels, so no larger image is decoded; read as PNG and nothing else, it loads none
        // of the image plugins.
        QIcon icon;
        for (const int size : {16, 32, 48, 64}) {
            QImageReader image(QStringLiteral(":/%1x%1/org.veltrum.Veltrum.png").arg(size), "png");
            image.setAutoDetectImageFormat(false);
            icon.addPixmap(QPixmap::fromImage(image.read()));
        }
        QApplication::setWindowIcon(icon);
    });
    return QApplication::exec();
}
