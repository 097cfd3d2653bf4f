// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Small helpers of the property checks: collecting findings and looking at the texts the
// libraries hand back.

#include <string>
#include <string_view>

namespace fuzz {

class Findings {
public:
    void Add(const std::string& finding) { m_text += finding + "\n"; }
    const std::string& Text() const { return m_text; }

private:
    std::string m_text;
};

// A text for a finding: bytes outside printable ASCII as \xNN, cut after 120 characters.
std::string Shown(std::string_view text);

// All the digits a double needs to be read back as itself.
std::string Exact(double value);

bool IsValidUtf8(std::string_view text);

// Text from one line of a file: UTF-8, as the line reader hands it on, and no line end in it.
void CheckTextField(Findings& out, const std::string& what, std::string_view text);
// Also no comma: the field was cut at one.
void CheckCommaFreeField(Findings& out, const std::string& what, std::string_view text);

} // namespace fuzz
