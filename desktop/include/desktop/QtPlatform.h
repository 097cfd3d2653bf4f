// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The platform services of the window model, done with Qt: clock and locale, image reading,
// the beep, the message boxes and the platform help viewer.

#include "ui/DateText.h"
#include "ui/Platform.h"

#include <QLocale>
#include <QPixmap>

#include <filesystem>
#include <utility>

namespace desktop {

// A picture read by Qt's image reader.
class QtImage : public ui::Image {
public:
    explicit QtImage(QPixmap pixmap) : m_pixmap(std::move(pixmap)) {}
    const QPixmap& Pixmap() const { return m_pixmap; }
    int WidthPixels() const override { return m_pixmap.width(); }
    int HeightPixels() const override { return m_pixmap.height(); }

private:
    QPixmap m_pixmap;
};

class QtClock : public ui::Clock {
public:
    ui::CivilDate Today() const override;
};

// The user's locale. Dates are read in the order of its short date form, with the month as a
// number or named as the locale names it. Where that form is not all numbers (the C locale
// writes '24 Sep 2004'), "Today" is written as ISO 8601, which every order reads back; and
// where the locale names no order at all (C, POSIX), dates are read day first.
class QtLocale : public ui::Locale {
public:
    QtLocale();
    explicit QtLocale(const QLocale& locale);
    std::string ShortDate(const ui::CivilDate& date) const override;
    std::optional<ui::CivilDate> ToDate(std::string_view text,
                                        std::string_view delimiters) const override;
    char DecimalSeparator() const override { return m_decimal; }

private:
    std::optional<ui::CivilDate> ToDateWithMonthName(const QString& text,
                                                     std::string_view delimiters) const;

    QLocale m_locale;
    QString m_format;
    ui::DateOrder m_order = ui::DateOrder::DayMonthYear;
    char m_decimal = '.';
};

// Reads a picture by its name in the data folder (empty: the working directory).
class QtImageLoader : public ui::ImageLoader {
public:
    explicit QtImageLoader(std::filesystem::path folder = {}) : m_folder(std::move(folder)) {}
    std::shared_ptr<const ui::Image> Load(const std::string& path) override;

private:
    std::filesystem::path m_folder;
};

class QtBeeper : public ui::Beeper {
public:
    void Beep() override;
};

class QtMessageBoxes : public ui::MessageBoxes {
public:
    void Show(const std::string& title, const std::string& text, ui::MessageIcon icon) override;
};

// No viewer for that help format exists here: the file is handed to the desktop's handler when
// it is present in the data folder (empty: the working directory), and otherwise nothing happens.
class QtHelpViewer : public ui::ContextHelpViewer {
public:
    explicit QtHelpViewer(std::filesystem::path folder = {}) : m_folder(std::move(folder)) {}
    void ShowContext(const std::string& helpFile, int contextId) override;

private:
    std::filesystem::path m_folder;
};

// The files that the platform reads by name (pictures, the platform help file) are those of
// the data folder, as the text files are.
struct QtPlatform {
    QtPlatform() = default;
    explicit QtPlatform(const std::filesystem::path& dataFolder)
        : images(dataFolder), helpViewer(dataFolder) {}

    QtClock clock;
    QtLocale locale;
    QtImageLoader images;
    QtBeeper beeper;
    QtMessageBoxes messageBoxes;
    QtHelpViewer helpViewer;
    ui::Platform Get() { return {&clock, &locale, &images, &beeper, &messageBoxes, &helpViewer}; }
};

} // namespace desktop
