#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Survey program benchmark: veltrum-batch against a plain pandas script, side by side.

Generates survey tables of 10 thousand, 1 million and 10 million rows (every unit, feet and
inches, decimal commas, a few refused rows, a notes column that passes through), runs
veltrum-batch on each and the pandas script (survey_pandas.py) on the same file in the same
round, each writing its table to a file in the same folder, and reports rows per second and
peak resident memory (from wait4). Each size runs --runs times; the medians are reported.

Goals: the peak memory of the 10-million-row run within 2 MiB of the 10-thousand-row run, and
at least 5 times the rows per second of the pandas script. pandas holds the whole table in
memory, so it runs only up to --pandas-max rows (1 million by default).
"""

import argparse
import pathlib
import statistics
import subprocess
import tempfile
import time

REPO = pathlib.Path(__file__).resolve().parents[2]
HERE = pathlib.Path(__file__).resolve().parent
SIZES = [10_000, 1_000_000, 10_000_000]

ROWS = [
    ("Oak", "Champion tree potential", "Cm", "{cm}", "0"),
    ("Oak", "2", "Feet", "{ft}.{inch}", "{decline}"),
    ("Beech", "Inside woodland", "Meters", "{m}", ""),
    ("Plane", "churchyard", "In", "{inch_girth}", "5"),
    ("Beech", "3", "MM", "{mm}", "{decline}"),
    ("Plane", "Good site, open grown, sheltered", "cm", "{cm_comma}", "12,5"),
    ("Oak", "Churchyard", "Cm", "{cm}", "0"),          # no data
    ("Oak", "1", "Cm", "15", "0"),                      # too small
    ("Beech", "1", "Cm", "{cm}", "600"),                # decline too large
    ("Oak", "Average site, garden, parkland", "Cm", "{cm}", "20"),
]


def generate(path, rows):
    with open(path, "w", encoding="utf-8", newline="") as out:
        out.write("id,tree,category,unit,girth,decline,notes\n")
        buf = []
        for i in range(rows):
            tree, category, unit, girth, decline = ROWS[i % len(ROWS)]
            cm = 100 + (i * 37) % 2800
            values = {"cm": cm, "ft": 3 + i % 90, "inch": i % 12, "m": f"{cm / 100:.2f}",
                      "inch_girth": 40 + i % 1000, "mm": cm * 10 + i % 10,
                      "cm_comma": f"{cm},{i % 10}", "decline": i % 40}
            if "," in category:
                category = f'"{category}"'
            buf.append(f"{i},{tree},{category},{unit},\"{girth.format(**values)}\","
                       f"\"{decline.format(**values)}\",tree {i}\n")
            if len(buf) == 10000:
                out.write("".join(buf))
                buf.clear()
        out.write("".join(buf))


def run(command, folder):
    """(seconds, peak resident KiB, exit status) of one run.

    The peak comes from /usr/bin/time, a small process that starts the program: the kernel
    counts the memory of the process that execs into the program's peak, and this script's
    own would hide the program's."""
    peak_file = folder / "peak.txt"
    start = time.perf_counter()
    done = subprocess.run(["/usr/bin/time", "-f", "%M", "-o", str(peak_file)] + command,
                          stdout=subprocess.DEVNULL)
    seconds = time.perf_counter() - start
    peak = int(peak_file.read_text().strip().splitlines()[-1])
    return seconds, peak, done.returncode


def main():
    p = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    p.add_argument("--program", default=str(REPO / "build" / "bench" / "batch" / "veltrum-batch"))
    p.add_argument("--data-dir", default=str(REPO / "share" / "veltrum"))
    p.add_argument("--sizes", type=int, nargs="*", default=SIZES)
    p.add_argument("--runs", type=int, default=3)
    p.add_argument("--pandas-max", type=int, default=1_000_000)
    p.add_argument("--folder", help="where the tables are written (a temporary folder)")
    args = p.parse_args()

    folder = pathlib.Path(args.folder or tempfile.mkdtemp(prefix="survey-bench-"))
    trees = pathlib.Path(args.data_dir) / "Trees.dat"
    results = {}
    print(f"{'rows':>10} {'program':>14} {'rows/s':>12} {'peak MiB':>9}  runs")
    for rows in args.sizes:
        table = folder / f"survey-{rows}.csv"
        if not table.exists():
            generate(table, rows)
        commands = {"veltrum-batch": [args.program, "--data", args.data_dir, "--year", "2026",
                                      str(table), "-o", str(folder / f"out-batch-{rows}.csv")]}
        if rows <= args.pandas_max:
            commands["pandas"] = ["/usr/bin/python3", str(HERE / "survey_pandas.py"), str(trees),
                                  str(table), str(folder / f"out-pandas-{rows}.csv"), "2026"]
        measured = {name: [] for name in commands}
        for _ in range(args.runs):
            for name, command in commands.items():  # side by side, in turn
                measured[name].append(run(command, folder))
        for name, runs in measured.items():
            seconds = statistics.median(r[0] for r in runs)
            peak = statistics.median(r[1] for r in runs) / 1024
            statuses = sorted({r[2] for r in runs})
            results[(rows, name)] = (rows / seconds, peak)
            print(f"{rows:>10} {name:>14} {rows / seconds:>12,.0f} {peak:>9.1f}  "
                  f"{args.runs} (exit {statuses})")
        for name in commands:
            (folder / f"out-{'batch' if name == 'veltrum-batch' else 'pandas'}-{rows}.csv"
             ).unlink(missing_ok=True)

    sizes = sorted(r for r, n in results if n == "veltrum-batch")
    if len(sizes) > 1:
        growth = results[(sizes[-1], "veltrum-batch")][1] - results[(sizes[0], "veltrum-batch")][1]
        print(f"peak memory growth {sizes[0]} -> {sizes[-1]} rows: {growth:.2f} MiB "
              f"(goal: within 2 MiB) {'met' if abs(growth) <= 2 else 'NOT met'}")
    for rows in sizes:
        if (rows, "pandas") in results:
            ratio = results[(rows, "veltrum-batch")][0] / results[(rows, "pandas")][0]
            print(f"{rows} rows: veltrum-batch / pandas rows per second = {ratio:.1f} "
                  f"(goal: at least 5) {'met' if ratio >= 5 else 'NOT met'}")
    (folder / "peak.txt").unlink(missing_ok=True)
    if not args.folder:
        for f in folder.iterdir():
            f.unlink()
        folder.rmdir()


if __name__ == "__main__":
    main()
