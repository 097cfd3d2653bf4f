// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What the tests read off the main window: the look of a control as one comparable value, a
// snapshot of every control to tell which ones an event changed, and the road through the
// entry sequence up to a given field.

#include "tests/support/ModelHarness.h"
#include "tests/support/TestRows.h"
#include "ui/Colour.h"
#include "ui/Controls.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <ostream>
#include <set>
#include <string>

namespace uitest {

// The colours of the window, by the names the window model gives them.
using ui::ActiveBack;
using ui::ErrorBack;
using ui::ErrorText;
using ui::InactiveBack;
using ui::NormalText;
using ui::ResultText;

// Text or caption, state, colours and font of a control.
struct Look {
    std::string text;
    bool enabled = false;
    ui::Colour back = ui::ActiveBack;
    ui::Colour fore = ui::NormalText;
    double size = 8.25;
    bool bold = false;
    bool italic = false;
    bool operator==(const Look&) const = default;
};

inline std::string ColourName(ui::Colour c) {
    if (c == ui::NormalText)
        return "NormalText";
    if (c == ui::ActiveBack)
        return "ActiveBack";
    if (c == ui::InactiveBack)
        return "InactiveBack";
    if (c == ui::ErrorText)
        return "ErrorText";
    if (c == ui::ErrorBack)
        return "ErrorBack";
    if (c == ui::ResultText)
        return "ResultText";
    char hex[16];
    std::snprintf(hex, sizeof hex, "0x%08X", c);
    return hex;
}

inline void PrintTo(const Look& l, std::ostream* os) {
    *os << "{\"" << l.text << "\", " << (l.enabled ? "on" : "off") << ", back "
        << ColourName(l.back) << ", fore " << ColourName(l.fore) << ", " << l.size << "pt"
        << (l.bold ? " bold" : "") << (l.italic ? " italic" : "") << "}";
}

inline std::string TextOf(const ui::Control& c) {
    if (const auto* t = dynamic_cast<const ui::TextBox*>(&c))
        return t->Text;
    if (const auto* l = dynamic_cast<const ui::Label*>(&c))
        return l->Caption;
    if (const auto* b = dynamic_cast<const ui::CommandButton*>(&c))
        return b->Caption;
    return {};
}

inline Look LookOf(const ui::Control& c) {
    return {TextOf(c),   c.Enabled,   c.BackColor,  c.ForeColor,
            c.font.size, c.font.bold, c.font.italic};
}

// Text boxes keep the design font; the message area switches between 8 and 10 points.
inline Look OpenField(std::string text) {
    return {std::move(text), true, ui::ActiveBack};
}
inline Look ClosedField(std::string text) {
    return {std::move(text), false, ui::InactiveBack};
}
inline Look RefusedField(std::string text) {
    return {std::move(text), true, ui::ErrorBack};
}
inline Look DefaultNotes() {
    return {"Notes about this tree", false, ui::InactiveBack, ui::NormalText, 8};
}
inline Look ErrorMessage(const std::string& message, ui::Colour back) {
    return {message + "\r\nPlease re-enter", true, back, ui::ErrorText, 10, true};
}
// The age and planting year labels use the large design font.
inline Look BigLabel(std::string caption, bool enabled, ui::Colour back, ui::Colour fore) {
    return {std::move(caption), enabled, back, fore, 13.5};
}

// Everything a handler may change on one control.
struct FullState {
    Look look;
    bool visible = true;
    int listIndex = -1;
    const void* picture = nullptr;
    bool operator==(const FullState&) const = default;
};

using Snapshot = std::map<std::string, FullState>;

inline Snapshot SnapshotOf(ui::Form1Window& f) {
    Snapshot s;
    f.ForEachControl([&s](const ui::Control& c) {
        FullState state{LookOf(c), c.Visible};
        if (const auto* list = dynamic_cast<const ui::ListBox*>(&c))
            state.listIndex = list->ListIndex;
        if (const auto* box = dynamic_cast<const ui::PictureBox*>(&c))
            state.picture = box->Picture.get();
        s[c.name] = state;
    });
    return s;
}

// Names of the controls that differ between two snapshots.
inline std::set<std::string> Changed(const Snapshot& before, const Snapshot& after) {
    std::set<std::string> names;
    for (const auto& [name, state] : before)
        if (after.at(name) != state)
            names.insert(name);
    return names;
}

using testsupport::SampleWith;

// Positions in the unit list.
enum Unit { Feet, In, Cm, MM, Meters };

// The choices and entries of one estimate; the defaults give the worked example: Oak, its
// champion cell '80/2.5', 300 cm, no decline.
struct Route {
    int tree = 0;
    std::string date = "Today";
    int category = 0;
    int unit = Cm;
    std::string girth = "300";
    std::string decline = "0";
};

// The fields in entry order; the road stops when the named one has the focus.
enum class Stop { Location, GridRef, MeasureDate, Category, Unit, Girth, Decline, Notes };

inline void RunTo(testsupport::ModelHarness& h, Stop stop, const Route& r = {}) {
    ui::Form1Window& f = h.f;
    h.model.UserFocus(f.TreeType);
    h.Choose(f.TreeType, r.tree);
    if (stop == Stop::Location)
        return;
    h.Enter(f.Location);
    if (stop == Stop::GridRef)
        return;
    h.Enter(f.GridRef);
    if (stop == Stop::MeasureDate)
        return;
    h.TypeAndEnter(f.MeasureDate, r.date);
    if (stop == Stop::Category)
        return;
    h.Choose(f.TreeCategory, r.category);
    if (stop == Stop::Unit)
        return;
    h.Choose(f.UnitsOfMeasurement, r.unit);
    if (stop == Stop::Girth)
        return;
    h.TypeAndEnter(f.StemGirth, r.girth);
    if (stop == Stop::Decline)
        return;
    h.TypeAndEnter(f.DeclineYears, r.decline);
}

// A started program on the sample data; the clock reads 20 December 2026.
class EntryTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(h.Start()); }
    testsupport::ModelHarness h;
    ui::Form1Window& f = h.f;
    const ui::Control* Focused() const { return h.model.Focused(); }
};

} // namespace uitest
