// SPDX-License-Identifier: GPL-3.0-or-later
// A second reference for the start-up benchmark: one window that shows one line of text, so
// that it pays for the font database and text layout, which an empty window never needs.

#include <QApplication>
#include <QLabel>

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    QLabel window(QStringLiteral("Veltrum"));
    window.show();
    return QApplication::exec();
}
