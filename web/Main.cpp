// SPDX-License-Identifier: GPL-3.0-or-later
// The page's entry into the program: the binding, handed to the page's script.

#include "web/OsGrid.h"
#include "web/PageBinding.h"

#include <cstdio>

#include <emscripten/bind.h>

#include <string>

namespace {

// The order is the short date form's, as the page reads it from the browser: "DMY", "MDY" or
// "YMD".
web::PageBinding* MakeBinding(const std::string& order, const std::string& separator,
                              const std::string& decimal) {
    web::PageSettings settings;
    if (order == "MDY")
        settings.dateOrder = ui::DateOrder::MonthDayYear;
    else if (order == "YMD")
        settings.dateOrder = ui::DateOrder::YearMonthDay;
    settings.dateSeparator = separator.empty() ? "/" : separator;
    if (decimal.size() == 1 && static_cast<unsigned char>(decimal[0]) < 128)
        settings.decimalSeparator = decimal[0];
    // The page's script owns it and deletes it.
    return new web::PageBinding(settings);
}

// The grid reference of a position, as JSON: the reference, easting and northing, and the
// transformation's accuracy; null outside the National Grid.
std::string GridReferenceOf(double latitude, double longitude) {
    const auto position = web::GridPositionOf(latitude, longitude);
    if (!position)
        return "null";
    char text[160];
    std::snprintf(text, sizeof text,
                  "{\"reference\":\"%s\",\"easting\":%.3f,\"northing\":%.3f,\"accuracy\":%d}",
                  position->reference.c_str(), position->easting, position->northing,
                  web::HelmertAccuracyMetres);
    return text;
}

} // namespace

EMSCRIPTEN_BINDINGS(veltrum) {
    using web::PageBinding;
    emscripten::function("gridReferenceOf", &GridReferenceOf);
    emscripten::class_<PageBinding>("Binding")
        .constructor(&MakeBinding, emscripten::allow_raw_pointers())
        .function("putFile", &PageBinding::PutFile)
        .function("setToday", &PageBinding::SetToday)
        .function("start", &PageBinding::Start)
        .function("keyPress", &PageBinding::KeyPress)
        .function("textChanged", &PageBinding::TextChanged)
        .function("selected", &PageBinding::Selected)
        .function("focus", &PageBinding::Focus)
        .function("click", &PageBinding::Click)
        .function("dblClick", &PageBinding::DblClick)
        .function("menu", &PageBinding::Menu)
        .function("close", &PageBinding::Close)
        .function("contextHelp", &PageBinding::ContextHelp)
        .function("putKeptRow", &PageBinding::PutKeptRow)
        .function("keptCsv", &PageBinding::KeptCsv)
        .function("keptGeoJson", &PageBinding::KeptGeoJson)
        .function("state", &PageBinding::State)
        .function("takeEvents", &PageBinding::TakeEvents);
}
