// SPDX-License-Identifier: GPL-3.0-or-later
#include "fuzz/PropertyText.h"

#include "fuzz/Properties.h"

#include <charconv>
#include <cstdio>
#include <cstdlib>

namespace fuzz {

// The cut counts input bytes, not output characters: 120 escaped bytes make 480 characters before
// the dots. The backslash itself is escaped, so a "\x41" typed in the input cannot be mistaken for
// an escaped byte.
std::string Shown(std::string_view text) {
    constexpr std::size_t Longest = 120;
    constexpr const char* Hex = "0123456789ABCDEF";
    std::string out;
    for (std::size_t i = 0; i < text.size() && i < Longest; ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        if (byte >= 0x20 && byte < 0x7F && byte != '\\') {
            out += static_cast<char>(byte);
        } else {
            out += "\\x";
            // The high half of the byte comes first, so a line feed shows as \x0A.
            out += Hex[byte >> 4];
            out += Hex[byte & 0xF];
        }
    }
    if (text.size() > Longest) {
        out += "...";
    }
    return out;
}

// Without a precision, to_chars writes the shortest text that reads back as the same double. That
// takes at most 24 characters, so the buffer has room; no NUL is written, hence the end pointer.
std::string Exact(double value) {
    char buffer[32];
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
    return std::string(buffer, end);
}

// Written apart from the line reader's own check, so that the two can disagree.
bool IsValidUtf8(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size()) {
        const auto lead = static_cast<unsigned char>(text[i]);
        int trail = 0;
        char32_t codePoint = 0;
        if (lead < 0x80) {
            ++i;
            continue;
        }
        if ((lead & 0xE0) == 0xC0) {
            trail = 1;
            codePoint = lead & 0x1F;
        } else if ((lead & 0xF0) == 0xE0) {
            trail = 2;
            codePoint = lead & 0x0F;
        } else if ((lead & 0xF8) == 0xF0) {
            trail = 3;
            codePoint = lead & 0x07;
        } else {
            return false;
        }
        // The sequence needs its lead byte and trail more bytes; if fewer are left, the text ends
        // in the middle of a character.
        if (text.size() - i <= static_cast<std::size_t>(trail)) {
            return false;
        }
        for (int k = 1; k <= trail; ++k) {
            const auto byte = static_cast<unsigned char>(text[i + static_cast<std::size_t>(k)]);
            if ((byte & 0xC0) != 0x80) {
                return false;
            }
            codePoint = (codePoint << 6) | (byte & 0x3F);
        }
        constexpr char32_t Smallest[] = {0, 0x80, 0x800, 0x10000};
        // Smallest is indexed by the number of trailing bytes and rejects overlong forms: C0 80
        // decodes to 0, below 0x80. ED A0 80 decodes to D800, a surrogate, and is refused as well.
        if (codePoint < Smallest[trail] || codePoint > 0x10FFFF ||
            (codePoint >= 0xD800 && codePoint <= 0xDFFF)) {
            return false;
        }
        i += static_cast<std::size_t>(trail) + 1;
    }
    return true;
}

void CheckTextField(Findings& out, const std::string& what, std::string_view text) {
    if (!IsValidUtf8(text)) {
        out.Add(what + " is not UTF-8: '" + Shown(text) + "'");
    }
    if (text.find('\n') != std::string_view::npos) {
        out.Add(what + " holds a line end: '" + Shown(text) + "'");
    }
}

void CheckCommaFreeField(Findings& out, const std::string& what, std::string_view text) {
    CheckTextField(out, what, text);
    if (text.find(',') != std::string_view::npos) {
        out.Add(what + " holds a comma: '" + Shown(text) + "'");
    }
}

void AbortOnFinding(const std::string& findings, std::string_view target) {
    if (findings.empty()) {
        return;
    }
    // A string_view need not end in NUL, so the target is printed with its length.
    std::fprintf(stderr, "%.*s: a property does not hold:\n%s", static_cast<int>(target.size()),
                 target.data(), findings.c_str());
    std::abort();
}

} // namespace fuzz
