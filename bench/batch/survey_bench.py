#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Survey program benchmark: veltrum-batch against its peers, side by side, every ratio in one run.

The peers, each on the same generated tables (survey_tables.py: 86-byte rows, the three sample
tree types, every unit, a quarter refused):
  floor     survey_floor: reads, splits, quotes and writes the same bytes, no arithmetic
  duckdb    survey_duckdb.mjs: the same arithmetic as one SQL COPY on all threads
  pandas    survey_pandas.py: vectorised pandas, output byte-equal to veltrum-batch's
  batch-1   veltrum-batch --jobs 1 (one core, streaming)
  batch     veltrum-batch with its default jobs (the machine's cores)

Before timing, on a sample table: pandas's output must equal veltrum-batch's byte for byte,
DuckDB's figures must match veltrum-batch's figure by figure, and --jobs N must give the bytes
of --jobs 1. Then each size runs --runs rounds; in each round every program runs once, in an
order that turns from round to round, so that the machine's load falls on all alike. Every
program reads the same file from the page cache (one warm-up read first) and writes its table
to a file in the same folder, and the time of each run includes an fsync of that file after
the program ends: the same file system and the same durability for all (veltrum-batch's -o
already flushes its file before it renames it). Peak memory is the resident peak from
/usr/bin/time. The ratios are of medians over the rounds; the load average is printed with
each size.

usage: survey_bench.py [--sizes N ...] [--runs R] [--folder DIR] [--pandas-max N]
"""

import argparse
import csv
import os
import pathlib
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

HERE = pathlib.Path(__file__).resolve().parent
REPO = HERE.parents[1]
sys.path.insert(0, str(HERE))
import survey_tables  # noqa: E402

SIZES = [10_000, 1_000_000, 10_000_000]
SAMPLE_ROWS = 200_000
YEAR = "2026"


def run(command, output, folder):
    """(seconds, peak resident MiB, exit status) of one run, the fsync of output included."""
    peak_file = folder / "peak.txt"
    start = time.perf_counter()
    done = subprocess.run(["/usr/bin/time", "-f", "%M", "-o", str(peak_file)] + command,
                          stdout=subprocess.DEVNULL)
    fd = os.open(output, os.O_RDONLY)
    os.fsync(fd)
    os.close(fd)
    seconds = time.perf_counter() - start
    peak = int(peak_file.read_text().strip().splitlines()[-1]) / 1024
    return seconds, peak, done.returncode


def figures_match(ours, theirs):
    """Whether DuckDB's table has veltrum-batch's figures: the same texts where both are not
    numbers, numbers equal to seven significant digits otherwise."""
    with open(ours, newline="") as a, open(theirs, newline="") as b:
        rows = 0
        for x, y in zip(csv.reader(a), csv.reader(b)):
            rows += 1
            if len(x) != len(y):
                return f"row {rows}: {len(x)} fields against {len(y)}"
            for i, (p, q) in enumerate(zip(x, y)):
                if p == q:
                    continue
                try:
                    pf, qf = float(p), float(q)
                except ValueError:
                    return f"row {rows} field {i + 1}: {p!r} against {q!r}"
                if abs(pf - qf) > 6e-7 * max(abs(pf), abs(qf)):
                    return f"row {rows} field {i + 1}: {p} against {q}"
        return None if rows > 1 else "no rows"


def main():
    p = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    build = REPO / "build" / "bench"
    p.add_argument("--program", default=str(build / "batch" / "veltrum-batch"))
    p.add_argument("--floor", default=str(build / "bench" / "batch" / "survey_floor"))
    p.add_argument("--data-dir", default=str(REPO / "share" / "veltrum"))
    p.add_argument("--sizes", type=int, nargs="*", default=SIZES)
    p.add_argument("--runs", type=int, default=3)
    p.add_argument("--pandas-max", type=int, default=1_000_000,
                   help="the largest table given to pandas (it takes minutes a run at 10 million)")
    p.add_argument("--folder", help="where the tables are kept (default: a temporary folder)")
    args = p.parse_args()

    folder = pathlib.Path(args.folder or tempfile.mkdtemp(prefix="survey-bench-"))
    folder.mkdir(parents=True, exist_ok=True)
    trees = str(pathlib.Path(args.data_dir) / "Trees.dat")
    node_modules = HERE / "node_modules"
    if not node_modules.exists():
        subprocess.run(["npm", "ci", "--no-audit", "--no-fund"], cwd=HERE, check=True)
    cores = os.cpu_count()
    help_text = subprocess.run([args.program, "--help"], capture_output=True, text=True).stdout
    has_jobs = "--jobs" in help_text

    def table(rows):
        path = folder / f"survey-{rows}.csv"
        if not path.exists():
            survey_tables.generate(path, rows)
        return path

    def commands(source, rows):
        out = lambda name: folder / f"out-{name}-{rows}.csv"  # noqa: E731
        batch = [args.program, "--data", args.data_dir, "--year", YEAR, str(source)]
        c = {
            "floor": ([args.floor, str(source), str(out("floor"))], out("floor")),
            "batch-1": (batch + (["--jobs", "1"] if has_jobs else []) + ["-o", str(out("batch-1"))],
                        out("batch-1")),
            "duckdb": (["node", str(HERE / "survey_duckdb.mjs"), trees, str(source),
                        str(out("duckdb")), YEAR, str(cores)], out("duckdb")),
            "pandas": (["/usr/bin/python3", str(HERE / "survey_pandas.py"), trees, str(source),
                        str(out("pandas")), YEAR], out("pandas")),
        }
        if has_jobs:
            c["batch"] = (batch + ["-o", str(out("batch"))], out("batch"))
        return c

    # The checks, on a sample.
    sample = table(SAMPLE_ROWS)
    checks = commands(sample, SAMPLE_ROWS)
    for name, (command, output) in checks.items():
        subprocess.run(command, stdout=subprocess.DEVNULL, check=name not in ("batch", "batch-1"))
    ours = checks["batch-1"][1]
    verdicts = {
        "pandas output byte-equal to veltrum-batch's":
            pathlib.Path(checks["pandas"][1]).read_bytes() == pathlib.Path(ours).read_bytes(),
        "DuckDB figures equal to veltrum-batch's": figures_match(ours, checks["duckdb"][1]) is None,
    }
    if has_jobs:
        verdicts[f"--jobs {cores} output byte-equal to --jobs 1"] = (
            pathlib.Path(checks["batch"][1]).read_bytes() == pathlib.Path(ours).read_bytes())
    print(f"checks on {SAMPLE_ROWS:,} rows:")
    for what, ok in verdicts.items():
        print(f"  {'ok  ' if ok else 'FAIL'} {what}")
    if not all(verdicts.values()):
        why = figures_match(ours, checks["duckdb"][1])
        if why:
            print(f"  DuckDB: {why}")
        sys.exit(1)

    print(f"\n{cores} cores; medians of {args.runs} rounds; seconds include the fsync of the output")
    print(f"{'rows':>11} {'program':>8} {'seconds':>8} {'rows/s':>12} {'peak MiB':>9}  load")
    results = {}
    for rows in args.sizes:
        source = table(rows)
        with open(source, "rb") as f:  # into the page cache for every program alike
            while f.read(1 << 24):
                pass
        runs = {n: c for n, c in commands(source, rows).items()
                if n != "pandas" or rows <= args.pandas_max}
        names = list(runs)
        measured = {n: [] for n in names}
        load_before = os.getloadavg()[0]
        for r in range(args.runs):
            for name in names[r % len(names):] + names[:r % len(names)]:
                command, output = runs[name]
                measured[name].append(run(command, output, folder))
                pathlib.Path(output).unlink()
        load_after = os.getloadavg()[0]
        for name in names:
            seconds = statistics.median(m[0] for m in measured[name])
            peak = statistics.median(m[1] for m in measured[name])
            results[(rows, name)] = (seconds, peak)
            print(f"{rows:>11,} {name:>8} {seconds:>8.3f} {rows / seconds:>12,.0f} {peak:>9.1f}  "
                  f"{load_before:.1f}-{load_after:.1f}")

    def ratio(rows, a, b):
        if (rows, a) in results and (rows, b) in results:
            return results[(rows, b)][0] / results[(rows, a)][0]
        return None

    print("\nratios (rows a second of the first over the second):")
    goals = []
    for rows in args.sizes:
        for a, b, goal in [("batch-1", "floor", 0.8), ("batch", "duckdb",
                                                         3.0 if rows >= 10_000_000 else 1.0),
                           ("batch", "pandas", 10.0), ("batch-1", "pandas", None),
                           ("batch-1", "duckdb", None), ("batch", "batch-1", None)]:
            value = ratio(rows, a, b)
            if value is None:
                continue
            mark = "" if goal is None else (
                f"  goal {'>' if goal == 1.0 else '>='} {goal:g}: "
                f"{'met' if (value > goal if goal == 1.0 else value >= goal) else 'NOT met'}")
            if goal is not None and rows >= 1_000_000:
                goals.append(mark.endswith("met") and "NOT" not in mark)
            print(f"{rows:>11,} {a:>8} / {b:<7} {value:6.2f}{mark}")
    name = "batch" if has_jobs else "batch-1"
    peaks = [(rows, results[(rows, name)][1]) for rows in args.sizes if (rows, name) in results]
    if peaks:
        low, high = min(p for _, p in peaks), max(p for _, p in peaks)
        print(f"peak memory of {name}: " + ", ".join(f"{p:.1f} MiB at {r:,}" for r, p in peaks) +
              f"; spread {high - low:.1f} MiB; goal at most 64 MiB: "
              f"{'met' if high <= 64 else 'NOT met'}")
    (folder / "peak.txt").unlink(missing_ok=True)
    if not args.folder:
        shutil.rmtree(folder)


if __name__ == "__main__":
    main()
