// SPDX-License-Identifier: GPL-3.0-or-later
// What the user does to a widget reaches the model as the model's own event, once; what the
// model does to a widget is not fed back as the user's.

#include "desktop/QtPlatform.h"
#include "tests/desktop/BindingFixture.h"
#include "tests/support/TestRows.h"

#include <gtest/gtest-spi.h>

#include <QAccessible>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>

namespace desktoptest {
namespace {

TEST_F(BindingTest, TypingIntoATextBoxReachesTheModel) {
    DoubleClickItem(f.TreeType, 0);
    ASSERT_EQ(FocusName(), "Location");

    Type("Old Park");
    EXPECT_EQ(f.Location.Text, "Old Park");
    Press(Qt::Key_Backspace);
    EXPECT_EQ(f.Location.Text, "Old Par");
    EXPECT_EQ(W<QLineEdit>(f.Location)->text(), "Old Par");
    EXPECT_EQ(h.model.BeepCount(), 0);
}

// Text put in through the accessibility interface's editable text, as screen readers, voice
// control and on-screen keyboards put it in, is the text the steps read.
void SetByAssistiveTool(QWidget* w, const char* text) {
    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(w);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(a->editableTextInterface(), nullptr) << w->objectName().toStdString();
    a->editableTextInterface()->replaceText(0, a->textInterface()->characterCount(),
                                            QString::fromLatin1(text));
}

TEST_F(BindingTest, TextFromAnAssistiveToolIsTheTextTheStepsRead) {
    DoubleClickItem(f.TreeType, 0);
    ASSERT_EQ(FocusName(), "Location");
    SetByAssistiveTool(W(f.Location), "A long way down the old drove road");
    Press(Qt::Key_Return);
    EXPECT_EQ(W<QLineEdit>(f.Location)->text().toStdString(), "Too long !");
    EXPECT_EQ(FocusName(), "Location");
    SetByAssistiveTool(W(f.Location), "Old Park");
    Press(Qt::Key_Return);
    ASSERT_EQ(FocusName(), "GridRef");
    EXPECT_EQ(f.Location.Text, "Old Park");
    Press(Qt::Key_Return);

    ASSERT_EQ(FocusName(), "MeasureDate");
    SetByAssistiveTool(W(f.MeasureDate), "01/01/2027");
    Press(Qt::Key_Return);
    EXPECT_EQ(FocusName(), "MeasureDate") << "a date in the future was accepted";
    SetByAssistiveTool(W(f.MeasureDate), "24/09/2004");
    Press(Qt::Key_Return);
    ASSERT_EQ(FocusName(), "TreeCategory");
    EXPECT_EQ(W<QLineEdit>(f.MeasureDate)->text().toStdString(), "24/09/2004");

    Press(Qt::Key_Up); // the champion tree: 80/2.5
    Press(Qt::Key_Space);
    Press(Qt::Key_Return); // Cm
    ASSERT_EQ(FocusName(), "StemGirth");
    SetByAssistiveTool(W(f.StemGirth), "300");
    Press(Qt::Key_Return);
    ASSERT_EQ(FocusName(), "DeclineYears");
    EXPECT_EQ(W<QLabel>(f.OuterAge)->text().toStdString(), "185");
    SetByAssistiveTool(W(f.DeclineYears), "15");
    Press(Qt::Key_Return);
    Settle();
    ASSERT_EQ(FocusName(), "MiscNotes");
    EXPECT_EQ(W<QLabel>(f.TotalAge)->text().toStdString(), "280");

    // The notes box too, its lines kept as CR LF.
    SetByAssistiveTool(W(f.MiscNotes), "Hollow\nat the base");
    EXPECT_EQ(f.MiscNotes.Text, "Hollow\r\nat the base");
    EXPECT_EQ(h.model.BeepCount(), 2);
}

struct ListKeyRow {
    const char* name;
    int downs;      // arrow-key presses before the step
    const char* by; // "Enter", "Space" or "DoubleClick"
    int row;
    const char* species;
};

const ListKeyRow ListKeyRows[] = {
    {"EnterAfterOneDown", 1, "Enter", 1, "Fagus sylvatica"},
    {"SpaceAfterTwoDowns", 2, "Space", 2, "Platanus x hispanica"},
    {"DoubleClickOnTheThird", 0, "DoubleClick", 2, "Platanus x hispanica"},
};

class ListKeys : public BindingTest, public ::testing::WithParamInterface<ListKeyRow> {};

// Arrow keys move the selection without running the step; Enter, Space and a double-click
// run it on the selected item.
TEST_P(ListKeys, RunTheStepOnlyWhenTheItemIsChosen) {
    const ListKeyRow& row = GetParam();
    ASSERT_EQ(FocusName(), "TreeType");
    for (int i = 0; i < row.downs; ++i)
        Press(Qt::Key_Down);
    if (row.downs > 0) {
        EXPECT_EQ(f.TreeType.ListIndex, row.downs);
        EXPECT_FALSE(f.Location.Enabled) << "an arrow key ran the step";
        EXPECT_EQ(W<QLabel>(f.Species)->text(), "Species");
        EXPECT_EQ(FocusName(), "TreeType");
    }

    const std::string by = row.by;
    if (by == "Enter")
        Press(Qt::Key_Return);
    else if (by == "Space")
        Press(Qt::Key_Space);
    else
        DoubleClickItem(f.TreeType, row.row);

    EXPECT_EQ(f.TreeType.ListIndex, row.row);
    EXPECT_EQ(W<QLabel>(f.Species)->text().toStdString(), row.species);
    EXPECT_EQ(h.model.Focused(), &f.Location);
    EXPECT_EQ(FocusName(), "Location");
    EXPECT_TRUE(W(f.Location)->isEnabled());
    EXPECT_EQ(h.model.BeepCount(), 0);
}

INSTANTIATE_TEST_SUITE_P(TreeType, ListKeys, ::testing::ValuesIn(ListKeyRows),
                         testsupport::RowName);

// The model moves the focus and runs GotFocus once; the widget's focus-in that mirrors it is
// not a second one. A focus change the user makes is.
TEST_F(BindingTest, RunsGotFocusOncePerFocusMove) {
    int& location = CountGotFocus(f.Location);
    Press(Qt::Key_Return);
    Settle();
    EXPECT_EQ(location, 1);
    EXPECT_EQ(FocusName(), "Location");

    Press(Qt::Key_Tab); // past the closed fields to the size button
    EXPECT_EQ(h.model.Focused(), &f.PageSize);
    Press(Qt::Key_Backtab);
    Settle();
    EXPECT_EQ(h.model.Focused(), &f.Location);
    EXPECT_EQ(location, 2);
}

// Clicking into an open field is reaching it: its GotFocus runs.
TEST_F(BindingTest, ClickIntoAnOpenFieldRunsItsGotFocus) {
    Press(Qt::Key_Return);
    Press(Qt::Key_Return); // location accepted; the grid reference is open
    ASSERT_EQ(FocusName(), "GridRef");
    int& location = CountGotFocus(f.Location);
    QTest::mouseClick(W(f.Location), Qt::LeftButton);
    EXPECT_EQ(location, 1);
    EXPECT_EQ(h.model.Focused(), &f.Location);
    EXPECT_EQ(f.Location.BackColor, ui::ActiveBack);
}

TEST_F(BindingTest, SyncFeedsNothingBack) {
    // Refilling a list clears it on screen first; the model's selection survives that.
    f.TreeType.Clear();
    f.TreeType.AddItem("Ash");
    f.TreeType.AddItem("Yew");
    f.TreeType.Select(1);
    binding->Sync();
    EXPECT_EQ(f.TreeType.ListIndex, 1);
    EXPECT_EQ(W<QListWidget>(f.TreeType)->currentRow(), 1);

    // A text set by the model, CR LF and all, stays as the model has it.
    f.MiscNotes.Text = "Line one\r\nLine two";
    binding->Sync();
    EXPECT_EQ(f.MiscNotes.Text, "Line one\r\nLine two");
    EXPECT_EQ(W<QPlainTextEdit>(f.MiscNotes)->toPlainText(), "Line one\nLine two");

    // Moving the focus from the model runs no user event: the tree step is not run again.
    int& treeType = CountGotFocus(f.TreeType);
    int& location = CountGotFocus(f.Location);
    f.Location.Enabled = true;
    h.model.SetFocus(f.Location);
    binding->Sync();
    Settle();
    EXPECT_EQ(location, 1);
    EXPECT_EQ(treeType, 0);
    EXPECT_EQ(FocusName(), "Location");
    EXPECT_EQ(h.model.BeepCount(), 0);
}

// A sync touches only what changed: the user's cursor and selection stay put.
TEST_F(BindingTest, SyncLeavesAnUnchangedTextBoxAlone) {
    Press(Qt::Key_Return);
    auto* location = W<QLineEdit>(f.Location);
    location->setCursorPosition(3);
    f.Species.Caption = "Changed elsewhere";
    binding->Sync();
    binding->Sync();
    EXPECT_EQ(location->cursorPosition(), 3);

    location->selectAll();
    binding->Sync();
    EXPECT_EQ(location->selectedText(), "Where is the tree?");
}

// The model keeps CR LF; the widget shows line breaks, and the user's lines come back as CR LF.
TEST_F(BindingTest, MultiLineTextKeepsCrLfInTheModel) {
    f.MiscNotes.Enabled = true;
    f.MiscNotes.Text = "Line one\r\nLine two";
    binding->Sync();
    auto* notes = W<QPlainTextEdit>(f.MiscNotes);
    EXPECT_EQ(notes->blockCount(), 2);
    EXPECT_FALSE(notes->toPlainText().contains(QLatin1Char('\r')));

    QTest::mouseClick(notes->viewport(), Qt::LeftButton);
    ASSERT_EQ(FocusName(), "MiscNotes");
    Press(Qt::Key_End, Qt::ControlModifier);
    Press(Qt::Key_Return);
    QTest::keyClicks(notes, QStringLiteral("three"));
    EXPECT_EQ(f.MiscNotes.Text, "Line one\r\nLine two\r\nthree");
}

// Labels and the picture take clicks once a step has opened them; a double-click is one click.
TEST_F(BindingTest, ClicksReachOpenLabelsOnly) {
    QTest::mouseClick(W(f.Species), Qt::LeftButton);
    EXPECT_EQ(h.form.HelpTopic(), 1) << "a closed label took a click";

    Press(Qt::Key_Return); // the tree step opens the species label
    int clicks = 0;
    std::function<void()>& click = h.model.On(f.Species).Click;
    click = [&clicks, inner = click] {
        ++clicks;
        inner();
    };
    QTest::mouseClick(W(f.Species), Qt::LeftButton);
    EXPECT_EQ(h.form.HelpTopic(), 10);
    EXPECT_EQ(clicks, 1);
    DoubleClick(W(f.Species), W(f.Species)->rect().center());
    EXPECT_EQ(clicks, 2);

    QTest::mouseClick(W(f.TreePicture), Qt::LeftButton);
    EXPECT_EQ(h.form.HelpTopic(), 17);
    QTest::mouseClick(W(f.VersionLevel), Qt::LeftButton);
    EXPECT_EQ(h.form.HelpTopic(), 16);
}

// F1 asks the platform's help viewer for the focused control's context number.
TEST_F(BindingTest, F1ShowsTheFocusedControlsContextHelp) {
    Press(Qt::Key_F1);
    ASSERT_EQ(h.platform.helpViewer.shown.size(), 1u);
    EXPECT_EQ(h.platform.helpViewer.shown[0], std::make_pair(std::string("Veltrum.hlp"), 2));
}

// The guard of this fixture: a modal dialog fails the test and is closed, instead of waiting.
TEST_F(BindingTest, AnUnexpectedModalDialogFailsInsteadOfHanging) {
    desktop::QtMessageBoxes boxes;
    EXPECT_NONFATAL_FAILURE(
        boxes.Show("Critical error in Trees.dat at ", "text", ui::MessageIcon::Critical),
        "An unexpected modal dialog opened: \"Critical error in Trees.dat at \"");
}

} // namespace
} // namespace desktoptest
