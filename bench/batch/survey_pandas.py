#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""The survey columns computed by a plain pandas script, as a reference for veltrum-batch.

Reads the table whole with pandas, computes the same thirteen columns with numpy in single
precision (the core figures of each tree type and category from Trees.dat, the girth by unit,
feet and inches included, the bounds and refusals), formats the figures with 7 significant
digits and writes the table with to_csv. Written as a user of pandas would write it: vectorised,
no loop over the rows.

usage: survey_pandas.py TREES_DAT INPUT.csv OUTPUT.csv YEAR
"""

import sys

import numpy as np
import pandas as pd

F = np.float32
PI = F(3.14159)


def read_trees(path):
    """{(tree, category): cell} and the category names, from Trees.dat."""
    lines = [l.rstrip("\r\n") for l in open(path, encoding="utf-8", errors="replace")]
    lines = [l for l in lines if l and l[0] not in "# "]
    count = int(lines[0].split("]")[1].split(",")[0])
    categories = lines[1:1 + count]
    trees_at = 1 + count
    tree_count = int(lines[trees_at].split("]")[1].split(",")[0])
    cells = {}
    for line in lines[trees_at + 2:trees_at + 2 + tree_count]:
        fields = line.split(",")
        for i, cell in enumerate(fields[2:2 + count]):
            cells[(fields[0].lower(), categories[i].lower())] = cell
            cells[(fields[0].lower(), str(i + 1))] = cell
    return cells


def core(cell):
    if cell == "0/0" or "/" not in cell:
        return None
    age_text, width_text = cell.split("/", 1)
    age = round(float(age_text or 0))
    width = F(float(width_text or 0) / 10)
    if age <= 0 or width <= 0:
        return None
    r = F(age * width)
    area = round(float(r) * float(r) * float(PI))
    inner = F(float(F(r - width)) ** 2 * float(PI))
    cai = F(np.floor(float(F(F(area - inner) * 100)) + 0.5) / 100)
    return age, width, area, cai


def fmt(values):
    return np.char.mod("%.7g", values.astype(np.float64))


def main():
    trees_dat, source, target, year = sys.argv[1:5]
    cells = read_trees(trees_dat)
    df = pd.read_csv(source, dtype=str, keep_default_na=False)
    key = list(zip(df["tree"].str.strip().str.lower(), df["category"].str.strip().str.lower()))
    cores = [core(cells[k]) if k in cells else None for k in set(key)]
    table = dict(zip(set(key), cores))
    found = pd.Series([table.get(k) for k in key], index=df.index)
    ok = found.notna().to_numpy()
    filled = found.where(found.notna(), other=pd.Series([(0, F(0), 0, F(1))] * len(df)))
    core_age = np.array([c[0] for c in filled], dtype=np.int64)
    width = np.array([c[1] for c in filled], dtype=F)
    area = np.array([c[2] for c in filled], dtype=np.int64)
    cai = np.array([c[3] for c in filled], dtype=F)

    unit = df["unit"].str.strip().str.lower().to_numpy()
    text = df["girth"].str.replace(",", ".", regex=False)
    parts = text.str.split(".", n=1, expand=True).reindex(columns=[0, 1]).fillna("")
    feet = pd.to_numeric(parts[0], errors="coerce").fillna(0).to_numpy(dtype=F)
    inches = pd.to_numeric(parts[1], errors="coerce").fillna(0).to_numpy(dtype=F)
    n = pd.to_numeric(text, errors="coerce").fillna(0).to_numpy()
    g = np.select(
        [unit == "feet", unit == "in", unit == "cm", unit == "mm", unit == "meters"],
        [F(F(feet * F(12) + inches) * F(2.54)), F(n.astype(F) * F(2.54)), n.astype(F),
         F(n.astype(F) / F(10)), F(n.astype(F) * F(100))], np.nan).astype(F)
    shown = np.where(unit == "feet", np.char.add(np.char.add(fmt(feet), "."), fmt(inches)), fmt(n))

    diameter = np.rint(F(g / PI))
    radius = F(diameter / F(2))
    total = F(radius.astype(np.float64) ** 2 * float(PI))
    basal = F(total - area)
    outer = np.rint(F(basal / cai))
    decline_text = df["decline"].str.replace(",", ".", regex=False) if "decline" in df else ""
    decline = np.rint(pd.to_numeric(decline_text, errors="coerce").fillna(0).to_numpy())
    age = outer + core_age + decline
    planted = int(year) - age

    status = np.select(
        [~ok, np.isnan(g), g < 20, g > 3000, decline < 0, decline > 500],
        ["Cannot calculate", "Unknown unit of measurement", "Too small !", "Too large !",
         "Too small ! Must be >=  0", "Too large ! Must be =<  500"], "ok")
    df["core_age"] = core_age.astype(str)
    df["ring_width"] = fmt(width)
    df["core_area"] = area.astype(str)
    df["annual_increment"] = fmt(cai)
    df["girth_shown"] = shown
    df["diameter"] = diameter.astype(np.int64).astype(str)
    df["radius"] = fmt(radius)
    df["total_area"] = fmt(total)
    df["basal_minus_core"] = fmt(basal)
    df["outer_age"] = outer.astype(np.int64).astype(str)
    df["age"] = age.astype(np.int64).astype(str)
    df["planted"] = planted.astype(np.int64).astype(str)
    df["status"] = status
    df.to_csv(target, index=False)


if __name__ == "__main__":
    main()
