// SPDX-License-Identifier: GPL-3.0-or-later
// The whole program on the window model, driven by a run of user events.
//
// An input is lines. A line's first character says what it is, the rest (after one optional
// space) is its argument; "\xNN" in a text stands for the byte NN. Settings, taken before the
// start whatever their place:
//   n C T     the shape of the sample data: C categories (1 to 11) and T tree types (1 to 101)
//   t S TEXT  the value S of the sample data becomes TEXT: CategoryCount, DefaultCategory,
//             Category<i>, TreeTypeCount, DefaultTreeType, Name<t>, Species<t>, Cell<t>.<c>,
//             Picture<t>, DateDelimiters, Location, Grid, Date, Measure, Notes, More, Help
//   d LINE    a line of a "Trees.dat" of the input's own, in place of the sample
//   h LINE    a line of "Veltrum.TXT"; without any, there is no help file
//   v         "Veltrum.TXT" holds a short topic for every number
//   y YEAR    the current year (the date is 20 December)
//   l C       the locale's decimal separator, an ASCII character
// Events, in their order:
//   F CONTROL       the user gives the control the focus
//   K KEY [CONTROL] a key press (Enter, Space or a code) on the focused control, or on CONTROL
//   T TEXT          the user types TEXT over the text of the focused text box
//   C [CONTROL]     a click; D [CONTROL] a double-click (the focused control when none named)
//   S LIST INDEX    the user moves a list's selection to INDEX
//   M ITEM          a menu item; X WINDOW closes a window
//   P               the pending focus is given; Q asks for context help on the focused control
// Controls are named as in the model ("TreeType", "AboutVeltrum.Ok", "HelpVeltrum.Text1"); any
// other word picks one by its number or its bytes, so that every line is some event.

#include "calc/Estimate.h"
#include "fuzz/Properties.h"

#include "fuzz/PropertyText.h"
#include "help/HelpSystem.h"
#include "tests/support/ModelHarness.h"
#include "ui/FixedValues.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <optional>
#include <type_traits>
#include <utility>
#include <vector>

namespace fuzz {

namespace {

// Only lines that RunEvent accepts as events count towards this limit. Settings and empty lines
// are free, so a long "d" or "h" block does not use up the run.
constexpr std::size_t MaxEvents = 400;

// Takes the longest leading integer and ignores what follows it, so "12abc" gives 12. A leading
// "+" or space, an empty text and a value beyond long long all give nullopt. Callers that need the
// whole text to be a number compare it with std::to_string of the result.
std::optional<long long> ReadInteger(std::string_view text) {
    long long value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end == text.data()) {
        return std::nullopt;
    }
    return value;
}

// Clamping before the cast keeps the sign and the extremity of a huge number: 5000000000 becomes
// INT_MAX instead of wrapping to an arbitrary int.
int ClampToInt(long long value) {
    return static_cast<int>(std::clamp<long long>(value, INT_MIN, INT_MAX));
}

// A word that names nothing still picks one of `count`: by its number, or by its bytes.
std::size_t Pick(std::string_view word, std::size_t count) {
    // `count` must not be zero, since both branches take a remainder by it. C++ gives a negative
    // remainder for a negative number, hence the second step: -1 with a count of 3 gives -1, then
    // 2, then 2, the last entry.
    if (const std::optional<long long> n = ReadInteger(word)) {
        const long long m = static_cast<long long>(count);
        return static_cast<std::size_t>(((*n % m) + m) % m);
    }
    // The bytes are folded in base 31 with wrapping unsigned arithmetic. "ab" gives 97 * 31 + 98 =
    // 3105, which is entry 0 of 3. An empty word leaves the sum at 0 and so picks the first entry.
    // The cast to unsigned char keeps the choice the same whether or not plain char is signed.
    std::size_t sum = 0;
    for (const char c : word) {
        sum = sum * 31 + static_cast<unsigned char>(c);
    }
    return sum % count;
}

// Turns each complete "\xNN" into one byte and copies everything else as it stands, so a cut-off
// or malformed escape such as "\x4" or "\xZZ" stays literal text. The result may hold any byte,
// zero and invalid UTF-8 included.
std::string Decoded(std::string_view text) {
    std::string out;
    auto hex = [](char c) -> int {
        if (c >= '0' && c <= '9')
            return c - '0';
        if (c >= 'a' && c <= 'f')
            return c - 'a' + 10;
        if (c >= 'A' && c <= 'F')
            return c - 'A' + 10;
        return -1;
    };
    for (std::size_t i = 0; i < text.size(); ++i) {
        // The length test comes first so that both digits can be read: "\x41" has size 4, and at i
        // = 0 the last digit is at index 3.
        if (text[i] == '\\' && i + 3 < text.size() && text[i + 1] == 'x' && hex(text[i + 2]) >= 0 &&
            hex(text[i + 3]) >= 0) {
            out += static_cast<char>(hex(text[i + 2]) * 16 + hex(text[i + 3]));
            // Together with the loop's own step this passes all four characters. The decoded byte
            // is not looked at again, so "\x5Cx41" yields a backslash followed by "x41", not "A".
            i += 3;
        } else {
            out += text[i];
        }
    }
    return out;
}

// What the toolkit hands on as typed text is always UTF-8: a byte that does not fit becomes
// the replacement character.
std::string AsTyped(std::string_view text) {
    std::string out;
    std::size_t i = 0;
    while (i < text.size()) {
        // The lead byte only proposes a length; IsValidUtf8 decides on the slice. A stray
        // continuation byte (0x80 to 0xBF) keeps length 1 and is tested alone.
        std::size_t n = 1;
        const auto lead = static_cast<unsigned char>(text[i]);
        if (lead >= 0xF0) {
            n = 4;
        } else if (lead >= 0xE0) {
            n = 3;
        } else if (lead >= 0xC0) {
            n = 2;
        }
        // The length is tested before the slice is taken, because substr would silently shorten a
        // sequence cut off by the end of the text.
        if (i + n <= text.size() && IsValidUtf8(text.substr(i, n))) {
            out.append(text.substr(i, n));
            i += n;
        } else {
            out += "\xEF\xBF\xBD";
            // One byte is skipped, not the proposed length, so valid text right after a bad lead
            // byte survives. The cut-off pair E2 82 therefore becomes two replacement characters.
            ++i;
        }
    }
    return out;
}

// What follows a line's letter and the one space after it.
std::string_view Argument(std::string_view line) {
    // The line must not be empty: substr(1) throws on an empty view. Callers test for that first.
    // Just one space is dropped, so further leading spaces belong to the argument and can be typed
    // as text.
    std::string_view argument = line.substr(1);
    if (argument.starts_with(' ')) {
        argument.remove_prefix(1);
    }
    return argument;
}

// Splits at the first space only, so the rest keeps its own spaces: "Notes a b" gives "Notes" and
// "a b". Without a space the rest is empty, and a leading space makes the first word empty. Both
// halves are views into the caller's text.
std::pair<std::string_view, std::string_view> FirstWord(std::string_view text) {
    const std::size_t space = text.find(' ');
    if (space == std::string_view::npos) {
        return {text, {}};
    }
    return {text.substr(0, space), text.substr(space + 1)};
}

// The sample "Trees.dat" as fixed text and named values; the default shape gives exactly the
// sample of the model tests.
class SampleData {
public:
    // Builds the file front to back as a list of pieces, alternating fixed syntax with named
    // values, so that Text() only has to join them. Entries beyond the third repeat the three
    // samples in turn.
    SampleData(int categories, int treeTypes) {
        static const char* const CategoryNames[] = {"Champion", "Good site", "Woodland"};
        static const char* const Headings[] = {"Champion", "Good", "Woodland"};
        static const char* const Names[] = {"Oak", "Beech", "Plane"};
        static const char* const SpeciesNames[] = {"Quercus robur", "Fagus sylvatica",
                                                   "Platanus x hispanica"};
        static const char* const Cells[3][3] = {
            {"80/2.5", "100/1.8", "0/0"}, {"70/4", "0/0", "120/3"}, {"100/6", "60/6", "0/0"}};
        static const char* const Pictures[] = {"oak.png", "nc.gif", "missing.png"};
        // The first three entries keep their plain names and later ones get their one-based
        // position, which keeps repeated names distinct: index 3 gives "Champion 4".
        auto numbered = [](const char* name, int i) {
            return i < 3 ? std::string(name) : std::string(name) + " " + std::to_string(i + 1);
        };
        auto n = [](int i) { return std::to_string(i + 1); };

        Fixed("# Test data\r\n[Category]");
        Value("CategoryCount", std::to_string(categories));
        Fixed(",");
        // The second category is the default only where it exists; a file with one category has to
        // name the first.
        Value("DefaultCategory", categories >= 2 ? "2" : "1");
        Fixed("\r\n");
        for (int c = 0; c < categories; ++c) {
            Value("Category" + n(c), numbered(CategoryNames[c % 3], c));
            Fixed("\r\n");
        }
        Fixed("[Tree types]");
        Value("TreeTypeCount", std::to_string(treeTypes));
        Fixed(",");
        Value("DefaultTreeType", "1");
        // The column headings follow the category count but go in as fixed text, so a "t" line
        // cannot name or pick them.
        std::string heading = "\r\nName,Species,";
        for (int c = 0; c < categories; ++c) {
            heading += numbered(Headings[c % 3], c) + ",";
        }
        Fixed(heading + "Picture\r\n");
        for (int t = 0; t < treeTypes; ++t) {
            Value("Name" + n(t), numbered(Names[t % 3], t));
            Fixed(",");
            Value("Species" + n(t), SpeciesNames[t % 3]);
            Fixed(",");
            for (int c = 0; c < categories; ++c) {
                // Both numbers in the name are one-based while the table is zero-based: "Cell2.3"
                // is t = 1, c = 2 and starts as "120/3".
                Value("Cell" + n(t) + "." + n(c), Cells[t % 3][c % 3]);
                Fixed(",");
            }
            Value("Picture" + n(t), Pictures[t % 3]);
            Fixed("\r\n");
        }
        const std::pair<const char*, const char*> settings[] = {{"Date delimiters", "/-."},
                                                                {"Location", "Where is the tree?"},
                                                                {"Grid", "OS grid reference"},
                                                                {"Date", "Today"},
                                                                {"Measure", "2"},
                                                                {"Notes", "Notes about this tree"},
                                                                {"More", "less"},
                                                                {"Help", "OFF"}};
        for (const auto& [header, value] : settings) {
            std::string name = header;
            // A value's name must be one word, because FirstWord ends the name in a "t" line at
            // the first space. Removing the space from "Date delimiters" leaves a lower-case "d",
            // which the next step changes to the documented spelling.
            name.erase(std::remove(name.begin(), name.end(), ' '), name.end());
            if (name == "Datedelimiters") {
                name = "DateDelimiters";
            }
            Fixed("[" + std::string(header) + "]\r\n");
            Value(name, value);
            Fixed("\r\n");
        }
    }

    // Changes the value with this exact name, or else one that Pick chooses among the named pieces
    // only. Fixed syntax is out of reach either way. A later replacement of the same value
    // overwrites the earlier one.
    void Replace(std::string_view name, std::string value) {
        // The `named` test matters for an empty name: fixed pieces carry an empty name too, and
        // the first of them would otherwise match. With it, an empty name goes to Pick and lands
        // on the first value, CategoryCount.
        auto it = std::find_if(m_pieces.begin(), m_pieces.end(),
                               [&](const Piece& p) { return p.named && p.name == name; });
        if (it == m_pieces.end()) {
            it = m_pieces.begin() +
                 static_cast<std::ptrdiff_t>(m_values[Pick(name, m_values.size())]);
        }
        it->text = std::move(value);
    }

    std::string Text() const {
        std::string out;
        for (const Piece& p : m_pieces) {
            out += p.text;
        }
        return out;
    }

private:
    struct Piece {
        bool named;
        std::string name;
        std::string text;
    };
    // The pieces in file order; joined without separators they are the file.
    std::vector<Piece> m_pieces;
    // Indexes are kept instead of pointers because m_pieces reallocates as it grows. Pieces are
    // only ever appended, so an index stays right. The constructor always adds values, so Pick
    // never gets a count of zero.
    std::vector<std::size_t> m_values; // positions of the named pieces

    void Fixed(std::string text) { m_pieces.push_back({false, {}, std::move(text)}); }
    void Value(std::string name, std::string text) {
        // The size is taken before the push, when it is the index the new piece is about to get.
        m_values.push_back(m_pieces.size());
        m_pieces.push_back({true, std::move(name), std::move(text)});
    }
};

std::string ShortHelpFile() {
    std::string file = "# Short topics\r\n";
    for (int topic = 1; topic <= 18; ++topic) {
        file += "[" + std::to_string(topic) + "]Topic " + std::to_string(topic) +
                "\r\nHelp on topic " + std::to_string(topic) + ".{Cr}Second line.\r\n";
    }
    return file + "[END]\r\n";
}

// What the settings lines amount to. An empty optional leaves the harness as it was constructed,
// which differs from a help file that is present but empty.
struct Setup {
    std::string treesDat;
    std::optional<std::string> helpFile;
    std::optional<int> year;
    std::optional<char> decimalSeparator;
};

// Goes over the lines twice. The shape has to be known before the sample is built, and the sample
// has to exist before a "t" line can change it, so the first pass looks only for "n" lines. If
// there are several, the last one wins.
Setup ReadSetup(const std::vector<std::string_view>& lines) {
    int categories = 3;
    int treeTypes = 3;
    for (const std::string_view line : lines) {
        if (line.starts_with('n')) {
            // Pick gives 0 to 10 for the categories, and adding 10 modulo 11 shifts that so a
            // number in range means itself: "3" gives 3, then 2, then 3 categories, while "11"
            // gives 0, then 10, then 11. "12" wraps round to 1. A missing number picks 0 and so
            // gives the maximum, which means "n 5" has 101 tree types.
            const auto [c, rest] = FirstWord(Argument(line));
            const auto [t, ignored] = FirstWord(rest);
            // 1 to 11 and 1 to 101 name themselves; one beyond each capacity is refused.
            categories = static_cast<int>(1 + (Pick(c, 11) + 10) % 11);
            treeTypes = static_cast<int>(1 + (Pick(t, 101) + 100) % 101);
        }
    }
    SampleData sample(categories, treeTypes);
    Setup setup;
    std::string ownFile;
    bool hasOwnFile = false;
    std::string helpFile;
    bool hasHelpFile = false;
    for (std::string_view line : lines) {
        // An empty line has neither a first character nor an argument, and both are taken below
        // without a further test.
        if (line.empty()) {
            continue;
        }
        const std::string_view argument = Argument(line);
        switch (line.front()) {
        case 't': {
            const auto [name, value] = FirstWord(argument);
            // The name is matched as written; only the value is decoded. Everything after the
            // space behind the name is the value, and it may be empty.
            sample.Replace(name, Decoded(value));
            break;
        }
        case 'd':
            // Escapes are decoded line by line and each line gets its own CRLF. An escape can add
            // line breaks of its own or bytes that are not text.
            ownFile += Decoded(argument) + "\r\n";
            // A flag is used so that the presence of "d" lines decides, whatever they hold: a lone
            // "d" still replaces the sample with a single blank line.
            hasOwnFile = true;
            break;
        case 'h':
            helpFile += Decoded(argument) + "\r\n";
            hasHelpFile = true;
            break;
        case 'v':
            // The short topics are appended to the same text as the "h" lines, so the two kinds
            // can be mixed and keep their input order.
            helpFile += ShortHelpFile();
            hasHelpFile = true;
            break;
        case 'y':
            // A year that cannot be read leaves the setting as it was, either unset or from an
            // earlier "y" line.
            if (const std::optional<long long> year = ReadInteger(argument)) {
                setup.year = ClampToInt(*year);
            }
            break;
        case 'l':
            // The platform hands on only an ASCII separator (else its own ".").
            setup.decimalSeparator =
                static_cast<char>(argument.empty() ? ',' : Decoded(argument).front() & 0x7F);
            break;
        default:
            break;
        }
    }
    // One "d" line is enough to set the sample aside, and the "n" and "t" lines then have no
    // effect on the data.
    setup.treesDat = hasOwnFile ? ownFile : sample.Text();
    if (hasHelpFile) {
        setup.helpFile = helpFile;
    }
    return setup;
}

// The controls, menu items and windows an event can name.
class Names {
public:
    // Collects pointers to objects that live in the harness, so this object must not outlive it.
    // The order of collection is part of the input format: it decides which object a number or an
    // unknown word picks.
    explicit Names(testsupport::ModelHarness& h) {
        auto add = [this](const char* window) {
            // The returned callable keeps the bare `window` pointer, which is sound because the
            // callers pass string literals.
            return [this, window](ui::Control& c) {
                m_controls.push_back({std::string(window) + "." + c.name, &c});
            };
        };
        h.model.Form1.ForEachControl(add("Form1"));
        h.model.HelpVeltrum.ForEachControl(add("HelpVeltrum"));
        h.model.AboutVeltrum.ForEachControl(add("AboutVeltrum"));
        h.model.Form1.ForEachMenuItem([this](ui::MenuItem& m) { m_menus.push_back(&m); });
        m_windows = {&h.model.Form1, &h.model.HelpVeltrum, &h.model.AboutVeltrum};
        m_lists = {&h.f.TreeType, &h.f.TreeCategory, &h.f.UnitsOfMeasurement};
    }

    // Accepts "Window.Control" or the bare name. The main window's controls were collected first,
    // then those of HelpVeltrum and AboutVeltrum, so a bare name used in more than one window
    // means the earliest; the qualified form reaches the others.
    ui::Control& Control(std::string_view word) const {
        for (const auto& [name, control] : m_controls) {
            if (name == word || control->name == word) {
                return *control;
            }
        }
        return *m_controls[Pick(word, m_controls.size())].second;
    }
    // Like the window and list lookups below, this tries the exact name and then falls back to
    // Pick, so a lookup always ends on a real object.
    ui::MenuItem& Menu(std::string_view word) const {
        for (ui::MenuItem* m : m_menus) {
            if (m->name == word) {
                return *m;
            }
        }
        return *m_menus[Pick(word, m_menus.size())];
    }
    ui::Window& Window(std::string_view word) const {
        for (ui::Window* w : m_windows) {
            if (w->name == word) {
                return *w;
            }
        }
        return *m_windows[Pick(word, m_windows.size())];
    }
    ui::ListBox& List(std::string_view word) const {
        for (ui::ListBox* l : m_lists) {
            if (l->name == word) {
                return *l;
            }
        }
        return *m_lists[Pick(word, m_lists.size())];
    }

    template <class F> void ForEachControl(F&& f) const {
        for (const auto& entry : m_controls) {
            f(entry.first, *entry.second);
        }
    }

private:
    std::vector<std::pair<std::string, ui::Control*>> m_controls;
    std::vector<ui::MenuItem*> m_menus;
    std::vector<ui::Window*> m_windows;
    std::vector<ui::ListBox*> m_lists;
};

// A number is a key code, not the character: "7" is code 7, and the digit key has to be written as
// 55. Any other word gives the code of its first byte, so "a" is 97.
int KeyCode(std::string_view word) {
    if (word.empty() || word == "Enter") {
        return ui::KeyEnter;
    }
    if (word == "Space") {
        return ui::KeySpace;
    }
    if (const std::optional<long long> n = ReadInteger(word)) {
        return ClampToInt(*n);
    }
    return static_cast<unsigned char>(word.front());
}

int HelpFileOpens(const testsupport::ModelHarness& h) {
    // find is used because operator[] would insert an entry, which a const map does not allow. A
    // file that was never opened has no entry and counts as 0.
    const auto it = h.files.opens.find(help::HelpFileName);
    return it == h.files.opens.end() ? 0 : it->second;
}

std::string ColourText(ui::Colour c) {
    return std::to_string(c);
}

// Everything an event could change, written out, so that two looks can be compared. Written
// piece by piece: it runs after every event once the program has ended.
class Snapshot {
public:
    // Writes each object as one line in a fixed order, so two snapshots of the same state are
    // equal strings and FirstDifference can report a single object.
    explicit Snapshot(testsupport::ModelHarness& h) {
        m_text.reserve(4096);
        // One generic lambda serves all control types. The common fields come first, then if
        // constexpr adds those that only the concrete type has, without needing them to exist
        // elsewhere.
        auto control = [this](auto& c) {
            using Kind = std::decay_t<decltype(c)>;
            Put(c.name, c.Enabled, c.Visible, c.BackColor, c.ForeColor, c.font.name, c.font.size,
                c.font.bold, c.font.italic);
            if constexpr (std::is_same_v<Kind, ui::Label> ||
                          std::is_same_v<Kind, ui::CommandButton>) {
                Put(c.Caption);
            } else if constexpr (std::is_same_v<Kind, ui::TextBox>) {
                Put(c.Text);
            } else if constexpr (std::is_same_v<Kind, ui::ListBox>) {
                Put(c.ListIndex);
                for (const std::string& item : c.items) {
                    Put(item);
                }
            } else if constexpr (std::is_same_v<Kind, ui::PictureBox>) {
                // Only the presence of a picture is recorded, so swapping one picture for another
                // shows up only through the count of requested images below.
                Put(c.Picture != nullptr);
            }
            m_text += '\n';
        };
        auto window = [&](ui::Window& w) {
            const ui::Control* focus = h.model.FocusedIn(w.id);
            Put(w.name, w.Caption, w.Height, w.Enabled, w.loaded, w.shown, "focus",
                focus ? focus->name : "none");
            m_text += '\n';
        };
        window(h.model.Form1);
        h.model.Form1.ForEachControl(control);
        h.model.Form1.ForEachMenuItem([this](ui::MenuItem& m) {
            Put(m.name, m.Caption, m.Enabled, m.Visible);
            m_text += '\n';
        });
        window(h.model.HelpVeltrum);
        h.model.HelpVeltrum.ForEachControl(control);
        window(h.model.AboutVeltrum);
        h.model.AboutVeltrum.ForEachControl(control);
        // These counters catch effects that leave every control unchanged, such as a beep, a
        // message box, an image request or another opening of the help file.
        Put("active", static_cast<int>(h.model.ActiveWindow()), "topic", h.form.HelpTopic(), "help",
            h.help.HelpOn, "beeps", h.model.BeepCount(), h.platform.beeper.beeps, "boxes",
            h.platform.messageBoxes.shown.size(), "context", h.platform.helpViewer.shown.size(),
            "images", h.platform.images.requested.size(), "opens", HelpFileOpens(h));
        m_text += '\n';
        // The form's own entry state is written as well, because it can change without any caption
        // or text changing.
        const ui::EntryState& e = h.form.Entry();
        Put("entry", e.SelectedTreeType, e.SelectedCategory, calc::NameOf(e.SelectedUnit),
            e.GirthCm, e.DeclineYearsValue, e.CoreFigures.CoreAgeYears,
            e.OuterFigures.OuterAgeYears);
        m_text += '\n';
        Put("pending", h.form.LastMessage(), "help", h.help.HelpText);
        m_text += '\n';
    }

    const std::string& Text() const { return m_text; }

private:
    std::string m_text;

    // Calls Piece for each argument in order. Every piece ends in a bar, so "ab", "c" and "a",
    // "bc" come out different instead of running together.
    template <class... Pieces> void Put(const Pieces&... pieces) { (Piece(pieces), ...); }
    void Piece(std::string_view text) {
        m_text += text;
        m_text += '|';
    }
    void Piece(const std::string& text) { Piece(std::string_view(text)); }
    // Needed for string literals: without this overload a pointer would convert to bool in
    // preference to string_view, and every literal would be written as "1".
    void Piece(const char* text) { Piece(std::string_view(text)); }
    // Being no template, this wins over the integer overload for a bool, for which std::to_chars
    // is deleted.
    void Piece(bool flag) { m_text += flag ? "1|" : "0|"; }
    // to_chars without a precision writes the shortest text that reads back as the same value, so
    // different finite values give different text. Such a text takes at most 24 characters, and
    // the buffer holds 32.
    void Piece(double value) {
        char buffer[32];
        const auto end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
        m_text.append(buffer, end);
        m_text += '|';
    }
    void Piece(float value) { Piece(static_cast<double>(value)); }
    template <class Integer>
    requires std::is_integral_v<Integer>
    void Piece(Integer value) {
        // A 64-bit integer takes at most 20 characters, sign included, so the conversion cannot
        // run out of room.
        char buffer[24];
        const auto end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
        m_text.append(buffer, end);
        m_text += '|';
    }
};

// The first line where two snapshots differ.
std::string FirstDifference(const std::string& before, const std::string& after) {
    std::size_t start = 0;
    while (start < before.size() && start < after.size()) {
        const std::size_t end = std::min(before.find('\n', start), after.find('\n', start));
        if (before.compare(start, end - start, after, start, end - start) != 0 ||
            end == std::string::npos) {
            break;
        }
        start = end + 1;
    }
    const auto line = [start](const std::string& s) {
        // When no newline follows, find gives npos, and the count is still larger than what is
        // left, so substr stops at the end of the text.
        return std::string_view(s).substr(start, s.find('\n', start) - start);
    };
    return "'" + Shown(line(before)) + "' became '" + Shown(line(after)) + "'";
}

// The text colour is the only sign the checks use to tell a calculated result from anything else
// the label may show.
bool IsResult(const ui::Label& label) {
    return label.ForeColor == ui::ResultText;
}

// The decline years the field shows once a decline entry is accepted: the whole-number form.
int AcceptedDecline(const std::string& text) {
    const std::optional<long long> n = ReadInteger(text);
    // Comparing with to_string demands the exact form, since ReadInteger alone would accept a
    // prefix: "012" and "12 " both read as 12 but are not "12", so they give -1. Callers take a
    // negative value to mean that nothing was accepted.
    if (!n || std::to_string(*n) != text || *n < calc::MinDeclineYears ||
        *n > calc::MaxDeclineYears) {
        return -1;
    }
    return static_cast<int>(*n);
}

// The refusals the message area shows, before "Please re-enter".
bool IsKnownMessage(std::string_view message) {
    static const char* const Messages[] = {
        "No data available for this Tree and Category type",
        "Cannot calculate from the data for this Tree and Category type",
        "Incorrect date format",
        "Incorrect YEAR format",
        "You cannot have a measure date in the future!",
        "Must be >=  0",
        "Must be =<  500",
    };
    // The whole text has to match, double spaces included, so changing the wording of a message in
    // the program means changing it here too.
    return std::find(std::begin(Messages), std::end(Messages), message) != std::end(Messages);
}

// The focused control must be able to take input at this moment, and so must its window. No focus
// at all is allowed, and nothing is checked once the program has ended.
void CheckFocus(Findings& out, testsupport::ModelHarness& h) {
    const ui::Control* focus = h.model.Focused();
    if (!focus || h.model.Ended()) {
        return;
    }
    const ui::Window& w = h.model.WindowOf(*focus);
    if (!focus->Enabled || !focus->Visible || !focus->TakesFocus() || !w.shown || !w.Enabled) {
        out.Add("the focus is on " + w.name + "." + focus->name + (focus->Enabled ? "" : ", off") +
                (focus->Visible ? "" : ", unseen") + (w.shown ? "" : ", in a hidden window") +
                (w.Enabled ? "" : ", in a disabled window"));
    }
}

// Checks that the age on show agrees with the figures around it. Each early return ends the checks
// where the later ones would have nothing sound to work on, such as captions that are not numbers.
void CheckAge(Findings& out, testsupport::ModelHarness& h, const ModelMemory& memory) {
    ui::Form1Window& f = h.f;
    if (!f.shown || h.model.Ended()) {
        return;
    }
    // The two labels must become results, and stop being results, together. This is tested before
    // the return below, so it also covers a state where just one of them is a result.
    if (IsResult(f.TotalAge) != IsResult(f.PlantingYear)) {
        out.Add("the age and the planting year are not both results: '" +
                Shown(f.TotalAge.Caption) + "', '" + Shown(f.PlantingYear.Caption) + "'");
    }
    if (!IsResult(f.TotalAge) || !f.TotalAge.Visible) {
        return;
    }
    if (!f.TotalAge.Enabled || !f.PlantingYear.Enabled) {
        out.Add("the age on show is not open to clicks");
    }
    // The casts give the list one element type; with pointers to different control classes it
    // could not be deduced.
    for (const ui::Control* c :
         {static_cast<const ui::Control*>(&f.TreeType),
          static_cast<const ui::Control*>(&f.Location), static_cast<const ui::Control*>(&f.GridRef),
          static_cast<const ui::Control*>(&f.MeasureDate),
          static_cast<const ui::Control*>(&f.TreeCategory),
          static_cast<const ui::Control*>(&f.UnitsOfMeasurement),
          static_cast<const ui::Control*>(&f.StemGirth),
          static_cast<const ui::Control*>(&f.DeclineYears)}) {
        if (!c->Enabled) {
            out.Add("the age is on show with " + c->name + " closed");
        }
    }
    // Both captions must be plain whole numbers. As in AcceptedDecline, the comparison with
    // to_string rejects leading zeros and trailing text that ReadInteger lets through.
    const std::optional<long long> outer = ReadInteger(f.OuterAge.Caption);
    const std::optional<long long> core = ReadInteger(f.CoreAge.Caption);
    if (!outer || std::to_string(*outer) != f.OuterAge.Caption || !core ||
        std::to_string(*core) != f.CoreAge.Caption) {
        out.Add("the age is on show beside the outer age '" + Shown(f.OuterAge.Caption) +
                "' and the core age '" + Shown(f.CoreAge.Caption) + "'");
        return;
    }
    // The decline years come from memory and not from the text box, because the user may have
    // typed over the box after the age was calculated.
    if (memory.shownDecline < 0) {
        out.Add("the age '" + Shown(f.TotalAge.Caption) +
                "' came without accepted decline years: '" + Shown(f.DeclineYears.Text) + "'");
        return;
    }
    // With an outer age of 60, a core age of 40 and 5 decline years, the age must read "105"; with
    // a current year of 2000, the planting year below must then read "1895".
    const long long age = *outer + *core + memory.shownDecline;
    if (f.TotalAge.Caption != std::to_string(age)) {
        out.Add("the age '" + Shown(f.TotalAge.Caption) + "' is not " + f.OuterAge.Caption + " + " +
                f.CoreAge.Caption + " + " + std::to_string(memory.shownDecline));
    }
    const long long planted = h.form.CurrentYear() - age;
    if (f.PlantingYear.Caption != std::to_string(planted)) {
        out.Add("the planting year '" + Shown(f.PlantingYear.Caption) + "' is not " +
                std::to_string(h.form.CurrentYear()) + " - " + std::to_string(age));
    }
}

void CheckMessageArea(Findings& out, testsupport::ModelHarness& h, const ModelMemory& memory) {
    const ui::TextBox& notes = h.f.MiscNotes;
    // A message is recognised by colour, weight and size together; dropping one of them leaves a
    // mixed style that the next check reports.
    const bool errorStyle =
        notes.ForeColor == ui::ErrorText && notes.font.bold && notes.font.size == 10;
    // The design font (8.25 points) until the first reset, 8 points after it.
    const bool normalStyle = notes.ForeColor == ui::NormalText && !notes.font.bold;
    if (!errorStyle && !normalStyle) {
        out.Add("MiscNotes is neither a message nor notes: colour " + ColourText(notes.ForeColor) +
                ", " + Exact(notes.font.size) + (notes.font.bold ? " bold" : ""));
    }
    // Text the user typed while the box still had the message style is no message of the program,
    // so its wording is not checked.
    if (!errorStyle || memory.typedIntoNotes) {
        return;
    }
    // The text must be one known refusal followed by exactly this ending, as in "Must be =<  500"
    // and then the suffix. Nothing may stand before or between them.
    constexpr std::string_view Suffix = "\r\nPlease re-enter";
    const std::string_view text = notes.Text;
    if (!text.ends_with(Suffix) || !IsKnownMessage(text.substr(0, text.size() - Suffix.size()))) {
        out.Add("MiscNotes shows a message that is not a refusal: '" + Shown(notes.Text) + "'");
    }
}

void CheckTexts(Findings& out, testsupport::ModelHarness& h) {
    auto check = [&out](const ui::Window& w, const std::string& name, const char* what,
                        const std::string& text) {
        // Pure ASCII passes on this simple scan, and only text with a high byte goes on to
        // IsValidUtf8.
        const bool ascii = std::all_of(text.begin(), text.end(),
                                       [](char c) { return static_cast<unsigned char>(c) < 0x80; });
        if (!ascii && !IsValidUtf8(text)) {
            out.Add(w.name + (name.empty() ? "" : "." + name) + " " + what + " is not UTF-8: '" +
                    Shown(text) + "'");
        }
    };
    // The outer lambda fixes the window for the report, and the inner one picks the texts by
    // control type. Control types not named here are not checked.
    auto control = [&](const ui::Window& w) {
        return [&](auto& c) {
            using Kind = std::decay_t<decltype(c)>;
            if constexpr (std::is_same_v<Kind, ui::Label> ||
                          std::is_same_v<Kind, ui::CommandButton>) {
                check(w, c.name, "caption", c.Caption);
            } else if constexpr (std::is_same_v<Kind, ui::TextBox>) {
                check(w, c.name, "text", c.Text);
            } else if constexpr (std::is_same_v<Kind, ui::ListBox>) {
                for (const std::string& item : c.items) {
                    check(w, c.name, "item", item);
                }
            }
        };
    };
    h.model.Form1.ForEachControl(control(h.model.Form1));
    h.model.HelpVeltrum.ForEachControl(control(h.model.HelpVeltrum));
    h.model.AboutVeltrum.ForEachControl(control(h.model.AboutVeltrum));
    // The empty name marks the window's own caption, and the report then leaves out the dot and
    // the control name.
    h.model.ForEachWindow([&](ui::Window& w) { check(w, "", "caption", w.Caption); });
}

void CheckLists(Findings& out, testsupport::ModelHarness& h) {
    for (const ui::ListBox* l : {&h.f.TreeType, &h.f.TreeCategory, &h.f.UnitsOfMeasurement}) {
        // -1 means that nothing is selected, so an empty list allows only -1. The size is cast to
        // int because comparing -1 with an unsigned size would turn it into a huge number.
        if (l->ListIndex < -1 || l->ListIndex >= static_cast<int>(l->items.size())) {
            out.Add(l->name + " selects " + std::to_string(l->ListIndex) + " of " +
                    std::to_string(l->items.size()) + " items");
        }
    }
}

// One event of the input; false when the line is a setting.
bool RunEvent(testsupport::ModelHarness& h, const Names& names, std::string_view line,
              ModelMemory& memory) {
    // Like Argument, the switch below needs a line that is not empty, which the caller makes sure
    // of.
    const std::string_view argument = Argument(line);
    ui::WindowModel& model = h.model;
    // Without a word this gives the focused control, which can be null, so each use tests the
    // result. With a word there is always a control.
    auto named = [&](std::string_view word) -> ui::Control* {
        return word.empty() ? model.Focused() : &names.Control(word);
    };
    const auto [word, rest] = FirstWord(argument);
    switch (line.front()) {
    case 'F':
        model.UserFocus(names.Control(word));
        return true;
    case 'K':
        // The key comes first and the control second, so naming a control requires naming the key
        // as well: "K Enter TreeType".
        if (ui::Control* c = named(FirstWord(rest).first)) {
            int code = KeyCode(word);
            model.UserKeyPress(*c, code);
        }
        // True even when no control was there to get the key: the line was still an event, so it
        // counts towards the limit and the state is checked after it.
        return true;
    case 'T':
        // The test of `kind` is what makes the static_cast below valid, and Receives must also
        // agree that the box can take input now.
        if (ui::Control* c = model.Focused();
            c && c->kind == ui::ControlKind::TextBox && model.Receives(*c)) {
            // Decoding comes first because an escape can produce bytes that are not UTF-8, which
            // AsTyped then replaces. The whole argument is used, spaces included, and an empty one
            // clears the box.
            static_cast<ui::TextBox*>(c)->Text = AsTyped(Decoded(argument));
            // The flag only goes up here. CheckModelEvents takes it down once another event
            // changes the notes.
            memory.typedIntoNotes = memory.typedIntoNotes || c == &h.f.MiscNotes;
        }
        return true;
    case 'C':
        if (ui::Control* c = named(word)) {
            model.UserClick(*c);
        }
        return true;
    case 'D':
        if (ui::Control* c = named(word)) {
            model.UserDblClick(*c);
        }
        return true;
    case 'S': {
        ui::ListBox& list = names.List(word);
        if (model.Receives(list)) {
            // A missing or unreadable index means 0. The value is not limited to the list's range,
            // so Select also gets indexes outside it, and CheckLists looks at what came of that.
            const std::optional<long long> index = ReadInteger(FirstWord(rest).first);
            list.Select(ClampToInt(index.value_or(0)));
        }
        return true;
    }
    case 'M':
        model.UserMenu(names.Menu(word));
        return true;
    case 'X':
        model.UserClose(names.Window(word));
        return true;
    case 'P':
        model.RunPendingFocus();
        return true;
    case 'Q':
        model.UserContextHelp();
        return true;
    default:
        // Settings letters and unknown letters both end here, as do event letters in the wrong
        // case.
        return false;
    }
}

} // namespace

// Runs all the checks on the current state and returns their findings as text, empty when there
// are none. `memory` has to be up to date for the last event, because the age, message and beep
// checks compare against it.
std::string CheckModelState(testsupport::ModelHarness& h, const ModelMemory& memory) {
    Findings out;
    CheckLists(out, h);
    CheckFocus(out, h);
    CheckAge(out, h, memory);
    CheckMessageArea(out, h, memory);
    CheckTexts(out, h);
    // memory.beeps is the count from just before the event, so the model's count may stay or rise
    // but not fall.
    if (h.model.BeepCount() < memory.beeps) {
        out.Add("the beeps went down from " + std::to_string(memory.beeps) + " to " +
                std::to_string(h.model.BeepCount()));
    }
    // The model's own count and the count of the beeper it drives must agree at every look.
    if (h.model.BeepCount() != h.platform.beeper.beeps) {
        out.Add("the model counts " + std::to_string(h.model.BeepCount()) +
                " beeps, the speaker sounded " + std::to_string(h.platform.beeper.beeps));
    }
    return out.Text();
}

// Splits the input, applies the settings, starts the program and then plays the events, checking
// after each one. Returns an empty text when everything held, otherwise the findings up to the
// point where the run stopped.
std::string CheckModelEvents(std::string_view bytes) {
    std::vector<std::string_view> lines;
    while (!bytes.empty()) {
        // Both this and the removal below are capped at the remaining size, so a last line without
        // a newline is kept and the loop ends. "a\r\nb" gives "a" and "b". The lines are views
        // into the caller's bytes, which must stay alive for the whole run.
        const std::size_t end = std::min(bytes.find('\n'), bytes.size());
        std::string_view line = bytes.substr(0, end);
        if (line.ends_with('\r')) {
            line.remove_suffix(1);
        }
        lines.push_back(line);
        bytes.remove_prefix(std::min(end + 1, bytes.size()));
    }
    const Setup setup = ReadSetup(lines);

    testsupport::ModelHarness h(setup.treesDat);
    // The help file, the year and the separator are put in place before Start, so that start-up
    // already runs with them.
    if (setup.helpFile) {
        h.files.files[help::HelpFileName] = *setup.helpFile;
    }
    if (setup.year) {
        h.platform.clock.today.year = *setup.year;
    }
    if (setup.decimalSeparator) {
        h.platform.locale.decimalSeparator = *setup.decimalSeparator;
    }
    const bool started = h.Start();

    Findings out;
    const std::size_t boxes = h.platform.messageBoxes.shown.size();
    // Only two outcomes are allowed: started, with the main window shown, no message box and the
    // program running; or refused, with the window hidden, one message box and the program ended.
    if (started == h.model.Ended() || started != h.f.shown || boxes != (started ? 0U : 1U)) {
        out.Add(std::string(started ? "started" : "refused the data") + " with " +
                std::to_string(boxes) + " message boxes, main window " +
                (h.f.shown ? "shown" : "hidden") + (h.model.Ended() ? ", ended" : ""));
    }
    ModelMemory memory;
    // An age may already be on show after start-up, and CheckAge needs the decline years it was
    // calculated with.
    if (IsResult(h.f.TotalAge)) {
        memory.shownDecline = AcceptedDecline(h.f.DeclineYears.Text);
    }
    const std::string atStart = CheckModelState(h, memory);
    if (!atStart.empty()) {
        out.Add("after start-up:\n" + atStart);
    }

    const Names names(h);
    // Once the program has ended, every later look must be this one.
    std::optional<std::string> atTheEnd;
    // When the data was refused the program has ended before any event, so the state to hold on to
    // is taken here.
    if (h.model.Ended()) {
        atTheEnd = Snapshot(h).Text();
    }
    std::size_t events = 0;
    for (const std::string_view line : lines) {
        // The run stops at the first finding, start-up included, because later states would follow
        // from one already known to be wrong and would only blur the report.
        if (!out.Text().empty() || events == MaxEvents) {
            break;
        }
        if (line.empty()) {
            continue;
        }
        // These are copies because the event may change the texts they are compared with
        // afterwards.
        const std::string notesBefore = h.f.MiscNotes.Text;
        const std::string ageBefore = h.f.TotalAge.Caption;
        const bool resultBefore = IsResult(h.f.TotalAge);
        memory.beeps = h.model.BeepCount();
        if (!RunEvent(h, names, line, memory)) {
            continue;
        }
        ++events;
        const std::string what = "after event " + std::to_string(events) + " '" + Shown(line) + "'";

        // Any event other than typing that changes the notes puts the program's own text there, so
        // the wording of a message is checked again from now on.
        if (line.front() != 'T' && h.f.MiscNotes.Text != notesBefore) {
            memory.typedIntoNotes = false;
        }
        // The decline years are read only when a result appears or its age changes. If the age is
        // 105 with 5 decline years and the user types "7", the caption stays and so does the
        // remembered 5; once the age becomes 107, the box is read again and gives 7.
        if (!IsResult(h.f.TotalAge)) {
            memory.shownDecline = -1;
        } else if (!resultBefore || h.f.TotalAge.Caption != ageBefore) {
            memory.shownDecline = AcceptedDecline(h.f.DeclineYears.Text);
        }
        // Each later look is compared with the first one after the end, not with the previous
        // look, so a slow drift cannot go unnoticed.
        if (atTheEnd) {
            const std::string now = Snapshot(h).Text();
            if (now != *atTheEnd) {
                out.Add(what + ", once ended: " + FirstDifference(*atTheEnd, now));
            }
        } else if (h.model.Ended()) {
            // The event that ended the program may still change things; the state is fixed after
            // it and binds the events that follow.
            atTheEnd = Snapshot(h).Text();
        }
        // The general checks go on after the end as well; those on focus and age then return early
        // on their own.
        const std::string found = CheckModelState(h, memory);
        if (!found.empty()) {
            out.Add(what + ":\n" + found);
        }
    }
    return out.Text();
}

} // namespace fuzz
