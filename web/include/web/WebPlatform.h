// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The platform of the page: the browser's clock and locale, pictures shown by their address,
// the beep, the message box and the help viewer handed to the page as events, and the files
// the page has given (the sample files, or the user's own) held in memory.

#include "data/FileSystem.h"
#include "ui/DateText.h"
#include "ui/Platform.h"
#include "ui/Record.h"

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace web {

// Today as the page says it; the page reads the browser's clock.
class PageClock : public ui::Clock {
public:
    void Set(const ui::CivilDate& today) { m_today = today; }
    ui::CivilDate Today() const override { return m_today; }

private:
    ui::CivilDate m_today{2000, 1, 1};
};

// The browser's locale as the page describes it: the order of day, month and year in its short
// date form, the text between the fields, and its decimal separator. Dates are written with a
// two-digit day and month and a four-digit year.
class PageLocale : public ui::Locale {
public:
    PageLocale(ui::DateOrder order, std::string separator, char decimalSeparator);
    std::string ShortDate(const ui::CivilDate& date) const override;
    std::optional<ui::CivilDate> ToDate(std::string_view text,
                                        std::string_view delimiters) const override;
    char DecimalSeparator() const override { return m_decimal; }

private:
    ui::DateOrder m_order;
    std::string m_separator;
    char m_decimal;
};

// The files the page has handed over, by name.
class PageFiles : public data::FileSystem {
public:
    void Put(const std::string& name, std::string bytes) { m_files[name] = std::move(bytes); }
    const std::string* Find(const std::string& name) const;
    std::unique_ptr<data::InputFile> Open(const std::string& name) override;
    std::string WorkingDirectory() const override { return "the page"; }

private:
    std::map<std::string, std::string> m_files;
};

// A picture the page shows by its file name; its size is read from the PNG header.
class PageImage : public ui::Image {
public:
    PageImage(std::string name, int width, int height)
        : m_name(std::move(name)), m_width(width), m_height(height) {}
    const std::string& Name() const { return m_name; }
    int WidthPixels() const override { return m_width; }
    int HeightPixels() const override { return m_height; }

private:
    std::string m_name;
    int m_width;
    int m_height;
};

// Reads PNG pictures from the page's files: null for a missing file or one that is not a PNG.
class PageImages : public ui::ImageLoader {
public:
    explicit PageImages(const PageFiles& files) : m_files(files) {}
    std::shared_ptr<const ui::Image> Load(const std::string& path) override;

private:
    const PageFiles& m_files;
};

// What the platform asked of the page since it last looked: beeps, message boxes and the help
// viewer's context numbers.
struct PageEvents {
    int beeps = 0;
    struct Box {
        std::string title;
        std::string text;
        bool critical = false;
    };
    std::vector<Box> boxes;
    std::vector<int> helpContexts;
    // The records "Print results" asked to print, as JSON, for the page's print view.
    std::vector<std::string> prints;
};

class PageSignals : public ui::Beeper,
                    public ui::MessageBoxes,
                    public ui::ContextHelpViewer,
                    public ui::RecordPrinter {
public:
    // Hands the record to the page, which prints it through the browser's print dialog; what
    // the user does there is the browser's to know.
    ui::PrintResult Print(const ui::Record& record) override;
    void Beep() override { ++events.beeps; }
    void Show(const std::string& title, const std::string& text, ui::MessageIcon icon) override {
        events.boxes.push_back({title, text, icon == ui::MessageIcon::Critical});
    }
    void ShowContext(const std::string&, int contextId) override {
        events.helpContexts.push_back(contextId);
    }
    PageEvents events;
};

} // namespace web
