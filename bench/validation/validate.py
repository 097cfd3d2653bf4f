#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Run veltrum-batch over the trees of known age and write docs/validation.md.

Every figure of the page comes from this run: the estimates are veltrum-batch's own, read back
from its output, and the errors and summaries are computed here from them and from the known
ages of the data file. Run it again whenever the program, Trees.dat or the data file changes:

    python3 bench/validation/validate.py --program build/dev/batch/veltrum-batch

The test validation.page (tests/validation) fails while the committed page differs from what
this script writes.
"""

import argparse
import csv
import os
import statistics
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE_DIR = os.path.dirname(os.path.dirname(HERE))

# The columns of the data file, in its order, with what each holds. The page's section on the
# data file is written from this table, and a data file with a column not described here, or
# without one of these, is refused, so that the description cannot fall behind the file.
COLUMNS = [
    ("id", "The row's number, from 1, in the file's order."),
    ("name", "The tree, by the name or place the source gives it."),
    ("tree", "The tree type of Trees.dat (read by veltrum-batch)."),
    ("category", "The site category of Trees.dat that the source's description of the site fits "
                 "(read by veltrum-batch); why, in category_reason."),
    ("unit", "The unit of girth, as veltrum-batch reads it: Feet, In, Cm, MM or Meters."),
    ("girth", "The girth as it is typed into the window, in unit (in Feet, 12.6 is 12 feet "
              "6 inches). Where the source gives feet and inches with tenths of an inch, the "
              "girth in inches; where it gives a diameter, pi times the diameter, to 0.01 cm; "
              "girth_published shows what the source gives."),
    ("decline", "Years of decline entered: 0 throughout, as no source gives a figure for them."),
    ("species_published", "The species as the source names it."),
    ("girth_published", "The girth or diameter exactly as the source gives it, with its unit."),
    ("measuring_height", "The height above ground at which it was measured, as the source gives "
                         "it, or \"not stated\"."),
    ("year_measured", "The year of the measurement. veltrum-batch is run with --year set to it, "
                      "so that its planted column is the estimated start of the tree."),
    ("start_event", "What the start year records: planted, sown or germinated."),
    ("start_year", "The year the tree was planted, sown, or (by its rings) germinated."),
    ("start_year_exact", "yes where the source gives the year as a fact, no where it gives it "
                         "as \"about\"."),
    ("known_age", "The age at measurement: year_measured less start_year."),
    ("age_basis", "How the age is known: the record, the plaque or the ring count, in the "
                  "source's words where they are short."),
    ("site_published", "The site as the source describes it."),
    ("category_reason", "Why category fits that description, in one line."),
    ("source", "The source: author or body, title, and date where it has one."),
    ("url", "Where the source was read; several addresses are separated by blanks."),
    ("source_section", "The page, section or entry of the source that holds the figures."),
    ("notes", "What else bears on the comparison: another figure the source gives, a girth "
              "measured far from 1.3 m, a tree chosen for its size."),
]

# Columns that veltrum-batch writes and this script reads back.
PROGRAM_COLUMNS = ("age", "planted", "status")
# The columns of the range, once veltrum-batch writes one beside each age.
RANGE_COLUMNS = ("age_low", "age_high")


class DataError(Exception):
    """The data file is not as COLUMNS describes it."""


def read_trees(path):
    with open(path, newline="", encoding="utf-8") as handle:
        reader = csv.DictReader(handle)
        rows = list(reader)
    expected = [name for name, _ in COLUMNS]
    if reader.fieldnames != expected:
        raise DataError("%s: the columns must be, in this order: %s; the file has: %s"
                        % (path, ", ".join(expected), ", ".join(reader.fieldnames or [])))
    if not rows:
        raise DataError("%s: no trees" % path)
    for number, row in enumerate(rows, start=1):
        where = "%s: row %d (%s)" % (path, number, row["name"])
        if row["id"] != str(number):
            raise DataError("%s: id is %r, not %d" % (where, row["id"], number))
        try:
            measured = int(row["year_measured"])
            start = int(row["start_year"])
            known = int(row["known_age"])
        except ValueError:
            raise DataError("%s: year_measured, start_year and known_age must be whole years"
                            % where)
        if measured - start != known:
            raise DataError("%s: known_age is %d, but year_measured less start_year is %d"
                            % (where, known, measured - start))
        if row["start_year_exact"] not in ("yes", "no"):
            raise DataError("%s: start_year_exact must be yes or no" % where)
    return rows


def run_program(program, data_dir, header, rows, year, work):
    """veltrum-batch over the rows measured in one year; its output rows, in order."""
    table = os.path.join(work, "measured-%d.csv" % year)
    output = os.path.join(work, "estimated-%d.csv" % year)
    with open(table, "w", newline="", encoding="utf-8") as handle:
        writer = csv.DictWriter(handle, fieldnames=header, lineterminator="\n")
        writer.writeheader()
        writer.writerows(rows)
    command = [program, "--data", data_dir, "--year", str(year), "--jobs", "1", "--quiet",
               "-o", output, table]
    done = subprocess.run(command, capture_output=True, text=True)
    # Status 1 says that a row was refused; the row is written with the refusal in its status,
    # and the page shows it.
    if done.returncode not in (0, 1) or not os.path.exists(output):
        raise RuntimeError("%s ended with status %d: %s"
                           % (" ".join(command), done.returncode, done.stderr.strip()))
    with open(output, newline="", encoding="utf-8") as handle:
        reader = csv.DictReader(handle)
        missing = [name for name in PROGRAM_COLUMNS if name not in (reader.fieldnames or [])]
        if missing:
            raise RuntimeError("%s wrote no column %s" % (program, ", ".join(missing)))
        estimated = list(reader)
    if [row["id"] for row in estimated] != [row["id"] for row in rows]:
        raise RuntimeError("%s did not write one row for each tree measured in %d"
                           % (program, year))
    if done.returncode == 1 and all(row["status"] == "ok" for row in estimated):
        raise RuntimeError("%s ended with status 1 but refused no tree: %s"
                           % (program, done.stderr.strip()))
    return estimated, all(name in reader.fieldnames for name in RANGE_COLUMNS)


def estimate_all(program, data_dir, rows, work):
    """Each tree with the estimate for the year of its measurement, in the file's order."""
    header = [name for name, _ in COLUMNS]
    by_year = {}
    for row in rows:
        by_year.setdefault(int(row["year_measured"]), []).append(row)
    estimates = {}
    with_range = True
    for year in sorted(by_year):
        estimated, has_range = run_program(program, data_dir, header, by_year[year], year, work)
        with_range = with_range and has_range
        for row in estimated:
            estimates[row["id"]] = row
    results = []
    for row in rows:
        out = estimates[row["id"]]
        result = dict(row)
        result["status"] = out["status"]
        result["age"] = out["age"]
        result["planted"] = out["planted"]
        if with_range:
            result["age_low"] = out["age_low"]
            result["age_high"] = out["age_high"]
        if out["status"] == "ok":
            known = int(row["known_age"])
            error = int(out["age"]) - known
            result["error"] = error
            result["error_percent"] = 100.0 * error / known
        results.append(result)
    return results, with_range


def cell(text):
    return str(text).replace("|", "\\|").replace("\n", " ")


def signed(value, digits):
    text = "%+.*f" % (digits, value)
    return "0" if float(text) == 0 else text.replace("-", "\u2212")


def girth_cell(row):
    if row["measuring_height"] == "not stated":
        return "%s (height not stated)" % row["girth_published"]
    return "%s at %s" % (row["girth_published"], row["measuring_height"])


def summary_rows(results):
    """(label, figures) per tree type, in the order the data file first names them, then all."""
    groups = {}
    for result in results:
        if "error" in result:
            groups.setdefault(result["tree"], []).append(result)
    labelled = [(tree, groups[tree]) for tree in groups]
    labelled.append(("All", [r for r in results if "error" in r]))
    lines = []
    for label, members in labelled:
        years = [r["error"] for r in members]
        percents = [r["error_percent"] for r in members]
        spread = ("%.1f" % statistics.stdev(percents)) if len(percents) > 1 else "\u2014"
        lines.append("| %s | %d | %s | %s | %s | %.1f | %s to %s |" % (
            label, len(members), signed(statistics.mean(years), 1),
            signed(statistics.mean(percents), 1), spread,
            statistics.mean(abs(p) for p in percents),
            signed(min(percents), 1), signed(max(percents), 1)))
    return lines


def range_section(results, with_range):
    lines = ["## How often the known age falls inside the range", ""]
    if not with_range:
        lines += [
            "Veltrum does not yet give a range beside its age: veltrum-batch writes no "
            "`age_low` and `age_high` columns. Once it does, this section counts, from the "
            "same run, the trees whose known age falls between them.",
            ""]
        return lines
    rated = [r for r in results if r["status"] == "ok" and r["age_low"] and r["age_high"]]
    inside = [r for r in rated
              if int(r["age_low"]) <= int(r["known_age"]) <= int(r["age_high"])]
    lines += ["| # | Tree | Known age | Range | Inside |", "| --- | --- | --- | --- | --- |"]
    for r in results:
        if r["status"] != "ok":
            continue
        if r["age_low"] and r["age_high"]:
            span = "%s to %s" % (r["age_low"], r["age_high"])
            verdict = "yes" if r in inside else "no"
        else:
            span, verdict = "none", "\u2014"
        lines.append("| %s | %s | %s | %s | %s |" % (
            r["id"], cell(r["name"]), r["known_age"], span, verdict))
    lines += ["", "The known age falls inside the range for %d of the %d trees that have one."
              % (len(inside), len(rated)), ""]
    return lines


def write_page(results, with_range, trees_path):
    refused = [r for r in results if r["status"] != "ok"]
    inexact = [r for r in results if r["start_year_exact"] == "no"]
    trees_name = os.path.relpath(trees_path, SOURCE_DIR) if trees_path.startswith(SOURCE_DIR) \
        else os.path.basename(trees_path)
    lines = [
        "# Veltrum's ages against trees of known age",
        "",
        "This page is written by `bench/validation/validate.py`, which runs `veltrum-batch` "
        "with the sample `Trees.dat` over `%s`; every figure below comes from that run. "
        "Do not edit it by hand: run" % trees_name,
        "",
        "    python3 bench/validation/validate.py --program build/dev/batch/veltrum-batch",
        "",
        "and commit the result. The test `validation.page` fails while the page differs from "
        "what the script writes.",
        "",
        "## How the comparison is made",
        "",
        "- **Estimate**: the age `veltrum-batch` gives for the tree's girth and unit, its tree "
        "type, and the site category that the source's description of the site fits (the "
        "reason is given for each tree below), with no years of decline. It is run with "
        "`--year` set to the year of the measurement, so that its planting year is the "
        "estimated start of the tree.",
        "- **Site category**: where the source puts the tree in a garden, a park, school "
        "grounds or an estate and says no more, *Average site, garden, parkland*; in a grove or "
        "a plantation, *Inside woodland*; *Good site, open grown, sheltered* only where the "
        "source speaks of better ground.",
        "- **Known age**: the year of the measurement less the year the tree was planted, "
        "sown, or (by its rings) germinated, in whole years.",
        "- **Error**: the estimate less the known age, in years and in percent of the known "
        "age. A positive error is an estimate too old.",
        "- A planted tree was already a few years old when it was planted, and the sources do "
        "not say how old; its known age counts from the planting, so it is short of the tree's "
        "true age by those years.",
        "- The girth is entered as the source gives it. The method expects it at 1.3 m above "
        "the ground; several sources measured elsewhere, or do not say where (the column "
        "*Girth as published* gives the height).",
        "",
        "## The trees",
        "",
        "| # | Tree | Type | Measured | Girth as published | Category | Known age "
        "| Estimate | Error (years) | Error (%) |",
        "| --- | --- | --- | --- | --- | --- | --- | --- | --- | --- |",
    ]
    for r in results:
        known = r["known_age"] + ("" if r["start_year_exact"] == "yes" else " (about)")
        if r["status"] == "ok":
            figures = "%s | %s | %s" % (r["age"], signed(r["error"], 0),
                                        signed(r["error_percent"], 1))
        else:
            figures = "%s | \u2014 | \u2014" % cell(r["status"])
        lines.append("| %s | %s | %s | %s | %s | %s | %s | %s |" % (
            r["id"], cell(r["name"]), r["tree"], r["year_measured"], cell(girth_cell(r)),
            cell(r["category"]), known, figures))
    lines += [""]
    if refused:
        lines += ["%d of the trees got no estimate; the Estimate column gives the program's "
                  "reason." % len(refused), ""]
    lines += [
        "## Errors by tree type",
        "",
        "Over the trees with an estimate. The spread is the standard deviation of the errors "
        "in percent; the mean absolute error is the mean of the errors in percent without "
        "their sign, the figure to set beside the published checks below.",
        "",
        "| Type | Measurements | Mean error (years) | Mean error (%) | Spread (%) "
        "| Mean absolute error (%) | Smallest to largest (%) |",
        "| --- | --- | --- | --- | --- | --- | --- |",
    ]
    lines += summary_rows(results)
    estimated = [r for r in results if "error" in r]
    older = [r for r in estimated if r["error"] > 0]
    lines += ["", "%d of the %d estimates are older than the known age, %d younger."
              % (len(older), len(estimated),
                 len([r for r in estimated if r["error"] < 0])), ""]
    if inexact:
        lines += ["The start year of %s is known only as \"about\"; it counts here as "
                  "given." % ", ".join("tree %s" % r["id"] for r in inexact), ""]
    lines += range_section(results, with_range)
    lines += [
        "## What published checks found",
        "",
        "- Ranius, Niklasson & Berg (2009), \"A comparison of methods for estimating the age "
        "of hollow oaks\", *Ecoscience* 16(2): on tree-ring cores of sound old pasture oaks "
        "(*Quercus robur*, 17 to 129 cm in diameter) in south-east Sweden, an age-from-"
        "diameter function was off by a mean deviation of 26 %, one from bark crevice depth "
        "by 23 %, and the best method, the hollow tree's own rings with a growth function, by "
        "15 % (from the paper's abstract).",
        "- Hindson, Moir & Thomas (2019), *Quarterly Journal of Forestry*, are reported to "
        "have found girth-based ages worse still for some large yews; that paper was not read "
        "for this page.",
        "",
        "These are checks of single trees, as here: an age from girth is an estimate to be "
        "weighed with records, maps and ring counts.",
        "",
        "## Sources and site categories",
        "",
        "| # | How the age is known | Site as described | Category, and why | Source |",
        "| --- | --- | --- | --- | --- |",
    ]
    for r in results:
        source = "%s (%s); %s" % (r["source"], r["source_section"], r["url"])
        if r["notes"]:
            source += ". Note: " + r["notes"]
        lines.append("| %s | %s %s (%s) | %s | %s: %s | %s |" % (
            r["id"], cell(r["start_event"].capitalize()), r["start_year"],
            cell(r["age_basis"]), cell(r["site_published"]), cell(r["category"]),
            cell(r["category_reason"]), cell(source)))
    lines += [
        "",
        "## The data file",
        "",
        "`%s` is a CSV table that `veltrum-batch` reads as it is: its columns tree, category, "
        "unit, girth and decline are the survey table's, and every other column passes "
        "through. Its columns:" % trees_name,
        "",
        "| Column | What it holds |",
        "| --- | --- |",
    ]
    lines += ["| `%s` | %s |" % (name, cell(text)) for name, text in COLUMNS]
    lines += [""]
    return "\n".join(lines)


def main(argv=None):
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--program", required=True, help="the veltrum-batch to run")
    parser.add_argument("--data", default=os.path.join(SOURCE_DIR, "share", "veltrum"),
                        help="the folder of the Trees.dat to use (default: share/veltrum)")
    parser.add_argument("--trees",
                        default=os.path.join(SOURCE_DIR, "share", "veltrum",
                                             "known-age-trees.csv"),
                        help="the trees of known age (default: share/veltrum/known-age-trees.csv)")
    parser.add_argument("--output", default=os.path.join(SOURCE_DIR, "docs", "validation.md"),
                        help="the page to write (default: docs/validation.md)")
    args = parser.parse_args(argv)
    try:
        rows = read_trees(args.trees)
        with tempfile.TemporaryDirectory(prefix="veltrum-validation-") as work:
            results, with_range = estimate_all(os.path.abspath(args.program), args.data, rows,
                                               work)
    except (DataError, RuntimeError, OSError) as fault:
        print("validate.py: %s" % fault, file=sys.stderr)
        return 2
    page = write_page(results, with_range, os.path.abspath(args.trees))
    with open(args.output, "w", encoding="utf-8", newline="\n") as handle:
        handle.write(page)
    return 0


if __name__ == "__main__":
    sys.exit(main())
