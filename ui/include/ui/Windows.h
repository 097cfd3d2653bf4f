// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The three windows of the program as records: the main window Form1, the help window
// HelpVeltrum and the About box AboutVeltrum. Each is constructed in its design state; the
// members are its controls, and ForEachControl / ForEachMenuItem walk them in a fixed order
// (the binding pairs each with its widget that way). A member may be named for what it shows
// where the control's own name (its widget's objectName, which the binding, the end-to-end test
// and the fuzz scripts see) is only a number: that name stays as designed.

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
    PictureBox TreePicture;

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
    Label SeeAlso;
    // Under the age, above "Planted in": the range of the age, empty until an age is shown.
    Label AgeRange;

    // Fixed captions.
    Label AgeHeading;
    Label PlantedHeading;
    Label CoreAgeCaption;
    Label CoreAgeUnit;
    Label RingWidthCaption;
    Label RingWidthUnit;
    Label CoreAreaCaption;
    Label CoreAreaUnit;
    Label AnnualGrowthCaption;
    Label AnnualGrowthUnit;
    Label BasalMinusCoreCaption;
    Label BasalMinusCoreUnit;
    Label StemDiameterCaption;
    Label StemDiameterUnit;
    Label OuterAgeCaption;
    Label OuterAgeUnit;
    Label StemRadiusCaption;
    Label StemRadiusUnit;
    Label Footer;
    Label TotalBasalCaption;
    Label TotalBasalUnit;

    MenuItem FileMenu;
    MenuItem MenuFileSurvey;
    MenuItem MenuFileExit;
    MenuItem MenuFileHelp;
    MenuItem MenuHelpAbout;
    MenuItem MenuHelpHelp;

    template <class F> void ForEachControl(F&& f) {
        f(TreeType), f(Location), f(GridRef), f(MeasureDate), f(TreeCategory), f(StemGirth);
        f(UnitsOfMeasurement), f(DeclineYears), f(MiscNotes), f(PrintData), f(DataBase);
        f(PageSize), f(TreePicture);
        f(Species), f(TotalAge), f(PlantingYear), f(VersionLevel), f(Logo), f(CoreAge);
        f(CoreRingWidth), f(CoreArea), f(AnnualGrowth), f(BasalMinusCore), f(StemDiameter);
        f(OuterAge), f(StemRadius), f(TotalBasal), f(SeeAlso), f(AgeRange);
        f(AgeHeading), f(PlantedHeading), f(CoreAgeCaption), f(CoreAgeUnit), f(RingWidthCaption),
            f(RingWidthUnit), f(CoreAreaCaption);
        f(CoreAreaUnit), f(AnnualGrowthCaption), f(AnnualGrowthUnit), f(BasalMinusCoreCaption),
            f(BasalMinusCoreUnit), f(StemDiameterCaption), f(StemDiameterUnit);
        f(OuterAgeCaption), f(OuterAgeUnit), f(StemRadiusCaption), f(StemRadiusUnit), f(Footer),
            f(TotalBasalCaption), f(TotalBasalUnit);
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
    TextBox TopicBody;

    template <class F> void ForEachControl(F&& f) { f(Title), f(TopicBody); }
    template <class F> void ForEachMenuItem(F&&) {}
};

struct AboutVeltrumWindow : Window {
    AboutVeltrumWindow();

    Label Title;
    Label VersionLevel;
    Label Credit;
    Label Description;
    CommandButton Ok;

    template <class F> void ForEachControl(F&& f) {
        f(Title), f(VersionLevel), f(Credit), f(Description), f(Ok);
    }
    template <class F> void ForEachMenuItem(F&&) {}
};

} // namespace ui
