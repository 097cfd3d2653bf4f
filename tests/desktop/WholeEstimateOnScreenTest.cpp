// SPDX-License-Identifier: GPL-3.0-or-later
// One whole estimate typed through the real widgets, so the binding and the model agree: the
// oak as a champion ('80/2.5'), 300 cm of girth, no decline years.

#include "tests/desktop/BindingFixture.h"

#include <QLabel>
#include <QPushButton>

namespace desktoptest {
namespace {

// Walks the form field by field, as a user at the keyboard would. Press and Type name no field, so
// each focus assertion stops the test before keys meant for one field land in another. The results
// are then read from the widgets and not from the model, so a figure that never reached the screen
// fails here.
TEST_F(BindingTest, WholeEstimateTypedThroughTheWidgets) {
    DoubleClickItem(f.TreeType, 0);
    ASSERT_EQ(FocusName(), "Location");
    EXPECT_EQ(W<QLabel>(f.Species)->text(), "Quercus robur");

    Press(Qt::Key_Return);
    ASSERT_EQ(FocusName(), "GridRef");
    Press(Qt::Key_Return);
    ASSERT_EQ(FocusName(), "MeasureDate");
    Press(Qt::Key_Return);
    ASSERT_EQ(FocusName(), "TreeCategory");
    EXPECT_EQ(W<QListWidget>(f.TreeCategory)->currentRow(), 1); // the default category

    // The default category is row 1, so one Up selects row 0, the '80/2.5' cell, and Space runs
    // the step on it.
    Press(Qt::Key_Up);
    Press(Qt::Key_Space);
    ASSERT_EQ(FocusName(), "UnitsOfMeasurement");
    EXPECT_EQ(W<QListWidget>(f.UnitsOfMeasurement)->currentItem()->text(), "Cm");

    Press(Qt::Key_Return);
    ASSERT_EQ(FocusName(), "StemGirth");
    Type("300");
    Press(Qt::Key_Return);
    ASSERT_EQ(FocusName(), "DeclineYears");
    Type("0");
    Press(Qt::Key_Return);
    Settle();
    EXPECT_EQ(FocusName(), "MiscNotes");
    EXPECT_EQ(h.model.BeepCount(), 0);

    // The figures build on each other: 80 rings of 0.25 cm make a 20 cm core radius and an area of
    // 1257, 5831.213 / 31.58 gives 185 outer years, and 80 + 185 + 0 decline years is 265.
    const std::pair<const ui::Label*, const char*> shown[] = {
        {&f.CoreAge, "80"},          {&f.CoreArea, "1257"},           {&f.CoreRingWidth, "0.25"},
        {&f.AnnualGrowth, "31.58"},  {&f.StemDiameter, "95"},         {&f.StemRadius, "47.5"},
        {&f.TotalBasal, "7088.213"}, {&f.BasalMinusCore, "5831.213"}, {&f.OuterAge, "185"},
        {&f.TotalAge, "265"},        {&f.PlantingYear, "1761"},
    };
    for (const auto& [label, text] : shown) {
        auto* w = W<QLabel>(*label);
        EXPECT_EQ(w->text().toStdString(), text) << label->name;
        EXPECT_EQ(w->palette().color(QPalette::Active, QPalette::Window), QColor(255, 255, 255))
            << label->name;
    }
    for (const ui::Label* result : {&f.TotalAge, &f.PlantingYear})
        EXPECT_EQ(W(*result)->palette().color(QPalette::Active, QPalette::WindowText),
                  QColor(0, 192, 0));

    for (const ui::CommandButton* button : {&f.PrintData, &f.DataBase}) {
        EXPECT_TRUE(W(*button)->isEnabled()) << button->name;
        EXPECT_TRUE(W(*button)->font().bold()) << button->name;
    }
}

} // namespace
} // namespace desktoptest
