// SPDX-License-Identifier: GPL-3.0-or-later
#include "desktop/DisplayText.h"

#include <algorithm>

namespace desktop {

namespace {

constexpr std::string_view ZeroWidthSpace = "\xE2\x80\x8B";

bool IsTrailByte(char c) {
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

// Where a window's line may break.
bool IsBreak(std::string_view text, std::size_t at) {
    const char c = text[at];
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' ||
           text.substr(at).starts_with(ZeroWidthSpace);
}

} // namespace

std::string DisplayText(std::string_view text) {
    if (text.size() <= MaxUnbrokenBytes) {
        return std::string(text);
    }
    std::string out;
    out.reserve(std::min(text.size() + text.size() / MaxUnbrokenBytes * ZeroWidthSpace.size(),
                         MaxDisplayTextBytes));
    std::size_t run = 0;
    bool cut = false;
    for (std::size_t at = 0; at < text.size();) {
        // One character: its lead byte and its trail bytes.
        std::size_t next = at + 1;
        while (next < text.size() && IsTrailByte(text[next])) {
            ++next;
        }
        const bool breaks = IsBreak(text, at);
        const bool insert = !breaks && run + (next - at) > MaxUnbrokenBytes;
        const std::size_t added = (next - at) + (insert ? ZeroWidthSpace.size() : 0);
        if (out.size() + added > MaxDisplayTextBytes) {
            cut = true;
            break;
        }
        if (insert) {
            out.append(ZeroWidthSpace);
            run = 0;
        }
        out.append(text.substr(at, next - at));
        run = breaks ? 0 : run + (next - at);
        at = next;
    }
    // A cut between CR and LF would leave a line end the text boxes do not know.
    if (cut && !out.empty() && out.back() == '\r') {
        out.pop_back();
    }
    return out;
}

} // namespace desktop
