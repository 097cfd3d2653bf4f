#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Generated survey tables for the survey program's benchmarks.

Every row is exactly 86 bytes with its line feed: an id, one of the three sample tree types
(Oak, Beech, Plane), a category by name (some quoted, holding commas) or by number, every unit
in several letter cases, feet and inches, decimal commas, and a notes column that passes
through, padded to the row's length. A quarter of the rows are refused, five reasons in turn:
a category without data, a girth too small, a decline too large, an unknown tree type and an
unknown unit.

usage: survey_tables.py ROWS OUTPUT.csv
"""

import sys

ROW_BYTES = 86
HEADER = "id,tree,category,unit,girth,decline,notes\n"

# (tree, category, unit, girth, decline); 15 estimated rows and 5 refused in every 20.
TEMPLATES = [
    ("Oak", "Champion tree potential", "Cm", "{cm}", "0"),
    ("Oak", "2", "Feet", "{ft}.{inch}", "{decline}"),
    ("Beech", "Inside woodland", "Meters", "{m}", ""),
    ("Plane", "churchyard", "In", "{inches}", "5"),
    ("Beech", "3", "MM", "{mm}", "{decline}"),
    ("Plane", '"Good site, open grown, sheltered"', "cm", '"{cm},{tenth}"', '"12,5"'),
    ("Oak", '"Average site, garden, parkland"', "CM", "{cm}", "{decline}"),
    ("beech", "Champion tree potential", "feet", "{ft}.{inch}", "3"),
    ("Plane", "1", "meters", '"{m_comma}"', "{decline}"),
    ("Oak", "7", "mm", "{mm}", "0"),
    (" Beech ", "2", "in", "{inches}", "{decline}"),
    ("PLANE", "3", "Cm", "{cm}.{tenth}", "1"),
    ("Oak", "1", "Meters", "{m}", "{decline}"),
    ("Beech", "1", "Cm", "{cm}", '"2,5"'),
    ("Plane", "2", "Feet", "{ft}", "{decline}"),
    ("Oak", "Churchyard", "Cm", "{cm}", "0"),    # no data for this tree type and category
    ("Oak", "1", "Cm", "15", "0"),               # girth too small
    ("Beech", "1", "Cm", "{cm}", "600"),         # decline too large
    ("Ash", "1", "Cm", "{cm}", "0"),             # unknown tree type
    ("Plane", "1", "Yards", "{cm}", "0"),        # unknown unit
]
REFUSED_SHARE = 5 / len(TEMPLATES)

FILLER = "surveyed in the parish by the heritage group; stem clear of ivy; crown sound and full"


def row(i):
    tree, category, unit, girth, decline = TEMPLATES[i % len(TEMPLATES)]
    cm = 100 + (i * 37) % 2800
    values = {"cm": cm, "tenth": i % 10, "ft": 4 + i % 80, "inch": i % 12,
              "m": f"{cm / 100:.2f}", "m_comma": f"{cm // 100},{cm % 100:02d}",
              "inches": 40 + i % 1000, "mm": cm * 10 + i % 10, "decline": i % 40}
    head = (f"{i},{tree},{category},{unit},{girth.format(**values)},"
            f"{decline.format(**values)},")
    pad = ROW_BYTES - 1 - len(head)
    return head + FILLER[:pad] + "\n"


def generate(path, rows):
    with open(path, "w", encoding="ascii", newline="") as out:
        out.write(HEADER)
        for start in range(0, rows, 20_000):
            out.write("".join(row(i) for i in range(start, min(rows, start + 20_000))))


if __name__ == "__main__":
    generate(sys.argv[2], int(sys.argv[1]))
