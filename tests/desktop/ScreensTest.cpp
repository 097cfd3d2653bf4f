// SPDX-License-Identifier: GPL-3.0-or-later
// The window on other screens: captions whole in their boxes at every scale, the windows placed
// within the screen, and the design's colours on a dark desktop.

#include "desktop/WindowPlacement.h"
#include "tests/desktop/BindingFixture.h"
#include "tests/support/TestRows.h"

#include <QFontMetricsF>
#include <QLabel>
#include <QPalette>
#include <QStyle>

namespace desktoptest {
namespace {

// Every caption that does not wrap is drawn whole: its text is no wider than the part of its
// box inside the window, less the frame and, for a framed label aligned left, Qt's indent of
// half an 'x'. Run at scale 1 with the other tests, and at 1.5 and 2 on its own.
TEST_F(BindingTest, CaptionsFitTheirDesignBoxes) {
    QTest::mouseClick(W(f.PageSize), Qt::LeftButton); // the expanded view shows every row
    int checked = 0;
    auto check = [&](const ui::Label& label) {
        auto* w = W<QLabel>(label);
        if (!w || label.wordWrap)
            return;
        ++checked;
        const int clientWidth = w->parentWidget()->width();
        qreal room =
            std::min(w->geometry().right() + 1, clientWidth) - w->x() - 2 * w->frameWidth();
        if (w->frameWidth() > 0 && (w->alignment() & Qt::AlignLeft))
            room -= QFontMetrics(w->font(), w).horizontalAdvance(QLatin1Char('x')) / 2;
        const qreal width = QFontMetricsF(w->font(), w).horizontalAdvance(w->text());
        EXPECT_LE(width, room) << label.name << " \"" << label.Caption << "\" at scale "
                               << w->devicePixelRatioF();
    };
    auto labels = [&]<class C>(const C& c) {
        if constexpr (std::is_same_v<C, ui::Label>)
            check(c);
    };
    h.model.Form1.ForEachControl(labels);
    h.model.HelpVeltrum.ForEachControl(labels);
    h.model.AboutVeltrum.ForEachControl(labels);
    EXPECT_EQ(checked, 35 + 1 + 2); // every label that does not wrap

    // A figure that replaces a caption is fitted as it comes.
    f.StemDiameter.Caption = "2864.789";
    binding->Sync();
    check(f.StemDiameter);
}

// The design fixes its own colours, and its black captions lie on the toolkit's window colour:
// a dark desktop palette must not reach the window.
TEST_F(BindingTest, ADarkDesktopPaletteLeavesTheDesignsLook) {
    const auto shown = [this](const QPalette& desktop) {
        binding.reset();
        QApplication::setPalette(desktop);
        binding = std::make_unique<desktop::Binding>(h.model);
        EXPECT_TRUE(QTest::qWaitForWindowActive(Main(), WindowWaitMs));
        Settle();
        return Main()->grab().toImage();
    };
    const QImage light = shown(QApplication::style()->standardPalette());
    QPalette dark(QColor(49, 54, 59), QColor(35, 38, 41));
    dark.setColor(QPalette::WindowText, QColor(239, 240, 241));
    dark.setColor(QPalette::Text, QColor(239, 240, 241));
    dark.setColor(QPalette::ButtonText, QColor(239, 240, 241));
    const QImage onDark = shown(dark);
    EXPECT_TRUE(onDark == light) << "the window looks different on a dark desktop";
    EXPECT_EQ(W(f.CoreAgeCaption)->palette().color(QPalette::Window),
              QApplication::style()->standardPalette().color(QPalette::Window));
}

struct PlaceRow {
    const char* name;
    QRect design;
    QRect mainWindow; // null: the main window itself is placed
    QRect available;
    QPoint expected;
};
using testsupport::PrintTo;

// The help window is 337 x 241 logical pixels, the main window 421 wide; at scale 2 a
// 1280 x 1024 screen is 640 x 512.
const PlaceRow PlaceRows[] = {
    {"DesignPlaceThatFits",
     {470, 105, 337, 241},
     {41, 124, 421, 420},
     {0, 0, 1280, 1024},
     {470, 105}},
    {"RightOfTheMainWindow", {900, 105, 337, 241}, {0, 0, 421, 420}, {0, 0, 1000, 800}, {429, 105}},
    {"LeftOfTheMainWindow",
     {1029, 105, 337, 241},
     {600, 100, 421, 420},
     {0, 0, 1100, 800},
     {255, 105}},
    {"OverTheMainWindowAtScaleTwo",
     {470, 105, 337, 241},
     {41, 124, 421, 420},
     {0, 0, 640, 512},
     {303, 105}},
    {"BesideAndRaisedIntoTheArea",
     {470, 400, 337, 241},
     {41, 124, 421, 420},
     {0, 0, 1280, 512},
     {470, 271}},
    {"AboutBoxThatFits", {90, 173, 275, 222}, {41, 124, 421, 420}, {0, 0, 640, 512}, {90, 173}},
    {"MainWindowRaisedToFit", {41, 124, 421, 420}, {}, {0, 0, 640, 512}, {41, 92}},
    {"MainWindowTallerThanTheScreen", {41, 124, 421, 1100}, {}, {0, 0, 640, 512}, {41, 0}},
    {"MainWindowBelowAPanel", {41, 10, 421, 420}, {}, {0, 32, 1280, 992}, {41, 32}},
    {"MainWindowWiderThanTheScreen", {41, 124, 900, 420}, {}, {0, 0, 640, 512}, {0, 92}},
};

class Placement : public ::testing::TestWithParam<PlaceRow> {};

TEST_P(Placement, KeepsTheWindowWithinTheScreen) {
    const PlaceRow& row = GetParam();
    EXPECT_EQ(desktop::PlaceOnScreen(row.design, row.mainWindow, row.available), row.expected);
}

INSTANTIATE_TEST_SUITE_P(Window, Placement, ::testing::ValuesIn(PlaceRows), testsupport::RowName);

} // namespace
} // namespace desktoptest
