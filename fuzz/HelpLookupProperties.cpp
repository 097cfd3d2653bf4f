// SPDX-License-Identifier: GPL-3.0-or-later
#include "fuzz/Properties.h"

#include "data/Bounds.h"
#include "fuzz/PropertyText.h"
#include "tests/support/ModelHarness.h"

#include <cstring>
#include <vector>

namespace fuzz {

namespace {

// Starts the window model on sample data with the input as its help file, looks a topic up twice
// and compares what the help window shows before and after each step. WindowText is one such
// snapshot, copied so that the next lookup cannot change it. A changed title or text has to be
// traceable to the lines that the line reader gives for the same file, and both lookups have to
// show the same.
struct WindowText {
    std::string title;
    std::string text;
};

WindowText HelpWindow(testsupport::ModelHarness& h) {
    return {h.model.HelpVeltrum.Title.Caption, h.model.HelpVeltrum.TopicBody.Text};
}

// The lines of the file as the line reader hands them on.
std::vector<std::string> DataLines(std::string_view file) {
    data::MemoryFile in{std::string(file)};
    data::TextFile text(in, data::MaxHelpLookupBytes);
    data::LineReader reader;
    std::vector<std::string> lines;
    while (reader.ReadDataLine(text)) {
        lines.push_back(reader.CurrentLine);
    }
    return lines;
}

// The title is everything after the first ']' of a line: "[5]Ring]Width" allows only "Ring]Width".
bool IsTitleOfALine(const std::string& title, const std::vector<std::string>& lines) {
    for (const std::string& line : lines) {
        const std::size_t bracket = line.find(']');
        if (bracket != std::string::npos &&
            line.compare(bracket + 1, std::string::npos, title) == 0) {
            return true;
        }
    }
    return false;
}

bool IsInALine(std::string_view piece, const std::vector<std::string>& lines) {
    for (const std::string& line : lines) {
        if (line.find(piece) != std::string::npos) {
            return true;
        }
    }
    return false;
}

// A topic text: body lines, each ending in a paragraph break, "{Cr}" turned into line breaks.
bool IsBodyOfLines(std::string_view text, const std::vector<std::string>& lines) {
    if (text.empty()) {
        return true;
    }
    if (!text.ends_with("\r\n\r\n")) {
        return false;
    }
    // Checked piece by piece, as the breaks put in for "{Cr}" are not in the file: "One{Cr}Two" is
    // shown as "One\r\nTwo\r\n\r\n" and gives the pieces "One", "Two" and an empty one, which any
    // line contains. A "{Cr}" still in the text is a finding.
    while (!text.empty()) {
        const std::size_t end = text.find("\r\n");
        const std::string_view piece = text.substr(0, end);
        if (piece.find("{Cr}") != std::string_view::npos || !IsInALine(piece, lines)) {
            return false;
        }
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 2);
    }
    return true;
}

void CheckLookup(Findings& out, const std::string& what, const WindowText& before,
                 const WindowText& after, const std::vector<std::string>& lines) {
    // Text that stayed as it was is not checked, since it may come from before the lookup and not
    // from this file.
    if (after.title != before.title && !IsTitleOfALine(after.title, lines)) {
        out.Add(what + ": the title '" + Shown(after.title) + "' is not from the file");
    }
    if (after.text != before.text && !IsBodyOfLines(after.text, lines)) {
        out.Add(what + ": the text '" + Shown(after.text) + "' is not from the file");
    }
}

} // namespace

std::string CheckHelpLookup(std::string_view bytes) {
    Findings out;
    std::int16_t topic = 0;
    // The topic is the first two bytes in the machine's byte order, so it can be negative; a
    // missing byte leaves its part of the number 0.
    std::memcpy(&topic, bytes.data(), bytes.size() < 2 ? bytes.size() : 2);
    const std::string_view file = bytes.size() < 2 ? std::string_view() : bytes.substr(2);
    const std::vector<std::string> lines = DataLines(file);
    const float physicalLines = static_cast<float>(PhysicalLines(file));

    testsupport::ModelHarness h;
    // The file is put in place before Start, so that the model cannot open another one first.
    h.files.files[help::HelpFileName] = std::string(file);
    if (!h.Start()) {
        out.Add("the sample data did not load");
        return out.Text();
    }
    auto lookup = [&](const std::string& what, auto&& run) {
        const WindowText before = HelpWindow(h);
        const float linesBefore = h.reader.LineCount;
        run();
        const WindowText after = HelpWindow(h);
        CheckLookup(out, what, before, after, lines);
        // LineCount runs on across lookups, so only its growth counts: one lookup may read each
        // physical line once at most.
        if (h.reader.LineCount - linesBefore > physicalLines) {
            out.Add(what + ": read " + Exact(h.reader.LineCount - linesBefore) + " lines of " +
                    Exact(physicalLines));
        }
        return after;
    };

    // Help is switched on before the topic is set and shown, and the switching is checked like a
    // lookup because it may change the window too.
    lookup("switching help on", [&] { h.help.ToggleHelp(); });
    h.form.SetHelpTopic(topic);
    const std::string what = "topic " + std::to_string(topic);
    const WindowText first = lookup(what, [&] { h.help.ShowCurrentTopic(); });
    // The file is read afresh each time, so the same topic shows the same again.
    const WindowText again = lookup(what + " again", [&] { h.help.ShowCurrentTopic(); });
    if (again.title != first.title || again.text != first.text) {
        out.Add(what + " shows differently the second time");
    }
    return out.Text();
}

} // namespace fuzz
