// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/Windows.h"

#include <initializer_list>
#include <string>
#include <utility>

namespace ui {

namespace {

constexpr WindowId F = WindowId::Form1;
constexpr WindowId H = WindowId::HelpVeltrum;
constexpr WindowId A = WindowId::AboutVeltrum;

Font SansSerif(double size, bool bold = false) {
    Font f;
    f.size = size;
    f.bold = bold;
    return f;
}

// Where the window stands on the screen at first, in twips, and what it is called.
void Frame(Window& w, WindowId id, std::string name, std::string caption, Place place) {
    w.id = id;
    w.name = std::move(name);
    w.Caption = std::move(caption);
    w.left = place.left;
    w.top = place.top;
    w.width = place.width;
    w.Height = place.height;
}

void Focusable(Control& c, int tabIndex, int helpContextId, std::string accessibleName) {
    c.tabIndex = tabIndex;
    c.helpContextId = helpContextId;
    c.accessibleName = std::move(accessibleName);
}

// A bordered label that shows a figure: white, black text, described for assistive tools.
void ResultLabel(Label& l, int helpContextId, std::string description) {
    l.bordered = true;
    l.BackColor = ActiveBack;
    l.ForeColor = NormalText;
    l.helpContextId = helpContextId;
    l.accessibleDescription = std::move(description);
}

void CaptionLabel(Label& l, Colour fore = NormalText) {
    l.BackColor = ToolkitDefault;
    l.ForeColor = fore;
}

void Heading(Label& l, Colour fore, double size, bool bold) {
    CaptionLabel(l, fore);
    l.alignment = Alignment::Centre;
    l.font = SansSerif(size, bold);
}

} // namespace

Form1Window::Form1Window()
    : TreeType("TreeType", F, {120, 120, 2895, 840}),
      Location("Location", F, {120, 1080, 2895, 285}, "Location"),
      GridRef("GridRef", F, {120, 1560, 2895, 285}, "Grid-Reference"),
      MeasureDate("MeasureDate", F, {120, 2040, 2895, 285}, "Measurement-Date"),
      TreeCategory("TreeCategory", F, {120, 2520, 2895, 840}),
      StemGirth("StemGirth", F, {120, 3600, 1335, 285}, "Stem-Girth"),
      UnitsOfMeasurement("UnitsOfMeasurement", F, {1920, 3600, 975, 649}),
      DeclineYears("DeclineYears", F, {120, 4080, 1335, 285}, "Decline-years"),
      MiscNotes("MiscNotes", F, {120, 4560, 6135, 1335}, "Notes"),
      PrintData("PrintData", F, {3240, 3840, 1335, 495}, "Print results"),
      DataBase("DataBase", F, {4920, 3840, 1335, 495}, "DataBase"),
      PageSize("PageSize", F, {5640, 3240, 615, 375}, "More"),
      TreePicture("Picture1", F, {4800, 1000, 1455, 2055}),
      Species("Species", F, {3240, 480, 3015, 325}, "Species"),
      TotalAge("TotalAge", F, {3240, 1390, 1335, 450}, "Age"),
      PlantingYear("PlantingYear", F, {3240, 2400, 1335, 450}, "Planted"),
      VersionLevel("VersionLevel", F, {3480, 120, 2415, 255}, "Version"),
      Logo("Logo", F, {3240, 3300, 2055, 255}, LogoLine),
      CoreAge("CoreAge", F, {1440, 6120, 735, 255}, "CoreAge"),
      CoreRingWidth("CoreRingWidth", F, {4800, 6120, 615, 255}, "Width"),
      CoreArea("CoreArea", F, {1440, 6480, 735, 255}, "CoreArea"),
      AnnualGrowth("AnnualGrowth", F, {4800, 6480, 735, 255}, "CAI"),
      BasalMinusCore("BasalMinusCore", F, {1440, 6840, 975, 255}, "Basal-Core"),
      StemDiameter("StemDiameter", F, {4800, 6840, 615, 255}, "Diameter"),
      OuterAge("OuterAge", F, {1440, 7200, 735, 255}, "OuterAge"),
      StemRadius("StemRadius", F, {4800, 7200, 615, 255}, "Radius"),
      TotalBasal("TotalBasal", F, {4800, 7560, 975, 255}, "TotalArea"),
      SeeAlso("Label1", F, {120, 7570, 735, 255}, "See - -"),
      AgeRange("AgeRange", F, {3240, 1860, 1335, 255}, ""),
      AgeHeading("Label13", F, {3240, 1125, 1335, 230}, "Tree's age"),
      PlantedHeading("Label14", F, {3240, 2125, 1335, 230}, "Planted in"),
      CoreAgeCaption("Label3", F, {495, 6120, 855, 255}, "Core age  ="),
      CoreAgeUnit("Label15", F, {2280, 6120, 1215, 255}, "Years  - - - - - - - - - - "),
      RingWidthCaption("Label2", F, {3540, 6120, 1215, 255}, "and ring width ="),
      RingWidthUnit("Label8", F, {5520, 6120, 375, 255}, "Cm"),
      CoreAreaCaption("Label4", F, {480, 6480, 975, 255}, "Core Area ="),
      CoreAreaUnit("Label17", F, {2280, 6480, 615, 255}, "SqCm - - - -"),
      AnnualGrowthCaption("Label9", F, {2910, 6480, 1815, 255}, "Annual increment (CAI) ="),
      AnnualGrowthUnit("Label16", F, {5640, 6480, 495, 255}, "SqCm"),
      BasalMinusCoreCaption("Label10", F, {330, 6840, 1095, 255}, "Basal - Core ="),
      BasalMinusCoreUnit("Label23", F, {2520, 6840, 495, 255}, "SqCm"),
      StemDiameterCaption("Label6", F, {3915, 6840, 855, 255}, "Stem dia ="),
      StemDiameterUnit("Label18", F, {5520, 6840, 375, 255}, "Cm"),
      OuterAgeCaption("Label11", F, {105, 7200, 1335, 255}, "Outer stem age ="),
      OuterAgeUnit("Label12", F, {2280, 7200, 495, 255}, "Years"),
      StemRadiusCaption("Label5", F, {3705, 7200, 1095, 255}, "Stem radius ="),
      StemRadiusUnit("Label19", F, {5520, 7200, 375, 255}, "Cm"),
      Footer("Label20", F, {960, 7560, 2655, 255}, FooterLine),
      TotalBasalCaption("Label7", F, {3810, 7560, 975, 255}, "Total area ="),
      TotalBasalUnit("Label22", F, {5880, 7560, 495, 255}, "SqCm"),
      FileMenu{"FileMenu", "&File", true}, MenuFileSurvey{"MenuFileSurvey", "&Survey database..."},
      MenuFileExit{"MenuFileExit", "E&xit"}, MenuFileHelp{"MenuFileHelp", "&Help", true},
      MenuHelpAbout{"MenuHelpAbout", "&About"}, MenuHelpHelp{"MenuHelpHelp", "&Help"} {
    Frame(*this, F, "Form1", "Veltrum", {615, 1860, 6375, 6750});

    // Tab order; StemGirth comes before UnitsOfMeasurement, the reverse of the entry order.
    Focusable(TreeType, 0, 2, "Tree type");
    Focusable(Location, 1, 4, "Location");
    Focusable(GridRef, 2, 5, "Grid reference");
    Focusable(MeasureDate, 3, 6, "Measurement date");
    Focusable(TreeCategory, 4, 7, "Tree category");
    Focusable(StemGirth, 5, 9, "Stem girth");
    Focusable(UnitsOfMeasurement, 6, 8, "Unit of measurement");
    Focusable(DeclineYears, 7, 10, "Decline years");
    Focusable(MiscNotes, 8, 11, "Notes");
    Focusable(PrintData, 9, 15, "Print results");
    Focusable(DataBase, 10, 16, "DataBase");
    Focusable(PageSize, 11, 14, "More");
    Focusable(TreePicture, 12, 0, "Tree picture");

    for (Control* c : std::initializer_list<Control*>{
             &Location, &GridRef, &MeasureDate, &TreeCategory, &StemGirth, &UnitsOfMeasurement,
             &DeclineYears, &MiscNotes, &PrintData, &DataBase})
        c->Enabled = false;
    MiscNotes.multiLine = true;
    for (Control* c : std::initializer_list<Control*>{&MiscNotes, &PrintData, &DataBase, &PageSize,
                                                      &TreePicture})
        c->BackColor = ToolkitDefault;

    ResultLabel(Species, 3, "Species");
    ResultLabel(TotalAge, 12, "Tree's age");
    ResultLabel(PlantingYear, 13, "Planted in");
    for (Label* l : {&Species, &TotalAge, &PlantingYear}) {
        l->Enabled = false;
        l->alignment = Alignment::Centre;
    }
    Species.wordWrap = true;
    TotalAge.font = SansSerif(13.5);
    PlantingYear.font = SansSerif(13.5);

    Heading(VersionLevel, Blue, 8.25, true);
    VersionLevel.helpContextId = 27;
    VersionLevel.accessibleDescription = "Version";
    CaptionLabel(Logo, BrightGreen);
    Logo.font = SansSerif(8.25, true);
    CaptionLabel(SeeAlso, Blue);
    SeeAlso.font = SansSerif(9.75, true);
    // In the gap between the age's box and the heading "Planted in"; no other control moves.
    CaptionLabel(AgeRange);
    AgeRange.alignment = Alignment::Centre;
    // Named for assistive tools by its text, the range, and described as the figure labels are:
    // an accessible name would stand in for the text, and the range would not be read.
    AgeRange.accessibleDescription = "Age range";

    ResultLabel(CoreAge, 17, "Core age in years");
    ResultLabel(CoreRingWidth, 21, "Core ring width in cm");
    ResultLabel(CoreArea, 18, "Core area in square cm");
    ResultLabel(AnnualGrowth, 22, "Annual increment in square cm");
    ResultLabel(BasalMinusCore, 19, "Basal area less core in square cm");
    ResultLabel(StemDiameter, 23, "Stem diameter in cm");
    ResultLabel(OuterAge, 20, "Outer stem age in years");
    ResultLabel(StemRadius, 24, "Stem radius in cm");
    ResultLabel(TotalBasal, 25, "Total basal area in square cm");

    Heading(AgeHeading, Red, 8.25, true);
    Heading(PlantedHeading, Red, 8.25, true);
    for (Label* l :
         {&CoreAgeCaption, &CoreAgeUnit, &RingWidthCaption, &RingWidthUnit, &CoreAreaCaption,
          &CoreAreaUnit, &AnnualGrowthCaption, &AnnualGrowthUnit, &BasalMinusCoreCaption,
          &BasalMinusCoreUnit, &StemDiameterCaption, &StemDiameterUnit, &OuterAgeCaption,
          &OuterAgeUnit, &StemRadiusCaption, &StemRadiusUnit, &TotalBasalCaption, &TotalBasalUnit})
        CaptionLabel(*l);
    CaptionLabel(Footer, BrightGreen);
    Footer.font = SansSerif(9.75, true);
    Footer.helpContextId = 26;
}

HelpVeltrumWindow::HelpVeltrumWindow()
    : Title("Title", H, {120, 40, 4815, 375}, "Veltrum"),
      TopicBody("Text1", H, {120, 480, 4815, 3135}, "Help topic not available\r\n") {
    Frame(*this, H, "HelpVeltrum", "Veltrum Help", {7050, 1575, 5055, 3765});
    Enabled = false;
    Heading(Title, BrightGreen, 13.5, true);
    Title.accessibleDescription = "Help topic title";
    TopicBody.multiLine = true;
    TopicBody.verticalScrollBar = true;
    TopicBody.tabIndex = 0;
    TopicBody.accessibleName = "Help text";
}

AboutVeltrumWindow::AboutVeltrumWindow()
    : Title("Title", A, {1200, 240, 1815, 375}, "Veltrum"),
      VersionLevel("VersionLevel", A, {1080, 720, 2055, 375}, "Version - Date"),
      Credit("Label3", A, {240, 1200, 3735, 375}, "By the Veltrum developers"),
      Description("Label2", A, {240, 1680, 3735, 975},
                  "Veltrum calculates a tree's age from its measured girth with data from the "
                  "Forestry Commission research note FCIN12."),
      Ok("Ok", A, {1440, 2880, 1335, 375}, "Ok") {
    Frame(*this, A, "AboutVeltrum", "About Veltrum", {1350, 2595, 4185, 3480});
    border = BorderStyle::FixedDialog;
    minimiseButton = false;
    showInTaskBar = false;
    Font windowFont = SansSerif(12, true);
    Heading(Title, BrightGreen, 13.5, true);
    Heading(VersionLevel, Blue, 9.75, true);
    VersionLevel.accessibleDescription = "Version";
    Heading(Credit, Red, windowFont.size, windowFont.bold);
    Heading(Description, NormalText, 9.75, false);
    Description.wordWrap = true;
    Credit.wordWrap = true;
    Ok.font = SansSerif(9.75, true);
    Ok.BackColor = ToolkitDefault;
    Ok.cancel = true;
    Ok.tabIndex = 0;
    Ok.accessibleName = "Ok";
}

} // namespace ui
