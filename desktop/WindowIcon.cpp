// SPDX-License-Identifier: GPL-3.0-or-later
#include "desktop/WindowIcon.h"

#include "WindowIconPixels.h"

#include <QImage>
#include <QPixmap>

namespace desktop {

QIcon WindowIcon() {
    QIcon icon;
    for (std::size_t i = 0; i < WindowIconSizes; ++i) {
        const IconPixels& image = WindowIconPixels[i];
        // The image reads the built-in pixels in place; the pixmap is the icon's own copy.
        icon.addPixmap(
            QPixmap::fromImage(QImage(reinterpret_cast<const uchar*>(image.pixels), image.size,
                                      image.size, image.size * 4, QImage::Format_ARGB32)));
    }
    return icon;
}

} // namespace desktop
