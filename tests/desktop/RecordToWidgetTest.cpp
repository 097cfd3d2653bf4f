// SPDX-License-Identifier: GPL-3.0-or-later
// The model's records as the widgets show them: places, heights, colours, fonts, texts, lists,
// states, names.

#include "tests/desktop/BindingFixture.h"

#include <QAccessible>
#include <QFontInfo>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>

namespace desktoptest {
namespace {

QColor Rgb(int r, int g, int b) {
    return QColor(r, g, b);
}

bool HasPixel(const QImage& image, const std::function<bool(QColor)>& wanted) {
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (wanted(image.pixelColor(x, y)))
                return true;
    return false;
}

TEST_F(BindingTest, PlacesWidgetsAtFifteenTwipsToThePixel) {
    const std::pair<const ui::Control*, QRect> rows[] = {
        {&f.TreeType, {8, 8, 193, 56}},
        {&f.UnitsOfMeasurement, {128, 240, 65, 43}},
        {&f.MiscNotes, {8, 304, 409, 89}},
        {&f.TotalBasalUnit, {392, 504, 33, 17}},
        {&h.model.HelpVeltrum.TopicBody, {8, 32, 321, 209}},
        {&h.model.AboutVeltrum.Ok, {96, 192, 89, 25}},
    };
    for (const auto& [control, rect] : rows)
        EXPECT_EQ(W(*control)->geometry(), rect) << control->name;

    EXPECT_EQ(Main()->pos(), QPoint(41, 124));
    EXPECT_EQ(Window(ui::WindowId::HelpVeltrum)->pos(), QPoint(470, 105));
    EXPECT_EQ(Window(ui::WindowId::AboutVeltrum)->pos(), QPoint(90, 173));
}

// Height is the outer height: the area below the menu bar shows the controls from top 0 down
// to Height less 750 twips.
TEST_F(BindingTest, ShowsTheCompactAndTheExpandedHeightBelowTheMenuBar) {
    QWidget* client = Client();
    const auto shows = [client](QWidget* w) { return client->rect().contains(w->geometry()); };
    const auto hides = [client](QWidget* w) { return !client->rect().intersects(w->geometry()); };

    EXPECT_EQ(client->y(), MenuBar()->geometry().bottom() + 1);
    EXPECT_EQ(client->height(), 400); // 6750 - 750 twips
    EXPECT_TRUE(shows(W(f.MiscNotes)));
    EXPECT_TRUE(hides(W(f.CoreAge)));
    EXPECT_TRUE(hides(W(f.SeeAlso)));
    EXPECT_TRUE(W(f.Logo)->isVisible());

    QTest::mouseClick(W(f.PageSize), Qt::LeftButton);
    EXPECT_EQ(client->height(), 523); // 8600 - 750 twips
    EXPECT_EQ(Main()->height(), 523 + MenuBar()->height());
    EXPECT_TRUE(shows(W(f.TotalBasal)));
    EXPECT_TRUE(shows(W(f.Footer)));
    EXPECT_FALSE(W(f.Logo)->isVisible());
    EXPECT_EQ(W<QPushButton>(f.PageSize)->text(), "Less");

    QTest::mouseClick(W(f.PageSize), Qt::LeftButton);
    EXPECT_EQ(client->height(), 400);
    EXPECT_TRUE(hides(W(f.CoreAge)));
}

TEST_F(BindingTest, PaintsTheModelsColours) {
    const QPalette location = W(f.Location)->palette();
    EXPECT_EQ(location.color(QPalette::Disabled, QPalette::Base), Rgb(192, 192, 192));
    EXPECT_EQ(W(f.TreeType)->palette().color(QPalette::Active, QPalette::Base), Rgb(255, 255, 255));
    EXPECT_EQ(W(f.AgeHeading)->palette().color(QPalette::Active, QPalette::WindowText),
              Rgb(255, 0, 0));
    EXPECT_EQ(W(f.VersionLevel)->palette().color(QPalette::Active, QPalette::WindowText),
              Rgb(0, 0, 255));
    EXPECT_EQ(W(f.CoreAge)->palette().color(QPalette::Active, QPalette::Window),
              Rgb(192, 192, 192)); // greyed by the main window's Load
    // The toolkit's own colour where the model says so.
    EXPECT_EQ(W(f.PageSize)->palette().color(QPalette::Button),
              QApplication::palette(W(f.PageSize)).color(QPalette::Button));

    f.CoreAge.BackColor = ui::ActiveBack;
    f.TotalAge.ForeColor = ui::ResultText;
    binding->Sync();
    EXPECT_EQ(W(f.CoreAge)->palette().color(QPalette::Active, QPalette::Window),
              Rgb(255, 255, 255));
    EXPECT_EQ(W(f.TotalAge)->palette().color(QPalette::Disabled, QPalette::WindowText),
              Rgb(0, 192, 0));
}

// A closed field keeps its colours: a refusal in the notes box stays red on grey.
TEST_F(BindingTest, ClosedFieldDrawsItsMessageInItsOwnColours) {
    f.MiscNotes.Text = "No data available for this Tree and Category type";
    f.MiscNotes.ForeColor = ui::ErrorText;
    f.MiscNotes.BackColor = ui::InactiveBack;
    f.MiscNotes.Enabled = false;
    binding->Sync();

    QWidget* notes = W(f.MiscNotes);
    ASSERT_FALSE(notes->isEnabled());
    const QImage image = notes->grab().toImage();
    EXPECT_EQ(image.pixelColor(notes->width() / 2, notes->height() - 8), Rgb(192, 192, 192));
    EXPECT_TRUE(HasPixel(image, [](QColor c) {
        return c.red() > 200 && c.green() < 90 && c.blue() < 90;
    })) << "no red text drawn";

    // The same for a closed single-line field with black text.
    const QImage location = W(f.Location)->grab().toImage();
    EXPECT_TRUE(HasPixel(location, [](QColor c) {
        return c.red() < 60 && c.green() < 60 && c.blue() < 60;
    })) << "no black text drawn";
}

TEST_F(BindingTest, SetsFontsWithTheDesignFaceSubstituted) {
    QWidget* age = W(f.TotalAge);
    EXPECT_EQ(QFontInfo(age->font()).family(), "Liberation Sans");
    EXPECT_DOUBLE_EQ(age->font().pointSizeF(), 13.5);
    EXPECT_FALSE(age->font().bold());
    EXPECT_TRUE(W(f.AgeHeading)->font().bold());
    EXPECT_DOUBLE_EQ(W(f.Location)->font().pointSizeF(), 8.25);
    EXPECT_DOUBLE_EQ(W(h.model.AboutVeltrum.Ok)->font().pointSizeF(), 9.75);

    f.Species.font.italic = true;
    f.Species.font.bold = true;
    f.Species.font.size = 10;
    binding->Sync();
    const QFont species = W(f.Species)->font();
    EXPECT_TRUE(species.italic());
    EXPECT_TRUE(species.bold());
    EXPECT_DOUBLE_EQ(species.pointSizeF(), 10);
    EXPECT_EQ(QFontInfo(species).family(), "Liberation Sans");
}

TEST_F(BindingTest, WindowsOpenWithTheModelsText) {
    EXPECT_EQ(Main()->windowTitle(), "Veltrum");
    EXPECT_EQ(Window(ui::WindowId::HelpVeltrum)->windowTitle(), "Veltrum Help");
    EXPECT_EQ(Window(ui::WindowId::AboutVeltrum)->windowTitle(), "About Veltrum");

    EXPECT_EQ(W<QLineEdit>(f.Location)->text(), "Where is the tree?");
    EXPECT_EQ(W<QLineEdit>(f.GridRef)->text(), "OS grid reference");
    EXPECT_EQ(W<QLineEdit>(f.MeasureDate)->text(), "Today");
    EXPECT_EQ(W<QLineEdit>(f.StemGirth)->text(), "Stem-Girth");
    EXPECT_EQ(W<QPlainTextEdit>(f.MiscNotes)->toPlainText(), "Notes about this tree");
    EXPECT_EQ(W<QLabel>(f.VersionLevel)->text(), "V1.04 - 24/09/2004");
    EXPECT_EQ(W<QLabel>(f.TotalAge)->text(), "0");
    EXPECT_EQ(W<QLabel>(f.PlantingYear)->text(), "2026");
    EXPECT_EQ(W<QLabel>(f.AgeHeading)->text(), "Tree's age");
    EXPECT_EQ(W<QLabel>(f.CoreAgeUnit)->text(), "Years  - - - - - - - - - - ");
    EXPECT_EQ(W<QPushButton>(f.PrintData)->text(), "Print results");
    EXPECT_EQ(W<QPushButton>(f.PageSize)->text(), "More");

    EXPECT_EQ(binding->ActionOf(f.FileMenu)->text(), "&File");
    EXPECT_EQ(binding->ActionOf(f.MenuFileExit)->text(), "E&xit");
    EXPECT_EQ(binding->ActionOf(f.MenuFileHelp)->text(), "&Help");
    EXPECT_EQ(binding->ActionOf(f.MenuHelpAbout)->text(), "&About");
    EXPECT_EQ(binding->ActionOf(f.MenuHelpHelp)->text(), "&Help");

    EXPECT_EQ(W<QLabel>(h.model.HelpVeltrum.Title)->text(), "Veltrum");
    EXPECT_EQ(W<QPlainTextEdit>(h.model.HelpVeltrum.TopicBody)->toPlainText(),
              "Help topic not available\n");
    EXPECT_EQ(W<QLabel>(h.model.AboutVeltrum.VersionLevel)->text(), "V1.04 - 24/09/2004");
    EXPECT_EQ(W<QPushButton>(h.model.AboutVeltrum.Ok)->text(), "Ok");
}

TEST_F(BindingTest, ShowsListItemsAndTheSelection) {
    auto* types = W<QListWidget>(f.TreeType);
    ASSERT_EQ(types->count(), 3);
    EXPECT_EQ(types->item(2)->text(), "Plane");
    EXPECT_EQ(types->currentRow(), 0);
    ASSERT_EQ(types->selectedItems().size(), 1);
    EXPECT_EQ(types->selectedItems()[0]->text(), "Oak");

    auto* units = W<QListWidget>(f.UnitsOfMeasurement);
    EXPECT_EQ(units->count(), 5);
    EXPECT_EQ(units->item(4)->text(), "Meters");
    EXPECT_TRUE(units->selectedItems().isEmpty());
    EXPECT_EQ(W<QListWidget>(f.TreeCategory)->item(1)->text(), "Good site");

    f.TreeType.Select(2);
    binding->Sync();
    EXPECT_EQ(types->currentRow(), 2);
    EXPECT_EQ(types->selectedItems()[0]->text(), "Plane");

    f.TreeType.Select(-1);
    binding->Sync();
    EXPECT_TRUE(types->selectedItems().isEmpty());
}

TEST_F(BindingTest, MirrorsEnabledAndVisible) {
    for (const ui::Control* c : {static_cast<const ui::Control*>(&f.TreeType),
                                 static_cast<const ui::Control*>(&f.PageSize),
                                 static_cast<const ui::Control*>(&f.TreePicture),
                                 static_cast<const ui::Control*>(&f.VersionLevel),
                                 static_cast<const ui::Control*>(&f.SeeAlso)})
        EXPECT_TRUE(W(*c)->isEnabled()) << c->name;
    for (const ui::Control* c : {static_cast<const ui::Control*>(&f.Location),
                                 static_cast<const ui::Control*>(&f.TreeCategory),
                                 static_cast<const ui::Control*>(&f.MiscNotes),
                                 static_cast<const ui::Control*>(&f.PrintData),
                                 static_cast<const ui::Control*>(&f.Species),
                                 static_cast<const ui::Control*>(&f.TotalAge)})
        EXPECT_FALSE(W(*c)->isEnabled()) << c->name;
    EXPECT_FALSE(Window(ui::WindowId::HelpVeltrum)->isVisible());
    EXPECT_FALSE(Window(ui::WindowId::AboutVeltrum)->isVisible());

    f.Location.Enabled = true;
    f.TreePicture.Visible = false;
    binding->Sync();
    EXPECT_TRUE(W(f.Location)->isEnabled());
    EXPECT_FALSE(W(f.TreePicture)->isVisible());
}

TEST_F(BindingTest, NamesEveryWidgetAfterItsControl) {
    EXPECT_EQ(Main()->objectName(), "Form1");
    EXPECT_EQ(Window(ui::WindowId::HelpVeltrum)->objectName(), "HelpVeltrum");
    EXPECT_EQ(Window(ui::WindowId::AboutVeltrum)->objectName(), "AboutVeltrum");
    int controls = 0;
    auto check = [&](ui::Control& c) {
        ++controls;
        QWidget* w = binding->WidgetOf(c);
        ASSERT_NE(w, nullptr) << c.name;
        EXPECT_EQ(w->objectName().toStdString(), c.name);
        // Unique within its window, so a test or a tool can find it by name.
        EXPECT_EQ(Window(c.owner)->findChild<QWidget*>(QString::fromStdString(c.name)), w)
            << c.name;
    };
    h.model.Form1.ForEachControl(check);
    h.model.HelpVeltrum.ForEachControl(check);
    h.model.AboutVeltrum.ForEachControl(check);
    EXPECT_EQ(controls, 50 + 2 + 5);
    f.ForEachMenuItem([&](ui::MenuItem& item) {
        EXPECT_EQ(binding->ActionOf(item)->objectName().toStdString(), item.name);
    });
}

struct AccessibleRow {
    const char* control;
    const char* name;        // what a screen reader calls the control
    const char* description; // empty: none
};

// Input controls are named in plain words; labels keep their text as the name and describe
// the figure they show.
const AccessibleRow AccessibleRows[] = {
    {"TreeType", "Tree type", ""},
    {"Location", "Location", ""},
    {"GridRef", "Grid reference", ""},
    {"MeasureDate", "Measurement date", ""},
    {"TreeCategory", "Tree category", ""},
    {"StemGirth", "Stem girth", ""},
    {"UnitsOfMeasurement", "Unit of measurement", ""},
    {"DeclineYears", "Decline years", ""},
    {"MiscNotes", "Notes", ""},
    {"PrintData", "Print results", ""},
    {"DataBase", "DataBase", ""},
    {"PageSize", "More", ""},
    {"Species", "Species", "Species"},
    {"TotalAge", "0", "Tree's age"},
    {"PlantingYear", "2026", "Planted in"},
    {"CoreAge", "CoreAge", "Core age in years"},
    {"CoreRingWidth", "Width", "Core ring width in cm"},
    {"CoreArea", "CoreArea", "Core area in square cm"},
    {"AnnualGrowth", "CAI", "Annual increment in square cm"},
    {"BasalMinusCore", "Basal-Core", "Basal area less core in square cm"},
    {"StemDiameter", "Diameter", "Stem diameter in cm"},
    {"StemRadius", "Radius", "Stem radius in cm"},
    {"TotalBasal", "TotalArea", "Total basal area in square cm"},
    {"OuterAge", "OuterAge", "Outer stem age in years"},
    {"VersionLevel", "V1.04 - 24/09/2004", "Version"},
};

class Accessible : public BindingTest, public ::testing::WithParamInterface<AccessibleRow> {};

TEST_P(Accessible, NamesAndDescribesTheControl) {
    const AccessibleRow& row = GetParam();
    auto* w = Main()->findChild<QWidget*>(QString::fromLatin1(row.control));
    ASSERT_NE(w, nullptr);
    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(w);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->text(QAccessible::Name).toStdString(), row.name);
    EXPECT_EQ(a->text(QAccessible::Description).toStdString(), row.description);
}

INSTANTIATE_TEST_SUITE_P(Form1, Accessible, ::testing::ValuesIn(AccessibleRows),
                         [](const auto& row) { return std::string(row.param.control); });

TEST_F(BindingTest, NamesTheOtherWindowsForAssistiveTools) {
    auto text = [](QWidget* w, QAccessible::Text t) {
        return QAccessible::queryAccessibleInterface(w)->text(t).toStdString();
    };
    EXPECT_EQ(text(W(h.model.HelpVeltrum.TopicBody), QAccessible::Name), "Help text");
    EXPECT_EQ(text(W(h.model.HelpVeltrum.Title), QAccessible::Description), "Help topic title");
    EXPECT_EQ(text(W(h.model.AboutVeltrum.VersionLevel), QAccessible::Description), "Version");
    EXPECT_EQ(text(W(h.model.AboutVeltrum.Ok), QAccessible::Name), "Ok");

    // A button is named by its caption, also after the caption changes.
    QTest::mouseClick(W(f.PageSize), Qt::LeftButton);
    EXPECT_EQ(text(W(f.PageSize), QAccessible::Name), "Less");
}

} // namespace
} // namespace desktoptest
