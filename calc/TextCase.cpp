// SPDX-License-Identifier: GPL-3.0-or-later
#include "calc/TextCase.h"

namespace calc {

std::string FoldedCase(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return out;
}

std::string_view WithoutSurroundingBlanks(std::string_view text) {
    auto blank = [](char c) { return c == ' ' || c == '\t'; };
    while (!text.empty() && blank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && blank(text.back()))
        text.remove_suffix(1);
    return text;
}

void FoldNameInto(std::string& out, std::string_view name) {
    out.assign(WithoutSurroundingBlanks(name));
    for (char& c : out)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
}

std::string FoldedName(std::string_view name) {
    std::string out;
    FoldNameInto(out, name);
    return out;
}

} // namespace calc
