#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Veltrum tested as a person uses it: real windows under Xvfb, real keys and clicks, and the
screen read back through the accessibility tree, as a screen reader reads it.

Each scenario starts the built program in a fresh working directory with its own Trees.dat and
Veltrum.TXT. A failed scenario leaves a screenshot and the program's output in the output
folder and names them; the others still run.

    /usr/bin/python3 run_e2e.py --program app/veltrum --figures .../veltrum_expected_figures \
        --sample-dir share/veltrum --output-dir . [--only NAME ...]

VELTRUM_E2E_RENAME="Stem girth=Stem girt" makes the driver look for a wrong accessible name,
to see that the test fails readably when the program's names are broken.
"""

import argparse
import datetime
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import traceback

sys.dont_write_bytecode = True  # keep the source tree clean
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import desktop as d  # noqa: E402
from desktop import Failure  # noqa: E402

ACTIVE_BACK = (255, 255, 255)
INACTIVE_BACK = (192, 192, 192)
ERROR_BACK = (255, 192, 192)
ERROR_TEXT = (255, 0, 0)
RESULT_TEXT = (0, 192, 0)
NORMAL_TEXT = (0, 0, 0)

# The program's own lines: the logo of the compact view and the footer of the expanded one.
LOGO = "Tree age from girth"
FOOTER = "Veltrum - age from girth"

INPUT_ROLES = {"list", "text", "push button"}
THIS_YEAR = datetime.date.today().year

FIGURE_LABELS = {  # control: its accessible description
    "CoreAge": "Core age in years",
    "CoreRingWidth": "Core ring width in cm",
    "CoreArea": "Core area in square cm",
    "AnnualGrowth": "Annual increment in square cm",
    "StemDiameter": "Stem diameter in cm",
    "StemRadius": "Stem radius in cm",
    "TotalBasal": "Total basal area in square cm",
    "BasalMinusCore": "Basal area less core in square cm",
    "OuterAge": "Outer stem age in years",
}
CORE_FOUR = ["CoreAge", "CoreRingWidth", "CoreArea", "AnnualGrowth"]
OUTER_FIVE = ["StemDiameter", "StemRadius", "TotalBasal", "BasalMinusCore", "OuterAge"]

# The fields of the entry, by accessible name, in the order they open.
FIELDS = ["Tree type", "Location", "Grid reference", "Measurement date", "Tree category",
          "Unit of measurement", "Stem girth", "Decline years", "Notes"]


def renamed():
    table = {}
    for pair in filter(None, os.environ.get("VELTRUM_E2E_RENAME", "").split(";")):
        right, _, wrong = pair.partition("=")
        table[right] = wrong
    return table


RENAMED = renamed()


def crlf(lines):
    return "".join(line + "\r\n" for line in lines).encode("ascii")


def small_trees(help_setting="OFF", display="less", tree_lines=None, default_tree=2):
    """A Trees.dat of three categories and two tree types; Oak, "Average site" is 80/2.5."""
    tree_lines = tree_lines or ["Yew,Taxus baccata,0/0,90/2,150/1.5,nc.gif",
                                "Oak,Quercus robur,100/3.5,80/2.5,0/0,oak.png"]
    return crlf(["# A small data file for the end-to-end test",
                 "[Category]3,2", "Open grown", "Average site", "Woodland",
                 f"[Tree types]{len(tree_lines)},{default_tree}",
                 "Tree,Species,Open,Average,Woodland,Picture", *tree_lines,
                 "[Date delimiters]", "/-.", "[Location]", "Location", "[Grid]",
                 "Grid-Reference", "[Date]", "Today", "[Measure]", "2", "[Notes]",
                 "Notes about this tree", "[More]", display, "[Help]", help_setting])


def numbered_help():
    """A Veltrum.TXT whose topic n is titled "Topic n", to follow the help window."""
    lines = ["# Topics for the end-to-end test"]
    for n in range(1, 19):
        lines += [f"[{n}]Topic {n}", f"Body of topic {n}{{Cr}}second line", "Last paragraph"]
    return crlf(lines + ["[END]"])


def help_body(n):
    return f"Body of topic {n}\nsecond line\n\nLast paragraph\n\n"


def who(acc):
    """A control as the messages name it: a label by its description, others by name."""
    if d.role(acc) in ("label", "image") and d.description(acc):
        return f"'{d.description(acc)}' ({d.name(acc)!r})"
    return f"'{d.name(acc)}'"


def same_text(seen, expected):
    return seen.replace("\r\n", "\n") == expected.replace("\r\n", "\n")


class Session:
    """One program run and the checks on its windows."""

    def __init__(self, run, tag, files, arguments=(), environment=None):
        self.run = run
        self.tag = tag
        self.workdir = tempfile.mkdtemp(prefix="veltrum-e2e-")
        for file_name, content in files.items():
            path = os.path.join(self.workdir, file_name)
            if isinstance(content, bytes):
                with open(path, "wb") as f:
                    f.write(content)
            else:
                shutil.copy(content, path)
        self.output_path = os.path.join(self.workdir, "program-output.txt")
        self.program = d.Program(run.args.program, self.workdir, self.output_path,
                                 arguments, environment).start()
        self._cache = {}

    def close(self):
        self.program.stop()

    def remove(self):
        shutil.rmtree(self.workdir, ignore_errors=True)

    # Finding the controls.

    def window(self, caption="Veltrum"):
        return self.program.top_level(caption)

    def _find(self, caption, match, what):
        key = (caption, what)
        acc = self._cache.get(key)
        if acc is not None:
            d.refresh(acc)
            if match(acc):  # still there, and still so named (More becomes Less)
                return acc
        root = self.window(caption)
        d.refresh(root)
        for node in d.walk(root):
            if match(node):
                self._cache[key] = node
                return node
        if what.startswith("label"):
            seen = sorted({f"'{d.description(n)}'" for n in d.walk(root)
                           if d.role(n) in ("label", "image") and d.description(n)})
            there = "its described labels are"
        else:
            seen = sorted({f"{d.role(n)} '{d.name(n)}'" for n in d.walk(root)
                           if d.role(n) in INPUT_ROLES and d.name(n)})
            there = "its named controls are"
        raise Failure(f"there is no {what} in window '{caption}'; {there}: " + ", ".join(seen))

    def control(self, accessible_name, caption="Veltrum", roles=INPUT_ROLES):
        wanted = RENAMED.get(accessible_name, accessible_name)
        return self._find(caption, lambda n: d.role(n) in roles and d.name(n) == wanted,
                          f"control with the accessible name '{wanted}'")

    def label(self, accessible_description, caption="Veltrum"):
        wanted = RENAMED.get(accessible_description, accessible_description)
        return self._find(caption,
                          lambda n: d.role(n) == "label" and d.description(n) == wanted,
                          f"label with the accessible description '{wanted}'")

    def label_named(self, caption_text):
        return self._find("Veltrum", lambda n: d.role(n) == "label" and d.name(n) == caption_text,
                          f"label reading '{caption_text}'")

    def figure(self, control):
        return self.label(FIGURE_LABELS[control])

    def picture(self):
        # A label with a picture in it is an image to assistive tools.
        return self.control("Tree picture", roles={"label", "image"})

    def value(self, accessible_name, caption="Veltrum"):
        acc = self.control(accessible_name, caption)
        return d.text(acc) if d.role(acc) == "text" else d.name(acc)

    def focused(self, caption="Veltrum"):
        root = self.window(caption)
        d.refresh(root)
        for node in d.walk(root):
            # A list's current item reports "focused" even while the list is not focused.
            if d.role(node) != "list item" and "focused" in d.states(node):
                return d.name(node)
        return None

    # Checks that wait for the window to settle.

    def expect(self, check, what, timeout=d.WAIT):
        return d.wait_until(check, what, timeout)

    def expect_reading(self, read, matches, complaint):
        """Waits until matches(read()); else fails with complaint(what was last read)."""
        seen = []

        def check():
            seen[:] = [read()]
            return matches(seen[0])
        try:
            self.expect(check, "")
        except Failure as failure:
            if not seen:
                raise failure  # the control itself was not found
            raise Failure(complaint(seen[0]))

    def expect_focus(self, accessible_name):
        wanted = RENAMED.get(accessible_name, accessible_name)
        self.expect_reading(self.focused, lambda seen: seen == wanted,
                            lambda seen: f"the keyboard focus should be in '{wanted}', it is in "
                            + (f"'{seen}'" if seen is not None else "no control"))

    def expect_value(self, accessible_name, expected):
        self.expect_reading(lambda: self.value(accessible_name),
                            lambda seen: same_text(seen, expected),
                            lambda seen: f"'{accessible_name}' should read {expected!r} but "
                            f"reads {seen!r}")

    def expect_label(self, label, expected):
        """label: an accessible, or the accessible description of a label."""
        def read():
            acc = self.label(label) if isinstance(label, str) else label
            d.refresh(acc)
            return d.name(acc)
        named = f"'{label}'" if isinstance(label, str) else who(label)
        self.expect_reading(read, lambda seen: seen == expected,
                            lambda seen: f"{named} should read {expected!r} but reads {seen!r}")

    def expect_figures(self, expected):
        for control, text in expected.items():
            if control in FIGURE_LABELS:
                self.expect_label(FIGURE_LABELS[control], text)

    def expect_enabled(self, names, on):
        for n in names:
            acc = self.control(n)
            self.expect(lambda: d.enabled(acc) == on,
                        f"'{n}' should be {'open' if on else 'closed'}")

    def expect_selection(self, accessible_name, expected):
        acc = self.control(accessible_name)

        def read():
            d.refresh(acc)
            return d.selected_items(acc)
        self.expect_reading(read, lambda seen: seen == expected,
                            lambda seen: f"'{accessible_name}' should have {expected} selected, "
                            f"has {seen}")

    def expect_colours(self, wanted, what, text=None, timeout=d.WAIT):
        """wanted: {accessible: background}; text: {accessible: colour its text is drawn in}."""
        text = text or {}
        seen = {}

        def check():
            screen = self.run.desktop.grab()
            ok = True
            for acc, colour in wanted.items():
                back = screen.background(d.extents(acc))
                seen[(who(acc), "background")] = f"{back}, wanted {colour}"
                ok &= back == colour
            for acc, colour in text.items():
                count = screen.colours(d.extents(acc), inset=2).get(colour, 0)
                seen[(who(acc), "text")] = f"{count} pixels of {colour}"
                ok &= count >= 8
            return ok
        try:
            self.expect(check, "", timeout)
        except Failure:
            details = "; ".join(f"{n} {kind}: {v}" for (n, kind), v in seen.items())
            raise Failure(f"{what}: seen {details}")

    def expect_keyboard_in(self, caption, seconds=1.0):
        """The X keyboard focus reaches the window and stays there, sampled for a while."""
        window = self.program.x_window(caption)
        self.expect(lambda: d.xdotool("getwindowfocus").strip() == window,
                    f"the keyboard focus should go to the window '{caption}'")
        away, before = [], window
        end = time.monotonic() + seconds
        while time.monotonic() < end:
            now = d.xdotool("getwindowfocus").strip()
            if now != window and before == window:
                away.append(now)
            before = now
            time.sleep(0.02)
        if away:
            names = sorted({d.xdotool("getwindowname", w).strip() or w for w in away})
            raise Failure(f"the keyboard focus should stay in '{caption}', but within "
                          f"{seconds:.0f} s it left {len(away)} times, for {names}")

    # Input.

    def focus_window(self, caption="Veltrum"):
        self.program.focus_window(caption)

    def enter(self, accessible_name, entry):
        """Replaces the text of the focused field and presses Enter, by keyboard."""
        self.expect_focus(accessible_name)
        d.press("ctrl+a")
        if entry:
            d.type_text(entry)
        else:
            d.press("BackSpace")
        d.press("Return")

    def enter_by_tool(self, accessible_name, entry):
        """Puts the text into the focused field through the accessibility interface, as an
        assistive tool does, and presses Enter."""
        self.expect_focus(accessible_name)
        d.set_text_contents(self.control(accessible_name), entry)
        self.expect_value(accessible_name, entry)
        d.press("Return")

    def menu(self, *path):
        """Opens a menu and picks an item, by mouse."""
        root = self.window()
        bar = next((n for n in d.walk(root) if d.role(n) == "menu bar"), None)
        top = next((n for n in d.children(bar) if d.name(n) == path[0]), None) if bar else None
        if top is None:
            raise Failure(f"the main window should have a menu '{path[0]}' in its menu bar")
        d.click(top)
        popup = d.children(top)[0]

        def item():
            d.refresh(popup)
            for n in d.children(popup):
                if d.name(n) == path[1] and d.extents(n)[2] > 0 and d.showing(n):
                    return n
            return None
        d.click(self.expect(item, f"the menu {path[0]} should show {path[1]}"))

    def item(self, list_name, item_name):
        """An item of a list, to click."""
        acc = self.control(list_name)
        d.refresh(acc)
        found = [i for i in d.children(acc) if d.name(i) == item_name]
        if not found:
            raise Failure(f"'{list_name}' should list '{item_name}', lists {d.items(acc)}")
        return found[0]

    def figures_of(self, cell, girth, unit, decline):
        out = subprocess.run([self.run.args.figures, cell, girth, unit, str(decline),
                              str(THIS_YEAR)], capture_output=True, text=True, check=True)
        return dict(line.split("=", 1) for line in out.stdout.splitlines())


# The scenarios.

SCENARIOS = []


def scenario(function):
    SCENARIOS.append(function)
    return function


def sample_files(run):
    folder = run.args.sample_dir
    return {f: os.path.join(folder, f) for f in sorted(os.listdir(folder))}


@scenario
def start_up(run):
    """The sample data: lists, defaults, grey closed fields, compact height, help on."""
    s = run.session("start_up", sample_files(run))
    s.window()
    s.focus_window()
    s.expect_focus("Tree type")
    items = {n: d.items(s.control(n)) for n in ("Tree type", "Tree category",
                                                "Unit of measurement")}
    expected_items = {
        "Tree type": ["Oak", "Beech", "Plane"],
        "Tree category": ["Champion tree potential", "Good site, open grown, sheltered",
                          "Average site, garden, parkland", "Churchyard", "Poor ground",
                          "Woodland boundary, pollard", "Inside woodland"],
        "Unit of measurement": ["Feet", "In", "Cm", "MM", "Meters"],
    }
    for n, want in expected_items.items():
        if items[n] != want:
            raise Failure(f"'{n}' should list {want} but lists {items[n]}")
    unnamed = [d.role(n) for n in d.walk(s.window())
               if "focusable" in d.states(n) and d.role(n) not in ("list item", "menu item")
               and not d.name(n)]
    if unnamed:
        raise Failure(f"every control a person can reach should have a name; unnamed: {unnamed}")
    s.expect_selection("Tree type", ["Oak"])
    s.expect_selection("Tree category", [])
    s.expect_selection("Unit of measurement", [])
    for n, want in [("Location", "Where is the tree?"), ("Grid reference", "OS grid reference"),
                    ("Measurement date", "Today"), ("Notes", "Notes about this tree"),
                    ("Stem girth", "Stem-Girth"), ("Decline years", "Decline-years")]:
        s.expect_value(n, want)
    s.expect_label("Tree's age", "0")
    s.expect_label("Planted in", str(THIS_YEAR))
    s.expect_label("Species", "Species")
    s.expect_label("Version", "V1.04 - 24/09/2004")
    s.expect_enabled(["Tree type", "More"], True)
    closed = FIELDS[1:] + ["Print results", "DataBase"]
    s.expect_enabled(closed, False)
    grey = [s.control(n) for n in FIELDS[1:]] + [s.label("Species"), s.label("Tree's age"),
                                                 s.label("Planted in"), s.picture()]
    s.expect_colours({**{a: INACTIVE_BACK for a in grey}, s.control("Tree type"): ACTIVE_BACK},
                     "at start every field but the tree type should be grey")

    # Compact: the rows of figures lie below the window's bottom edge, the logo is shown.
    frame = d.extents(s.window())
    bottom = frame[1] + frame[3]
    for control in CORE_FOUR + OUTER_FIVE:
        top = d.extents(s.figure(control))[1]
        if top < bottom:
            raise Failure(f"compact window: {control} (top {top}) should lie below the "
                          f"window's bottom edge ({bottom})")
    s.control("More")
    if not d.showing(s.label_named(LOGO)):
        raise Failure("the compact window should show the logo line")
    help_window = s.window("Veltrum Help")
    title = s.label("Help topic title", "Veltrum Help")
    s.expect_label(title, "Tree type")
    if not s.value("Help text", "Veltrum Help").startswith("Start here."):
        raise Failure("the help window should show the text of topic 1")
    if d.extents(help_window)[0] < frame[0] + frame[2]:
        raise Failure("the help window should stand beside the main window")


def whole_estimate_by_keyboard(run, s):
    """The sample data, Oak on an average site, 300 cm and 20 decline years, keys only."""
    s.focus_window()
    s.expect_focus("Tree type")
    # Arrow keys move the selection without accepting it.
    d.press("Down")
    s.expect_selection("Tree type", ["Beech"])
    s.expect_enabled(["Location"], False)
    d.press("Up")
    unnamed = [d.role(n) for n in d.walk(s.window())
               if "focusable" in d.states(n) and d.role(n) not in ("list item", "menu item")
               and not d.name(n)]
    if unnamed:
        raise Failure(f"every control a person can reach should have a name; unnamed: {unnamed}")
    s.expect_selection("Tree type", ["Oak"])
    d.press("Return")
    s.expect_focus("Location")
    s.expect_label("Species", "Quercus robur & Q. petraea")
    s.enter("Location", "Windsor Great Park")
    s.expect_focus("Grid reference")
    s.enter("Grid reference", "SU 970 730")
    s.expect_focus("Measurement date")
    d.press("Return")  # "Today"
    s.expect_focus("Tree category")
    date = s.value("Measurement date")
    if date == "Today" or str(THIS_YEAR % 100) not in date:
        raise Failure(f"the date 'Today' should become the current date, reads {date!r}")
    s.expect_selection("Tree category", ["Average site, garden, parkland"])
    d.press("Return")
    s.expect_focus("Unit of measurement")
    s.expect_selection("Unit of measurement", ["Cm"])
    d.press("space")
    s.expect_focus("Stem girth")
    s.enter("Stem girth", "300")
    s.expect_focus("Decline years")
    s.enter("Decline years", "20")
    s.expect_focus("Notes")


@scenario
def keyboard_estimate(run):
    """A whole estimate with the keyboard alone, and the tab order."""
    s = run.session("keyboard_estimate", sample_files(run))
    whole_estimate_by_keyboard(run, s)
    want = s.figures_of("100/3.5", "300", "Cm", 20)
    s.expect_value("Stem girth", want["StemGirth"])
    s.expect_value("Decline years", "20")
    s.expect_figures(want)
    s.expect_label("Tree's age", want["TotalAge"])
    s.expect_label("Planted in", want["PlantingYear"])
    # Under the age, its range: the ages with the good site (80/4) and inside woodland (70/2.5),
    # the neighbours of the average site that have figures for oak.
    ages = [int(s.figures_of(cell, "300", "Cm", 20)["TotalAge"])
            for cell in ("80/4", "100/3.5", "70/2.5")]
    s.expect_label("Age range", f"{min(ages)} to {max(ages)}")
    s.expect_enabled(["Print results", "DataBase", "Notes"], True)
    s.expect_colours({s.label("Tree's age"): ACTIVE_BACK, s.label("Planted in"): ACTIVE_BACK},
                     "the age and the planting year should be green on white",
                     text={s.label("Tree's age"): RESULT_TEXT,
                           s.label("Planted in"): RESULT_TEXT})
    # The tab order a person follows from the notes: the two buttons, then the size button.
    for n in ["Print results", "DataBase", "More"]:
        d.press("Tab")
        s.expect_focus(n)
    d.press("space")
    s.expect_label(s.control("Less"), "Less")
    s.expect_colours({s.figure(c): ACTIVE_BACK for c in FIGURE_LABELS},
                     "expanded, the nine figures should be white")
    for n in ["Tree picture", "Tree type", "Location", "Grid reference", "Measurement date",
              "Tree category", "Stem girth", "Unit of measurement", "Decline years", "Notes"]:
        d.press("Tab")
        s.expect_focus(n)


@scenario
def assistive_tool_estimate(run):
    """Text that an assistive tool puts into the fields is the text the estimate is made of.

    Screen readers, voice control and on-screen keyboards set a field's text through the
    accessibility interface, not by key presses; only Enter is pressed here.
    """
    s = run.session("assistive_tool_estimate", sample_files(run))
    s.focus_window()
    s.expect_focus("Tree type")
    d.press("Return")
    s.enter_by_tool("Location", "A" * 31)
    s.expect_value("Location", "Too long !")
    s.expect_focus("Location")
    s.enter_by_tool("Location", "Sherwood Forest")
    s.expect_focus("Grid reference")
    s.enter_by_tool("Grid reference", "SK 626 676")
    future = f"{THIS_YEAR + 1}-01-01"
    s.enter_by_tool("Measurement date", future)
    s.expect_value("Notes", "You cannot have a measure date in the future!\nPlease re-enter")
    s.expect_focus("Measurement date")
    s.enter_by_tool("Measurement date", "2004-09-24")
    s.expect_focus("Tree category")
    s.expect_value("Measurement date", "2004-09-24")
    s.expect_value("Location", "Sherwood Forest")
    d.press("Return")
    s.expect_focus("Unit of measurement")
    d.press("space")
    s.expect_focus("Stem girth")
    s.enter_by_tool("Stem girth", "250")
    s.expect_focus("Decline years")
    s.enter_by_tool("Decline years", "12")
    s.expect_focus("Notes")
    want = s.figures_of("100/3.5", "250", "Cm", 12)
    s.expect_value("Stem girth", want["StemGirth"])
    s.expect_figures(want)
    s.expect_label("Tree's age", want["TotalAge"])
    s.expect_label("Planted in", want["PlantingYear"])
    # The notes box takes the tool's text too; the notes are only kept, so the screen says it.
    d.set_text_contents(s.control("Notes"), "Hollow stem\nfenced")
    s.expect_value("Notes", "Hollow stem\nfenced")


@scenario
def mouse_estimate(run):
    """A whole estimate with the mouse wherever a person can use it, in the expanded view.

    Oak on "Average site" is the cell 80/2.5; 10 ft 6 in is 320.04 cm. Core age 80, ring width
    0.25, core area 1257, increment 31.58; diameter 102, radius 51, total area 8171.276, basal
    less core 6914.276, outer age 219; with no decline years the age is 299.
    """
    s = run.session("mouse_estimate", {"Trees.dat": small_trees(),
                                       "Veltrum.TXT": numbered_help(),
                                       "oak.png": os.path.join(run.args.sample_dir, "oak.png")})
    d.click(s.control("More"))
    s.expect_label(s.control("Less"), "Less")
    d.click(s.item("Tree type", "Oak"), clicks=2)
    s.expect_focus("Location")
    s.expect_label("Species", "Quercus robur")
    s.expect(lambda: d.showing(s.picture()), "the picture of the oak should be shown")
    for n, entry in [("Location", "Burnham Beeches"), ("Grid reference", "SU 950 850"),
                     ("Measurement date", "")]:
        field = s.control(n)
        d.click(field, clicks=3)  # a triple click selects the whole text
        if entry:
            d.type_text(entry)
        else:
            d.press("BackSpace")
        d.press("Return")
    s.expect_focus("Tree category")
    d.click(s.item("Tree category", "Average site"), clicks=2)
    s.expect_focus("Unit of measurement")
    s.expect_figures({"CoreAge": "80", "CoreRingWidth": "0.25", "CoreArea": "1257",
                      "AnnualGrowth": "31.58"})
    d.click(s.item("Unit of measurement", "Feet"), clicks=2)
    s.expect_focus("Stem girth")
    d.click(s.control("Stem girth"), clicks=3)
    d.type_text("10.6")
    d.press("Return")
    s.expect_focus("Decline years")
    s.expect_figures({"StemDiameter": "102", "StemRadius": "51", "TotalBasal": "8171.276",
                      "BasalMinusCore": "6914.276", "OuterAge": "219"})
    d.click(s.control("Decline years"), clicks=3)
    d.press("BackSpace", "Return")
    s.expect_focus("Notes")
    s.expect_value("Stem girth", "10.6")
    s.expect_value("Decline years", "0")
    s.expect_label("Tree's age", "299")
    s.expect_label("Planted in", str(THIS_YEAR - 299))
    s.expect_figures(s.figures_of("80/2.5", "10.6", "Feet", 0))
    figures = {s.figure(c): ACTIVE_BACK for c in FIGURE_LABELS}
    fields = {s.control(n): ACTIVE_BACK for n in FIELDS[1:]}
    s.expect_colours({**figures, **fields, s.label("Tree's age"): ACTIVE_BACK,
                      s.label("Planted in"): ACTIVE_BACK},
                     "the finished estimate should show white fields and figures",
                     text={s.label("Tree's age"): RESULT_TEXT,
                           s.label("Planted in"): RESULT_TEXT,
                           s.label("Species"): RESULT_TEXT})
    # The two buttons are open; each only shows its help topic.
    d.click(s.control("Print results"))
    d.click(s.control("DataBase"))
    if not s.program.running():
        raise Failure("the program ended after a click on a button")


@scenario
def refusals(run):
    """Each kind of refusal: its text, and pink in the field or red in the notes."""
    s = run.session("refusals", sample_files(run))
    s.focus_window()
    s.expect_focus("Tree type")
    d.press("Return")

    s.enter("Location", "A" * 31)
    s.expect_value("Location", "Too long !")
    s.expect_focus("Location")
    s.expect_enabled(["Grid reference"], False)
    s.expect_colours({s.control("Location"): ERROR_BACK}, "a refused location should be pink")
    s.enter("Location", "B" * 30)  # exactly the limit
    s.expect_focus("Grid reference")
    s.expect_colours({s.control("Location"): ERROR_BACK},
                     "an accepted location stays pink until it next has the focus")
    s.enter("Grid reference", "")
    s.expect_focus("Measurement date")

    s.enter("Measurement date", "Measurement-Date")
    s.expect_value("Measurement date", "Please enter a date")
    s.expect_focus("Measurement date")
    s.expect_enabled(["Tree category"], False)
    s.expect_colours({s.control("Measurement date"): ERROR_BACK},
                     "a placeholder date should be pink")

    # Year first: read so in every locale.
    future = f"{THIS_YEAR + 1}-01-01"
    notes = s.control("Notes")
    s.enter("Measurement date", future)
    s.expect_value("Notes", "You cannot have a measure date in the future!\nPlease re-enter")
    s.expect_value("Measurement date", future)
    s.expect_focus("Measurement date")
    s.expect_colours({}, "the message should be red", text={notes: ERROR_TEXT})

    s.enter("Measurement date", "Today")
    s.expect_focus("Tree category")
    s.expect_value("Notes", "Notes about this tree")
    d.press("Down")  # Churchyard: no figures for the oak
    s.expect_selection("Tree category", ["Churchyard"])
    d.press("Return")
    s.expect_value("Notes", "No data available for this Tree and Category type\n"
                   "Please re-enter")
    s.expect_focus("Tree category")
    s.expect_enabled(["Unit of measurement"], False)
    s.expect_colours({}, "the message should be red", text={notes: ERROR_TEXT})

    d.press("Up", "Return")
    s.expect_focus("Unit of measurement")
    d.press("Return")
    s.enter("Stem girth", "19.99")
    s.expect_value("Stem girth", "Too small !")
    s.expect_focus("Stem girth")
    s.expect_enabled(["Decline years"], False)
    s.expect_colours({s.control("Stem girth"): ERROR_BACK}, "a refused girth should be pink")
    s.enter("Stem girth", "300")
    s.expect_focus("Decline years")

    s.enter("Decline years", "501")
    s.expect_value("Decline years", "Too large !")
    s.expect_value("Notes", "Must be =<  500\nPlease re-enter")
    s.expect_focus("Decline years")
    s.expect_label("Tree's age", "0")
    s.expect_colours({s.control("Decline years"): ERROR_BACK},
                     "refused decline years should be pink", text={notes: ERROR_TEXT})


@scenario
def dates_without_a_locale_order(run):
    """In the C locale, which names no order, dates typed day first are read so, the month
    also by name; a letter between the numbers is refused."""
    s = run.session("dates_without_a_locale_order", sample_files(run))
    s.focus_window()
    s.expect_focus("Tree type")
    d.press("Return")
    s.enter("Location", "")
    s.enter("Grid reference", "")
    for date, refusal in [("24/09x2004", "Incorrect date format"), ("24/09/04", None),
                          ("24-Sep-2004", None), ("28/02/15", None),
                          (f"01/01/{THIS_YEAR + 1}",
                           "You cannot have a measure date in the future!")]:
        if s.focused() != "Measurement date":
            d.click(s.control("Measurement date"))
        s.enter("Measurement date", date)
        if refusal:
            s.expect_value("Notes", f"{refusal}\nPlease re-enter")
            s.expect_focus("Measurement date")
        else:
            s.expect_focus("Tree category")
            s.expect_value("Notes", "Notes about this tree")
        s.expect_value("Measurement date", date)


@scenario
def re_entering(run):
    """Going back to an earlier field closes what follows it."""
    s = run.session("re_entering", sample_files(run))
    whole_estimate_by_keyboard(run, s)
    age = s.figures_of("100/3.5", "300", "Cm", 20)["TotalAge"]
    s.expect_label("Tree's age", age)
    planted = str(THIS_YEAR - int(age))
    d.click(s.control("Measurement date"))
    d.press("Return")
    s.expect_focus("Tree category")
    s.expect_selection("Tree category", ["Average site, garden, parkland"])
    s.expect_label("Tree's age", "0")
    s.expect_label("Planted in", planted)
    s.expect_enabled(["Unit of measurement", "Stem girth", "Decline years", "Notes",
                      "Print results", "DataBase"], False)
    s.expect_value("Notes", "Notes about this tree")
    s.expect_colours({s.control(n): INACTIVE_BACK
                      for n in ["Unit of measurement", "Stem girth", "Decline years"]},
                     "the fields after the date should be grey again, the planting year black",
                     text={s.label("Planted in"): NORMAL_TEXT})

    # A new tree type starts again from the location.
    d.click(s.item("Tree type", "Beech"), clicks=2)
    s.expect_focus("Location")
    s.expect_label("Species", "Fagus sylvatica")
    s.expect_label("Planted in", str(THIS_YEAR))
    s.expect_enabled(["Grid reference", "Measurement date", "Tree category"], False)


@scenario
def more_and_less(run):
    """The size button switches the heights and back; "more" in Trees.dat starts expanded."""
    s = run.session("more_and_less", {"Trees.dat": small_trees(help_setting="ON"),
                                      "Veltrum.TXT": numbered_help()})
    frame = s.window()
    compact = d.extents(frame)[3]
    d.click(s.control("More"))
    s.expect_label(s.control("Less"), "Less")
    expanded = s.expect(lambda: d.extents(s.window())[3] > compact and d.extents(s.window())[3],
                        "More should make the window taller")
    s.expect_label(s.label("Help topic title", "Veltrum Help"), "Topic 18")
    s.expect(lambda: not d.showing(s.label_named(LOGO)), "expanded, the logo should be hidden")
    e = d.extents(s.window())
    for control in CORE_FOUR + OUTER_FIVE + ["footer"]:
        if control == "footer":
            x, y, w, h = d.extents(s.label_named(FOOTER))
        else:
            x, y, w, h = d.extents(s.figure(control))
        if y + h > e[1] + e[3]:
            raise Failure(f"expanded window: {control} should lie inside the window")
    d.click(s.control("Less"))
    s.expect_label(s.control("More"), "More")
    s.expect(lambda: d.extents(s.window())[3] == compact,
             f"Less should give back the compact height {compact}")
    s.expect(lambda: d.showing(s.label_named(LOGO)), "compact again, the logo should be shown")
    s.expect_label(s.label("Help topic title", "Veltrum Help"), "Topic 13")
    s.close()

    s = run.session("more_and_less_start", {"Trees.dat": small_trees(display="MORE"),
                                            "Veltrum.TXT": numbered_help()})
    s.window()
    s.expect_label(s.control("Less"), "Less")
    s.expect(lambda: d.extents(s.window())[3] == expanded,
             f"display setting 'MORE' should start the window expanded ({expanded})")


@scenario
def help_follows_focus(run):
    """The help window follows the fields and the clicks, and never takes the keyboard."""
    s = run.session("help_follows_focus", {"Trees.dat": small_trees(help_setting="ON"),
                                           "Veltrum.TXT": numbered_help()})
    title = s.label("Help topic title", "Veltrum Help")

    def topic(n, field=None):
        s.expect_label(title, f"Topic {n}")
        seen = s.value("Help text", "Veltrum Help")
        if not same_text(seen, help_body(n)):
            raise Failure(f"help topic {n} should read {help_body(n)!r}, reads {seen!r}")
        if field:
            s.expect_focus(field)

    s.window()
    s.focus_window()
    topic(1, "Tree type")
    d.press("Return")
    topic(2, "Location")
    d.press("Return")
    topic(3, "Grid reference")
    d.press("Return")
    topic(4, "Measurement date")
    d.press("Return")
    topic(5, "Tree category")
    d.press("Return")
    topic(6, "Unit of measurement")
    d.press("Return")
    topic(7, "Stem girth")
    s.enter("Stem girth", "300")
    topic(8, "Decline years")
    s.enter("Decline years", "10")
    topic(9, "Notes")
    for description, n in [("Species", 10), ("Tree's age", 11), ("Planted in", 12),
                           ("Version", 16)]:
        d.click(s.label(description))
        topic(n, "Notes")
    # Each result button shows its topic, then opens its dialog, which Escape cancels.
    for button, n, dialog in [("Print results", 14, "Print results"),
                              ("DataBase", 15, "Survey database"), ("More", 18, None),
                              ("Less", 13, None)]:
        d.click(s.control(button))
        if dialog:
            s.window(dialog)
        topic(n)
        if dialog:
            s.focus_window(dialog)
            d.press("Escape")
            s.expect(lambda: not s.program.window_shown(dialog), f"Escape should close {dialog}")
    d.click(s.picture())
    topic(17)

    # Help off from the menu hides the window; on again shows the current topic.
    s.menu("Help", "Help")
    s.expect(lambda: not s.program.window_shown("Veltrum Help"),
             "Help > Help should hide the help window")
    d.click(s.control("Grid reference"))
    s.expect_focus("Grid reference")
    s.menu("Help", "Help")
    s.window("Veltrum Help")
    topic(3, "Grid reference")
    # Help shown again must not take the keyboard from the field in use.
    s.expect_keyboard_in("Veltrum")


def alert(s, complaint):
    """The message box the program shows, and the text of its labels."""
    def find():
        app = s.program.application()
        d.refresh(app)
        for node in d.walk(app):
            if d.role(node) == "alert" and d.showing(node):
                return node
        return None
    box = s.expect(find, complaint)
    return box, " ".join(d.name(n) for n in d.walk(box) if d.role(n) == "label")


def dismiss(box):
    d.click(next(n for n in d.walk(box) if d.role(n) == "push button" and d.name(n) == "OK"))


def survey_features(path):
    """The features of the survey database's layer, read with GDAL."""
    from osgeo import ogr
    dataset = ogr.Open(path)
    if dataset is None:
        raise Failure(f"GDAL cannot open the survey database {path}")
    layer = dataset.GetLayerByName("trees")
    if layer is None:
        raise Failure(f"{path} should hold a layer 'trees'")
    srs = layer.GetSpatialRef()
    if srs is None or srs.GetAuthorityCode(None) != "27700":
        raise Failure("the layer 'trees' should be in the British National Grid (EPSG:27700)")
    features = []
    for feature in layer:
        geometry = feature.GetGeometryRef()
        point = (geometry.GetX(), geometry.GetY()) if geometry else None
        features.append((feature.items(), point))
    return features


@scenario
def record_and_print(run):
    """A whole estimate recorded in a new survey database through the save dialog and read back
    with GDAL, the same estimate not recorded twice, then printed to a PDF file through the
    print dialog."""
    s = run.session("record_and_print", sample_files(run))

    def loaded(library):
        with open(f"/proc/{s.program.pid}/maps") as maps:
            return library in maps.read()

    whole_estimate_by_keyboard(run, s)
    # Printing and the survey database are loaded when first used, not at start-up.
    for library in ["libQt6PrintSupport", "libgdal", "veltrum-printing", "veltrum-recording"]:
        if loaded(library):
            raise Failure(f"{library} should not be loaded before its button is pressed")
    d.press("ctrl+a")
    d.type_text("Hollow at the base")
    want = s.figures_of("100/3.5", "300", "Cm", 20)

    survey = os.path.join(s.workdir, "trees.gpkg")
    d.click(s.control("DataBase"))
    s.window("Survey database")
    s.focus_window("Survey database")
    d.type_text(survey)
    d.press("Return")
    box, text = alert(s, "recording should say where the tree went")
    if f"The tree is recorded in {survey}, which now holds 1 tree." not in text:
        raise Failure(f"the message should say the tree went to {survey}, reads {text!r}")
    dismiss(box)

    if not loaded("libgdal"):
        raise Failure("recording should have loaded GDAL")
    features = survey_features(survey)
    if len(features) != 1:
        raise Failure(f"the survey should hold one tree, holds {len(features)}")
    fields, point = features[0]
    expected = {"tree": "Oak", "location": "Windsor Great Park", "grid_ref": "SU 970 730",
                "grid_precision": 100, "category": "Average site, garden, parkland",
                "unit": "Cm", "girth": want["StemGirth"], "decline": 20,
                "notes": "Hollow at the base", "age": int(want["TotalAge"]),
                "planted": int(want["PlantingYear"]), "core_age": int(want["CoreAge"]),
                "outer_age": int(want["OuterAge"]), "status": "ok"}
    wrong = {k: (fields.get(k), v) for k, v in expected.items() if fields.get(k) != v}
    if wrong:
        raise Failure(f"the recorded fields (found, expected) differ: {wrong}")
    if point != (497050.0, 173050.0):
        raise Failure(f"SU 970 730 should be the point (497050, 173050), is {point}")

    # The same estimate again is not recorded twice; the file is not asked for again.
    d.click(s.control("DataBase"))
    box, text = alert(s, "a second click should say the estimate is recorded already")
    if "already recorded" not in text or "holds 1 tree" not in text:
        raise Failure(f"the message should say the estimate is recorded already, reads {text!r}")
    dismiss(box)
    if len(survey_features(survey)) != 1:
        raise Failure("the same estimate should not be recorded twice")

    pdf = os.path.join(s.workdir, "record.pdf")
    d.click(s.control("Print results"))
    dialog = s.window("Print results")
    output = next((n for n in d.walk(dialog) if d.role(n) == "text" and
                   d.text(n).endswith(".pdf")), None)
    if output is None:
        raise Failure("the print dialog should offer printing to a PDF file")
    d.set_text_contents(output, pdf)
    d.click(next(n for n in d.walk(dialog) if d.role(n) == "push button" and
                 d.name(n) == "Print"))
    s.expect(lambda: os.path.exists(pdf) and not s.program.window_shown("Print results"),
             f"printing should write {pdf}")
    info = subprocess.run(["pdfinfo", pdf], capture_output=True, text=True).stdout
    if not re.search(r"^Pages: +1$", info, re.M) or not re.search(r"\((A4|letter)\)", info):
        raise Failure(f"the record should be one page of A4 or Letter: {info}")
    page = subprocess.run(["pdftotext", "-layout", pdf, "-"], capture_output=True,
                          text=True).stdout
    missing = [t for t in [want["TotalAge"], want["PlantingYear"], want["StemDiameter"],
                           "Hollow at the base", "Windsor Great Park", "FCIN12"]
               if t not in page]
    if missing:
        raise Failure(f"the printed record should show {missing}; it reads {page!r}")

    # File > Survey database chooses another file; the same estimate is not in it yet.
    other = os.path.join(s.workdir, "other.gpkg")
    s.focus_window()
    s.menu("File", "Survey database...")
    s.window("Survey database")
    s.focus_window("Survey database")
    d.press("ctrl+a")
    d.type_text(other)
    d.press("Return")
    s.expect(lambda: not s.program.window_shown("Survey database"),
             "the survey file dialog should close once a file is chosen")
    d.click(s.control("DataBase"))
    box, text = alert(s, "recording in the other file should say where the tree went")
    if f"The tree is recorded in {other}, which now holds 1 tree." not in text:
        raise Failure(f"the message should say the tree went to {other}, reads {text!r}")
    dismiss(box)
    if len(survey_features(other)) != 1 or len(survey_features(survey)) != 1:
        raise Failure("the other file should hold the tree, and the first file only its own")


@scenario
def about_and_exit(run):
    """The About box comes and goes; Exit ends the program."""
    s = run.session("about_and_exit", {"Trees.dat": small_trees(),
                                       "Veltrum.TXT": numbered_help()})
    s.window()
    s.menu("Help", "About")
    s.window("About Veltrum")
    s.expect_label(s.label("Version", "About Veltrum"), "V1.04 - 24/09/2004")
    s.expect_keyboard_in("About Veltrum")
    if not s.window():
        raise Failure("the main window should stay open beside the About box")
    d.press("Escape")
    s.expect(lambda: not s.program.window_shown("About Veltrum"),
             "Escape should close the About box")
    s.menu("Help", "About")
    s.window("About Veltrum")
    d.click(s.control("Ok", "About Veltrum"))
    s.expect(lambda: not s.program.window_shown("About Veltrum"), "Ok should close the About box")
    if not s.program.running():
        raise Failure("closing the About box should not end the program")
    s.menu("File", "Exit")
    code = s.program.wait_for_end()
    if code != 0:
        raise Failure(f"File > Exit should end the program normally, exit code {code}")


@scenario
def scale_two(run):
    """At twice the scale the windows stay on the screen: the main window's corner, and the help
    window and the About box wholly, beside the main window or over it."""
    s = run.session("scale_two", sample_files(run), environment={"QT_SCALE_FACTOR": "2"})
    # Qt gives assistive tools places in its scaled pixels: the screen is half as wide and high.
    screen = (0, 0, d.SCREEN[0] // 2, d.SCREEN[1] // 2)

    def inside(extents, whole=True):
        x, y, w, h = extents
        if not whole:
            w = h = 1
        return (w > 0 and x >= screen[0] and y >= screen[1] and x + w <= screen[2]
                and y + h <= screen[3])
    main = d.extents(s.window())
    if not inside(main, whole=False):
        raise Failure(f"the main window's top-left corner should be on the screen, "
                      f"its extents are {main}")
    help_window = s.window("Veltrum Help")
    s.expect(lambda: inside(d.extents(help_window)),
             f"the help window should lie within the screen {screen[2]}x{screen[3]}, its "
             f"extents are {d.extents(help_window)}")
    # By the access keys: a click would need the places in the screen's own pixels.
    s.focus_window()
    d.press("alt+h")
    d.press("a")
    about = s.window("About Veltrum")
    s.expect(lambda: inside(d.extents(about)),
             f"the About box should lie within the screen, its extents are {d.extents(about)}")


@scenario
def faulty_data_file(run):
    """A fault in Trees.dat shows only the critical box; dismissing it ends the program."""
    faulty = crlf(["# a tree-type line with too few fields on the seventh line",
                   "[Category]2,1", "Open grown", "Average site", "[Tree types]1,1",
                   "Tree,Species,Open,Average,Picture", "Oak,Quercus robur,80/2.5"])
    s = run.session("faulty_data_file", {"Trees.dat": faulty, "Veltrum.TXT": numbered_help()})
    expected = ("File error in Trees.DAT in the -> Tree Type <- section.\r\n"
                "at line  7  - Veltrum cannot continue.")

    box, _ = alert(s, "a critical message box (an alert) should be shown")
    app = s.program.application()
    others = [f"{d.role(w)} '{d.name(w)}'" for w in d.children(app)
              if d.showing(w) and w != box]
    if others:
        raise Failure(f"only the critical box should be shown, also shown: {others}")
    if d.name(box) != "Critical error in Trees.dat at ":
        raise Failure(f"the box should be titled 'Critical error in Trees.dat at ', "
                      f"is {d.name(box)!r}")
    texts = [d.name(n) for n in d.walk(box) if d.role(n) == "label"]
    if not any(same_text(t, expected) for t in texts):
        raise Failure(f"the box should say {expected!r}; its labels read {texts}")
    buttons = [n for n in d.walk(box) if d.role(n) == "push button"]
    if [d.name(b) for b in buttons] != ["OK"]:
        raise Failure(f"the box should have one OK button, has {[d.name(b) for b in buttons]}")
    d.click(buttons[0])
    s.program.wait_for_end()


@scenario
def data_folder(run):
    """Started in an empty folder with --data naming the sample folder, the program reads its
    files from there: the sample's lists and help, not the data-file error box."""
    s = run.session("data_folder", {}, arguments=["--data", run.args.sample_dir])
    s.window()
    s.focus_window()
    s.expect_focus("Tree type")
    types = d.items(s.control("Tree type"))
    if types != ["Oak", "Beech", "Plane"]:
        raise Failure(f"'Tree type' should list the sample's Oak, Beech, Plane; lists {types}")
    if not s.value("Help text", "Veltrum Help").startswith("Start here."):
        raise Failure("the help window should show topic 1 of the sample's Veltrum.TXT")


class Run:
    def __init__(self, args, desktop):
        self.args = args
        self.desktop = desktop
        self.sessions = []

    def session(self, tag, files, arguments=(), environment=None):
        s = Session(self, tag, files, arguments, environment)
        self.sessions.append(s)
        return s

    def finish(self, label, failure):
        """Ends the scenario's programs; after a failure, keeps its screenshot and output."""
        kept = []
        if failure:
            shot = os.path.join(self.args.output_dir, f"e2e-{label}.png")
            self.desktop.screenshot(shot)
            kept.append(f"screenshot: {shot}")
        for s in self.sessions:
            s.close()
            if failure:
                out = os.path.join(self.args.output_dir, f"e2e-{s.tag}-output.txt")
                shutil.copy(s.output_path, out)
                kept.append(f"program output: {out}")
            s.remove()
        self.sessions.clear()
        return kept


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--program", required=True)
    parser.add_argument("--figures", required=True)
    parser.add_argument("--sample-dir", required=True)
    parser.add_argument("--output-dir", required=True)
    parser.add_argument("--only", nargs="*", default=[])
    args = parser.parse_args()
    args.program = os.path.abspath(args.program)
    args.figures = os.path.abspath(args.figures)
    args.sample_dir = os.path.abspath(args.sample_dir)
    os.makedirs(args.output_dir, exist_ok=True)
    for old in os.listdir(args.output_dir):
        if old.startswith("e2e-") and old.endswith((".png", "-output.txt")):
            os.remove(os.path.join(args.output_dir, old))

    # A test timeout or ^C still ends every process started here.
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(128 + signal.SIGTERM))
    missing = d.missing_tools()
    if missing:
        print("The end-to-end test needs: " + "; ".join(missing), file=sys.stderr)
        return 1

    chosen = [f for f in SCENARIOS if not args.only or f.__name__ in args.only]
    failed = []
    log = os.path.join(args.output_dir, "e2e-desktop.log")
    with d.Desktop(log) as desk:
        run = Run(args, desk)
        try:
            for function in chosen:
                started = time.monotonic()
                failure = None
                try:
                    function(run)
                except Failure as f:
                    failure = str(f)
                except Exception:
                    failure = "the driver itself failed:\n" + traceback.format_exc()
                kept = run.finish(function.__name__, failure)
                took = time.monotonic() - started
                if failure:
                    failed.append(function.__name__)
                    print(f"FAIL {function.__name__} ({took:.1f} s): {failure}")
                    for k in kept:
                        print(f"     {k}")
                else:
                    print(f"ok   {function.__name__} ({took:.1f} s)")
                sys.stdout.flush()
        finally:
            run.finish("cleanup", None)
    if failed:
        print(f"{len(failed)} of {len(chosen)} scenarios failed: {', '.join(failed)}")
        return 1
    print(f"all {len(chosen)} scenarios passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
