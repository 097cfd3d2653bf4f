// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Where the windows go and how large they are: the model's twips in Qt's logical pixels, the
// frames that a window's outer size includes, and the place of a window on its first show.

#include <QPoint>
#include <QRect>

namespace desktop {

// Places and sizes: 15 twips to one logical pixel; Qt's high-DPI scaling does the rest.
inline constexpr int TwipsPerPixel = 15;
// The main window's Height includes caption, menu bar and borders: its client area shows the
// controls from top 0 down to Height less this.
inline constexpr int MainWindowFrameTwips = 750;
// The same for the help window and the About box, which have no menu bar.
inline constexpr int DialogFrameTwips = 150;
// A window's width includes its two borders.
inline constexpr int BorderTwips = 60;

inline int Px(int twips) {
    return twips / TwipsPerPixel;
}

// Where a window goes on first show: its design place when that lies wholly within the screen's
// available area; else beside the main window, right then left, at its design height; else the
// design place moved into the area, over the main window. The top-left corner stays on the
// screen even when the window is larger than the area. The main window passes no neighbour.
QPoint PlaceOnScreen(const QRect& design, const QRect& mainWindow, const QRect& available);

} // namespace desktop
