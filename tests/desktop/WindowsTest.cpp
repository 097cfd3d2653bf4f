// SPDX-License-Identifier: GPL-3.0-or-later
// The help window and the About box on screen, the menus and the close boxes.

#include "tests/desktop/BindingFixture.h"
#include "tests/support/TestRows.h"

#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>

namespace desktoptest {
namespace {

// Help shown beside the main window does not take the keyboard focus from the field in use.
TEST_F(BindingTest, HelpWindowShowsItsTopicWithoutTakingTheFocus) {
    h.files.files["Veltrum.TXT"] = "[1]Choosing the tree\r\n"
                                   "Pick the tree.{Cr}Then press Enter.\r\n"
                                   "[END]\r\n";
    binding->ActionOf(f.MenuHelpHelp)->trigger();
    Settle();

    QWidget* help = Window(ui::WindowId::HelpVeltrum);
    ASSERT_TRUE(help->isVisible());
    EXPECT_TRUE(help->isEnabled());
    EXPECT_EQ(W<QLabel>(h.model.HelpVeltrum.Title)->text(), "Choosing the tree");
    auto* text = W<QPlainTextEdit>(h.model.HelpVeltrum.TopicBody);
    EXPECT_EQ(text->toPlainText(), "Pick the tree.\nThen press Enter.\n\n");
    EXPECT_EQ(text->blockCount(), 4);

    EXPECT_EQ(QApplication::activeWindow(), Main());
    EXPECT_EQ(FocusName(), "TreeType");
    EXPECT_EQ(h.model.ActiveWindow(), ui::WindowId::Form1);
    EXPECT_EQ(h.model.Focused(), &f.TreeType);

    // The entry goes on in the main window while help follows.
    Press(Qt::Key_Return);
    Settle();
    EXPECT_EQ(FocusName(), "Location");
    EXPECT_EQ(QApplication::activeWindow(), Main());

    // Its close box switches help off.
    help->close();
    EXPECT_FALSE(help->isVisible());
    EXPECT_FALSE(h.help.HelpOn);
    EXPECT_FALSE(h.model.Ended());
}

// The About box opens by the access keys, modeless; Escape closes it, wherever its focus is.
TEST_F(BindingTest, AboutBoxOpensModelessAndEscapeClosesIt) {
    int& treeType = CountGotFocus(f.TreeType);
    QTest::keyClick(Main(), Qt::Key_H, Qt::AltModifier);
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    ASSERT_NE(menu, nullptr) << "Alt+H opened no menu";
    EXPECT_EQ(menu->objectName(), "MenuFileHelp");
    QTest::keyClick(menu, Qt::Key_A);
    Settle();

    QWidget* about = Window(ui::WindowId::AboutVeltrum);
    ASSERT_TRUE(about->isVisible());
    EXPECT_FALSE(about->isModal());
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_EQ(W<QLabel>(h.model.AboutVeltrum.VersionLevel)->text(), "V1.04 - 24/09/2004");
    EXPECT_EQ(QApplication::activeWindow(), about);
    EXPECT_EQ(FocusName(), "Ok");

    Press(Qt::Key_Escape);
    Settle();
    EXPECT_FALSE(about->isVisible());
    EXPECT_FALSE(h.model.AboutVeltrum.shown);
    EXPECT_EQ(QApplication::activeWindow(), Main());
    EXPECT_EQ(FocusName(), "TreeType");
    EXPECT_EQ(treeType, 0) << "coming back from the About box ran GotFocus";

    // Shown again, and closed by Escape sent to the box itself.
    binding->ActionOf(f.MenuHelpAbout)->trigger();
    Settle();
    ASSERT_TRUE(about->isVisible());
    QTest::keyClick(about, Qt::Key_Escape);
    EXPECT_FALSE(about->isVisible());

    // And by its button.
    binding->ActionOf(f.MenuHelpAbout)->trigger();
    Settle();
    QTest::mouseClick(W(h.model.AboutVeltrum.Ok), Qt::LeftButton);
    EXPECT_FALSE(about->isVisible());
    EXPECT_FALSE(h.model.Ended());
}

struct EndRow {
    const char* name;
    bool byCloseBox; // else by File > Exit
};

// The main window's close box and File > Exit end the program, whatever else is open.
class ProgramEnd : public BindingTest, public ::testing::WithParamInterface<EndRow> {};

TEST_P(ProgramEnd, HidesEveryWindow) {
    binding->ActionOf(f.MenuHelpHelp)->trigger();
    binding->ActionOf(f.MenuHelpAbout)->trigger();
    Settle();
    if (GetParam().byCloseBox)
        Main()->close();
    else
        binding->ActionOf(f.MenuFileExit)->trigger();
    EXPECT_TRUE(h.model.Ended());
    for (auto id : {ui::WindowId::Form1, ui::WindowId::HelpVeltrum, ui::WindowId::AboutVeltrum})
        EXPECT_FALSE(Window(id)->isVisible());
}

const EndRow EndRows[] = {{"CloseBox", true}, {"FileExit", false}};
INSTANTIATE_TEST_SUITE_P(MainWindow, ProgramEnd, ::testing::ValuesIn(EndRows),
                         testsupport::RowName);

} // namespace
} // namespace desktoptest
