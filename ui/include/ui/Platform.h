// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What the Qt-free code needs from the platform, behind small interfaces of the program's own:
// real implementations live in desktop/, fakes in the tests.

#include "ui/Controls.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace ui {

struct CivilDate {
    int year = 0;
    int month = 0; // 1..12
    int day = 0;   // 1..31
    bool operator==(const CivilDate&) const = default;
};

class Clock {
public:
    virtual ~Clock() = default;
    virtual CivilDate Today() const = 0;
};

// The user's locale: the short date form, the reading of a date text, the decimal separator.
class Locale {
public:
    virtual ~Locale() = default;
    virtual std::string ShortDate(const CivilDate& date) const = 0;
    // What a person of the locale writes: numbers in the locale's order parted by any of
    // `delimiters` (each UTF-8 character one delimiter), or the locale's forms with the month
    // named. Empty when the text holds anything else or is not a date that exists.
    virtual std::optional<CivilDate> ToDate(std::string_view text,
                                            std::string_view delimiters) const = 0;
    // One ASCII character; the Qt locale falls back to "." where its own is not.
    virtual char DecimalSeparator() const = 0;
};

class ImageLoader {
public:
    virtual ~ImageLoader() = default;
    // Null when the file is missing or cannot be read as an image.
    virtual std::shared_ptr<const Image> Load(const std::string& path) = 0;
};

class Beeper {
public:
    virtual ~Beeper() = default;
    virtual void Beep() = 0;
};

enum class MessageIcon { Critical, Information };

class MessageBoxes {
public:
    virtual ~MessageBoxes() = default;
    // Modal, one OK button; returns when the user has dismissed it.
    virtual void Show(const std::string& title, const std::string& text, MessageIcon icon) = 0;
};

// The platform help viewer that F1 opens at a control's context number.
class ContextHelpViewer {
public:
    virtual ~ContextHelpViewer() = default;
    virtual void ShowContext(const std::string& helpFile, int contextId) = 0;
};

// Everything above, handed to the model once.
struct Platform {
    Clock* clock = nullptr;
    Locale* locale = nullptr;
    ImageLoader* images = nullptr;
    Beeper* beeper = nullptr;
    MessageBoxes* messageBoxes = nullptr;
    ContextHelpViewer* helpViewer = nullptr;
};

} // namespace ui
