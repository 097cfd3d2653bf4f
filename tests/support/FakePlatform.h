// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Fakes of the platform for tests on the window model: a fixed clock and locale, images that
// load by name, and a beep, message boxes and help viewer that only record. The files in
// memory come with them.

#include "tests/support/MemoryFiles.h"
#include "ui/DateText.h"
#include "ui/Platform.h"

#include <memory>
#include <set>
#include <string>
#include <vector>

namespace testsupport {

class FakeClock : public ui::Clock {
public:
    ui::CivilDate today{2026, 12, 20};
    ui::CivilDate Today() const override { return today; }
};

// A British-style locale: day/month/year, short form dd/MM/yyyy.
class FakeLocale : public ui::Locale {
public:
    char decimalSeparator = '.';
    std::string ShortDate(const ui::CivilDate& d) const override {
        auto two = [](int v) { return (v < 10 ? "0" : "") + std::to_string(v); };
        return two(d.day) + "/" + two(d.month) + "/" + std::to_string(d.year);
    }
    std::optional<ui::CivilDate> ToDate(std::string_view text,
                                        std::string_view delimiters) const override {
        return ui::ParseDateText(text, ui::DateOrder::DayMonthYear, delimiters);
    }
    char DecimalSeparator() const override { return decimalSeparator; }
};

class FakeImage : public ui::Image {
public:
    explicit FakeImage(std::string from) : path(std::move(from)) {}
    std::string path;
    int WidthPixels() const override { return 97; }
    int HeightPixels() const override { return 137; }
};

// Loads the names in `existing`; anything else is a missing or unreadable file.
class FakeImages : public ui::ImageLoader {
public:
    std::set<std::string> existing;
    std::vector<std::string> requested;
    std::shared_ptr<const ui::Image> Load(const std::string& path) override {
        requested.push_back(path);
        if (!existing.count(path))
            return nullptr;
        return std::make_shared<FakeImage>(path);
    }
};

class FakeBeeper : public ui::Beeper {
public:
    int beeps = 0;
    void Beep() override { ++beeps; }
};

struct ShownBox {
    std::string title;
    std::string text;
    ui::MessageIcon icon;
};

class FakeMessageBoxes : public ui::MessageBoxes {
public:
    std::vector<ShownBox> shown;
    void Show(const std::string& title, const std::string& text, ui::MessageIcon icon) override {
        shown.push_back({title, text, icon});
    }
};

class FakeHelpViewer : public ui::ContextHelpViewer {
public:
    std::vector<std::pair<std::string, int>> shown;
    void ShowContext(const std::string& helpFile, int contextId) override {
        shown.emplace_back(helpFile, contextId);
    }
};

// All the fakes, wired into one ui::Platform.
struct FakePlatform {
    FakeClock clock;
    FakeLocale locale;
    FakeImages images;
    FakeBeeper beeper;
    FakeMessageBoxes messageBoxes;
    FakeHelpViewer helpViewer;
    ui::Platform Get() { return {&clock, &locale, &images, &beeper, &messageBoxes, &helpViewer}; }
};

} // namespace testsupport
