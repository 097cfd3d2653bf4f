// SPDX-License-Identifier: GPL-3.0-or-later
// The window icon built into the program is the icon files' own, pixel for pixel, at each size
// a window's icon is drawn at.
#include "desktop/WindowIcon.h"

#include <QImage>
#include <QImageReader>
#include <QPixmap>
#include <QString>

#include <gtest/gtest.h>

namespace desktop {
namespace {

// The icon file of one size, read as a PNG file is read.
QImage IconFile(int size) {
    QImageReader reader(QStringLiteral(VELTRUM_ICON_DIR "/%1x%1/org.veltrum.Veltrum.png").arg(size),
                        "png");
    reader.setAutoDetectImageFormat(false);
    return QPixmap::fromImage(reader.read()).toImage();
}

class WindowIconTest : public ::testing::TestWithParam<int> {};

TEST_P(WindowIconTest, IsTheIconFileToThePixel) {
    const int size = GetParam();
    const QImage file = IconFile(size);
    ASSERT_FALSE(file.isNull()) << size;
    const QImage shown = WindowIcon().pixmap(QSize(size, size), 1.0).toImage();
    ASSERT_EQ(shown.size(), file.size());
    EXPECT_EQ(shown.format(), file.format());
    EXPECT_EQ(shown, file);
}

INSTANTIATE_TEST_SUITE_P(EachSize, WindowIconTest, ::testing::Values(16, 32, 48, 64));

TEST(WindowIcon, HoldsTheFourSizesAWindowIconIsDrawnAt) {
    EXPECT_EQ(WindowIcon().availableSizes(),
              (QList<QSize>{{16, 16}, {32, 32}, {48, 48}, {64, 64}}));
}

} // namespace
} // namespace desktop
