#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""GIS layer benchmark: veltrum-batch on a GeoPackage of points, side by side with ogr2ogr.

Generates GeoPackages of 10 thousand and 1 million points (British National Grid, the survey
table's fields, every unit, a few refused rows) with ogr2ogr from a generated CSV, then in each
round runs ogr2ogr copying the layer to a new GeoPackage (the floor: reading and writing the
features with no estimate) and veltrum-batch estimating it into a new GeoPackage, in turn, and
reports the median wall time and peak resident memory (/usr/bin/time) of each.

Goals: veltrum-batch within 1.5 times ogr2ogr's time on the 1-million-point layer, and its
peak memory flat from 10 thousand to 1 million points (within 2 MiB).
"""

import argparse
import pathlib
import statistics
import subprocess
import tempfile
import time

REPO = pathlib.Path(__file__).resolve().parents[2]
SIZES = [10_000, 1_000_000]

ROWS = [
    ("Oak", "Champion tree potential", "Cm", "{cm}", "0"),
    ("Oak", "2", "Feet", "{ft}.{inch}", "{decline}"),
    ("Beech", "Inside woodland", "Meters", "{m}", ""),
    ("Plane", "churchyard", "In", "{inch_girth}", "5"),
    ("Beech", "3", "MM", "{mm}", "{decline}"),
    ("Oak", "Churchyard", "Cm", "{cm}", "0"),          # no data
    ("Oak", "1", "Cm", "15", "0"),                      # too small
    ("Oak", "Average site, garden, parkland", "Cm", "{cm}", "20"),
]


def generate(path, rows, folder):
    csv = folder / f"points-{rows}.csv"
    with open(csv, "w", encoding="utf-8", newline="") as out:
        out.write("id,x,y,tree,category,unit,girth,decline,notes\n")
        buf = []
        for i in range(rows):
            tree, category, unit, girth, decline = ROWS[i % len(ROWS)]
            cm = 100 + (i * 37) % 2800
            values = {"cm": cm, "ft": 3 + i % 90, "inch": i % 12, "m": f"{cm / 100:.2f}",
                      "inch_girth": 40 + i % 1000, "mm": cm * 10 + i % 10, "decline": i % 40}
            x = 400000 + (i * 7919) % 200000 + 0.5
            y = 100000 + (i * 104729) % 300000 + 0.25
            buf.append(f"{i},{x},{y},{tree},\"{category}\",{unit},\"{girth.format(**values)}\","
                       f"\"{decline.format(**values)}\",tree {i}\n")
            if len(buf) == 10000:
                out.write("".join(buf))
                buf.clear()
        out.write("".join(buf))
    subprocess.run(["ogr2ogr", "-f", "GPKG", str(path), str(csv), "-nln", "trees",
                    "-oo", "X_POSSIBLE_NAMES=x", "-oo", "Y_POSSIBLE_NAMES=y",
                    "-oo", "KEEP_GEOM_COLUMNS=NO", "-a_srs", "EPSG:27700"], check=True)
    csv.unlink()


def run(command, folder):
    """(seconds, peak resident KiB, exit status) of one run, the peak from /usr/bin/time."""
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
    p.add_argument("--runs", type=int, default=5)
    p.add_argument("--folder", help="where the layers are written (a temporary folder)")
    args = p.parse_args()

    folder = pathlib.Path(args.folder or tempfile.mkdtemp(prefix="gis-bench-"))
    results = {}
    print(f"{'points':>10} {'program':>14} {'seconds':>9} {'points/s':>12} {'peak MiB':>9}  runs")
    for rows in args.sizes:
        layer = folder / f"trees-{rows}.gpkg"
        if not layer.exists():
            generate(layer, rows, folder)
        outputs = {"ogr2ogr": folder / f"out-ogr2ogr-{rows}.gpkg",
                   "veltrum-batch": folder / f"out-batch-{rows}.gpkg"}
        commands = {
            "ogr2ogr": ["ogr2ogr", "-f", "GPKG", str(outputs["ogr2ogr"]), str(layer)],
            "veltrum-batch": [args.program, "--data", args.data_dir, "--year", "2026",
                              str(layer), "-o", str(outputs["veltrum-batch"])],
        }
        measured = {name: [] for name in commands}
        for _ in range(args.runs):
            for name, command in commands.items():  # side by side, in turn
                outputs[name].unlink(missing_ok=True)
                measured[name].append(run(command, folder))
        for name, runs in measured.items():
            seconds = statistics.median(r[0] for r in runs)
            peak = statistics.median(r[1] for r in runs) / 1024
            statuses = sorted({r[2] for r in runs})
            results[(rows, name)] = (seconds, peak)
            print(f"{rows:>10} {name:>14} {seconds:>9.3f} {rows / seconds:>12,.0f} "
                  f"{peak:>9.1f}  {args.runs} (exit {statuses})")
        for output in outputs.values():
            output.unlink(missing_ok=True)

    for rows in sorted({r for r, _ in results}):
        ratio = results[(rows, "veltrum-batch")][0] / results[(rows, "ogr2ogr")][0]
        print(f"{rows} points: veltrum-batch / ogr2ogr time = {ratio:.2f} (goal: at most 1.5) "
              f"{'met' if ratio <= 1.5 else 'NOT met'}")
    sizes = sorted({r for r, _ in results})
    if len(sizes) > 1:
        growth = results[(sizes[-1], "veltrum-batch")][1] - results[(sizes[0], "veltrum-batch")][1]
        print(f"peak memory growth {sizes[0]} -> {sizes[-1]} points: {growth:.2f} MiB "
              f"(goal: within 2 MiB) {'met' if abs(growth) <= 2 else 'NOT met'}")
    (folder / "peak.txt").unlink(missing_ok=True)
    if not args.folder:
        for f in folder.iterdir():
            f.unlink()
        folder.rmdir()


if __name__ == "__main__":
    main()
