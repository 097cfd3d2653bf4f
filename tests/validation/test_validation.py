#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""The check against trees of known age: its script run on the built veltrum-batch.

    test_validation.py --program veltrum-batch --script validate.py --data DIR
                       --trees known-age-trees.csv --page validation.md [unittest arguments]
"""

import argparse
import csv
import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest

parser = argparse.ArgumentParser()
parser.add_argument("--program", required=True)
parser.add_argument("--script", required=True)
parser.add_argument("--data", required=True)
parser.add_argument("--trees", required=True)
parser.add_argument("--page", required=True)
ARGS, UNITTEST_ARGS = parser.parse_known_args()


def run_script(trees, output, program=None):
    return subprocess.run(
        [sys.executable, ARGS.script, "--program", program or ARGS.program, "--data", ARGS.data,
         "--trees", trees, "--output", output],
        capture_output=True, text=True, timeout=120)


def read_rows(path):
    with open(path, newline="", encoding="utf-8") as handle:
        return list(csv.DictReader(handle))


def section(page, title):
    """The lines of the page's section under the heading title."""
    lines = page.split("\n")
    start = lines.index("## " + title) + 1
    end = next((i for i in range(start, len(lines)) if lines[i].startswith("## ")), len(lines))
    return lines[start:end]


def table(lines):
    """The rows of the first Markdown table in lines, each a list of its cells."""
    rows = [line for line in lines if line.startswith("| ")]
    cells = [[c.strip() for c in re.split(r"(?<!\\)\|", row)[1:-1]] for row in rows]
    return cells[2:]  # without the heading and its rule


class ScratchTest(unittest.TestCase):
    def setUp(self):
        self.scratch = tempfile.mkdtemp(prefix="veltrum-validation-test-")
        self.addCleanup(shutil.rmtree, self.scratch)

    def scratch_path(self, name):
        return os.path.join(self.scratch, name)


class PageTest(ScratchTest):
    """The script on the shipped data file."""

    def setUp(self):
        super().setUp()
        self.output = self.scratch_path("validation.md")
        done = run_script(ARGS.trees, self.output)
        self.assertEqual(done.returncode, 0, done.stderr)
        self.assertEqual(done.stderr, "")
        with open(self.output, encoding="utf-8") as handle:
            self.page = handle.read()
        self.trees = read_rows(ARGS.trees)

    def test_table_has_one_row_per_tree_with_its_name_and_known_age(self):
        rows = table(section(self.page, "The trees"))
        self.assertEqual(len(rows), len(self.trees))
        for row, tree in zip(rows, self.trees):
            known = tree["known_age"] + ("" if tree["start_year_exact"] == "yes" else " (about)")
            self.assertEqual(row[0], tree["id"])
            self.assertEqual(row[1], tree["name"])
            self.assertEqual(row[2], tree["tree"])
            self.assertEqual(row[3], tree["year_measured"])
            self.assertEqual(row[5], tree["category"])
            self.assertEqual(row[6], known)

    def test_estimates_and_errors_are_the_programs_for_the_year_of_measurement(self):
        rows = {row[0]: row for row in table(section(self.page, "The trees"))}
        for tree in self.trees:
            with self.subTest(tree=tree["name"]):
                single = self.scratch_path("tree-%s.csv" % tree["id"])
                with open(single, "w", newline="", encoding="utf-8") as handle:
                    writer = csv.DictWriter(handle, fieldnames=list(tree), lineterminator="\n")
                    writer.writeheader()
                    writer.writerow(tree)
                done = subprocess.run(
                    [ARGS.program, "--data", ARGS.data, "--year", tree["year_measured"], single],
                    capture_output=True, text=True, timeout=60)
                self.assertEqual(done.returncode, 0, done.stderr)
                out = next(csv.DictReader(done.stdout.splitlines()))
                self.assertEqual(out["status"], "ok")
                self.assertEqual(int(out["planted"]), int(tree["year_measured"]) - int(out["age"]))
                error = int(out["age"]) - int(tree["known_age"])
                row = rows[tree["id"]]
                self.assertEqual(row[7], out["age"])
                self.assertEqual(row[8].replace("\u2212", "-"), "%+d" % error if error else "0")
                percent = 100.0 * error / int(tree["known_age"])
                self.assertAlmostEqual(float(row[9].replace("\u2212", "-")), percent, delta=0.05)

    def test_summary_counts_every_tree_once_by_its_type(self):
        rows = table(section(self.page, "Errors by tree type"))
        counts = {row[0]: int(row[1]) for row in rows}
        types = {}
        for tree in self.trees:
            types[tree["tree"]] = types.get(tree["tree"], 0) + 1
        self.assertEqual(counts, dict(types, All=len(self.trees)))

    def test_every_column_of_the_data_file_is_described(self):
        described = [row[0].strip("`") for row in table(section(self.page, "The data file"))]
        self.assertEqual(described, list(self.trees[0]))

    def test_range_section_says_there_is_no_range_yet(self):
        header = subprocess.run([ARGS.program, "--data", ARGS.data, ARGS.trees],
                                capture_output=True, text=True, timeout=60).stdout.split("\n")[0]
        text = "\n".join(section(self.page, "How often the known age falls inside the range"))
        if "age_low" in header.split(","):
            self.assertIn("The known age falls inside the range for", text)
        else:
            self.assertIn("does not yet give a range", text)

    def test_committed_page_is_what_the_script_writes(self):
        with open(ARGS.page, encoding="utf-8") as handle:
            committed = handle.read()
        self.assertEqual(committed, self.page,
                         "docs/validation.md is out of date: run bench/validation/validate.py "
                         "and commit the page it writes")


class QuotedFiguresTest(unittest.TestCase):
    """The help and the printed record quote the page's summary: the number of trees and their
    mean error, rounded to a whole percent."""

    def test_help_and_record_quote_the_committed_page(self):
        with open(ARGS.page, encoding="utf-8") as handle:
            page = handle.read()
        rows = {row[0]: row for row in table(section(page, "Errors by tree type"))}
        count = int(rows["All"][1])
        mean = round(float(rows["All"][3].replace("\u2212", "-")))
        source = os.path.dirname(os.path.dirname(os.path.abspath(ARGS.page)))
        with open(os.path.join(ARGS.data, "Veltrum.TXT"), encoding="latin-1") as handle:
            help_text = " ".join(handle.read().split())
        with open(os.path.join(source, "printing", "RecordPage.cpp"), encoding="utf-8") as handle:
            record = " ".join(handle.read().replace('"\n', "").replace('"', "").split())
        # "too high for every one" holds while every estimate is older than the known age.
        self.assertIn("%d of the %d estimates are older than the known age, 0 younger"
                      % (count, count), page)
        self.assertIn("own check on %d trees of known age found its ages too high for every one, "
                      "by %d %% on average" % (count, mean), help_text)
        self.assertIn("own check on %d trees of known age found its ages %d %% too high on "
                      "average" % (count, mean), record)


class RefusedTreeTest(ScratchTest):
    """A tree the program refuses keeps its row, with the refusal, and stays out of the sums."""

    def test_refused_tree_shows_the_refusal_and_is_left_out_of_the_summary(self):
        rows = read_rows(ARGS.trees)
        rows[0]["category"] = "Churchyard"  # no figures for oak in a churchyard
        trees = self.scratch_path("trees.csv")
        with open(trees, "w", newline="", encoding="utf-8") as handle:
            writer = csv.DictWriter(handle, fieldnames=list(rows[0]), lineterminator="\n")
            writer.writeheader()
            writer.writerows(rows)
        output = self.scratch_path("page.md")
        done = run_script(trees, output)
        self.assertEqual(done.returncode, 0, done.stderr)
        with open(output, encoding="utf-8") as handle:
            page = handle.read()
        first = table(section(page, "The trees"))[0]
        self.assertEqual(first[0], "1")
        self.assertEqual(first[7:], ["No data available for this Tree and Category type",
                                     "\u2014", "\u2014"])
        counts = {row[0]: int(row[1]) for row in table(section(page, "Errors by tree type"))}
        oaks = len([row for row in rows if row["tree"] == "Oak"])
        self.assertEqual(counts["Oak"], oaks - 1)
        self.assertEqual(counts["All"], len(rows) - 1)


class FaultTest(ScratchTest):
    """A data file the page cannot be written from is refused, and no page is written."""

    def write_trees(self, edit):
        rows = read_rows(ARGS.trees)
        fields = list(rows[0])
        fields, rows = edit(fields, rows)
        path = self.scratch_path("trees.csv")
        with open(path, "w", newline="", encoding="utf-8") as handle:
            writer = csv.DictWriter(handle, fieldnames=fields, lineterminator="\n",
                                    extrasaction="ignore")
            writer.writeheader()
            writer.writerows(rows)
        return path

    def test_faults_are_refused_with_the_reason(self):
        def wrong_age(fields, rows):
            rows[1]["known_age"] = str(int(rows[1]["known_age"]) + 1)
            return fields, rows

        def undescribed_column(fields, rows):
            for row in rows:
                row["remarks"] = ""
            return fields + ["remarks"], rows

        def missing_column(fields, rows):
            return [f for f in fields if f != "age_basis"], rows

        def row_out_of_order(fields, rows):
            return fields, [rows[1], rows[0]] + rows[2:]

        cases = [
            (wrong_age, "row 2 (%s): known_age" % read_rows(ARGS.trees)[1]["name"]),
            (undescribed_column, "the columns must be"),
            (missing_column, "the columns must be"),
            (row_out_of_order, "row 1"),
        ]
        for edit, message in cases:
            with self.subTest(fault=edit.__name__):
                output = self.scratch_path("page.md")
                done = run_script(self.write_trees(edit), output)
                self.assertEqual(done.returncode, 2)
                self.assertIn(message, done.stderr)
                self.assertFalse(os.path.exists(output))

    def test_a_program_that_fails_is_reported_and_no_page_is_written(self):
        output = self.scratch_path("page.md")
        done = run_script(ARGS.trees, output, program="/bin/false")
        self.assertEqual(done.returncode, 2)
        self.assertIn("ended with status 1", done.stderr)
        self.assertFalse(os.path.exists(output))


if __name__ == "__main__":
    unittest.main(argv=[sys.argv[0]] + UNITTEST_ARGS)
