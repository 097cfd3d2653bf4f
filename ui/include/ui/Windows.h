// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The three windows of the program as records: the main window Form1, the help window
// HelpVeltrum and the About box AboutVeltrum. Each is constructed in its design state; the
// members are its controls, and ForEachControl / ForEachMenuItem walk them in a fixed order
// (the binding pairs each with its widget that way).

#include "ui/Controls.h"

#include <string>

namespace ui {

enum class BorderStyle { FixedSingle, FixedDialog };

struct Window {
    WindowId id;
    std::string name;
    std::string Caption;
    int left = 0; // twips
    int top = 0;
    int width = 0;
    int Height = 0; // outer height, caption, menu bar and borders included
    bool Enabled = true;
    BorderStyle border = BorderStyle::FixedSingle;
    bool minimiseButton = true;
    bool showInTaskBar = true;

    // Created (its Load has run) and shown; the model keeps these.
    bool loaded = false;
    bool shown = false;
};

// The version text shown in both version labels.
inline constexpr const char* VersionText = "V1.04 - 24/09/2004";
// The program's own lines under the logo of the compact view and in the footer of the
// expanded one.
inline constexpr const char* LogoLine = "Tree age from girth";
inline constexpr const char* FooterLine = "Veltrum - age from girth";

struct Form1Window : Window {
    Form1Window();

    // Input controls, in tab order.
    ListBox TreeType;
    TextBox Location;
    TextBox GridRef;
    TextBox MeasureDate;
    ListBox TreeCategory;
    TextBox StemGirth;
    ListBox UnitsOfMeasurement;
    TextBox DeclineYears;
    TextBox MiscNotes;
    CommandButton PrintData;
    CommandButton DataBase;
    CommandButton PageSize;
    PictureBox Picture1;

    // Display labels.
    Label Species;
    Label TotalAge;
    Label PlantingYear;
    Label VersionLevel;
    Label Logo;
    Label CoreAge;
    Label CoreRingWidth;
    Label CoreArea;
    Label AnnualGrowth;
    Label BasalMinusCore;
    Label StemDiameter;
    Label OuterAge;
    Label StemRadius;
    Label TotalBasal;
    Label Label1;

    // Fixed captions.
    Label Label13;
    Label Label14;
    Label Label3;
    Label Label15;
    Label Label2;
    Label Label8;
    Label Label4;
    Label Label17;
    Label Label9;
    Label Label16;
    Label Label10;
    Label Label23;
    Label Label6;
    Label Label18;
    Label Label11;
    Label Label12;
    Label Label5;
    Label Label19;
    Label Label20;
    Label Label7;
    Label Label22;

    MenuItem FileMenu;
    MenuItem MenuFileSurvey;
    MenuItem MenuFileExit;
    MenuItem MenuFileHelp;
    MenuItem MenuHelpAbout;
    MenuItem MenuHelpHelp;

    template <class F> void ForEachControl(F&& f) {
        f(TreeType), f(Location), f(GridRef), f(MeasureDate), f(TreeCategory), f(StemGirth);
        f(UnitsOfMeasurement), f(DeclineYears), f(MiscNotes), f(PrintData), f(DataBase);
        f(PageSize), f(Picture1);
        f(Species), f(TotalAge), f(PlantingYear), f(VersionLevel), f(Logo), f(CoreAge);
        f(CoreRingWidth), f(CoreArea), f(AnnualGrowth), f(BasalMinusCore), f(StemDiameter);
        f(OuterAge), f(StemRadius), f(TotalBasal), f(Label1);
        f(Label13), f(Label14), f(Label3), f(Label15), f(Label2), f(Label8), f(Label4);
        f(Label17), f(Label9), f(Label16), f(Label10), f(Label23), f(Label6), f(Label18);
        f(Label11), f(Label12), f(Label5), f(Label19), f(Label20), f(Label7), f(Label22);
    }
    // Top-level menus come before their items.
    template <class F> void ForEachMenuItem(F&& f) {
        f(FileMenu), f(MenuFileSurvey), f(MenuFileExit), f(MenuFileHelp), f(MenuHelpAbout),
            f(MenuHelpHelp);
    }
};

struct HelpVeltrumWindow : Window {
    HelpVeltrumWindow();

    Label Title;
    TextBox Text1;

    template <class F> void ForEachControl(F&& f) { f(Title), f(Text1); }
    template <class F> void ForEachMenuItem(F&&) {}
};

struct AboutVeltrumWindow : Window {
    AboutVeltrumWindow();

    Label Title;
    Label VersionLevel;
    Label Label3;
    Label Label2;
    CommandButton Ok;

    template <class F> void ForEachControl(F&& f) {
        f(Title), f(VersionLevel), f(Label3), f(Label2), f(Ok);
    }
    template <class F> void ForEachMenuItem(F&&) {}
};

} // namespace ui
