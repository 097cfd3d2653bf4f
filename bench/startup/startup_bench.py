#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Start-up benchmark: Veltrum against the smallest Qt Widgets program, side by side.

Starts a private Xvfb server, then runs the program (in the sample data folder, with the help
setting as shipped) and bare_window in turn, N times each, each run through first_map, which
times the exec to the first top-level MapNotify and then closes the windows as a window manager
would. /usr/bin/time -v around first_map gives the peak resident memory: that of the largest
process in the tree, which is the program (first_map itself stays at about 2 MiB).

label_window, the smallest window that shows one line of text, runs in the same rounds as a
second reference unless --no-label is given.

Reports for each program the median and spread of the time to the first mapped window and of
the peak memory, and the ratios program / bare_window pair by pair and of the medians.
"""

import argparse
import json
import os
import pathlib
import re
import shutil
import statistics
import subprocess
import sys
import tempfile

REPO = pathlib.Path(__file__).resolve().parents[2]
BUILD = REPO / "build" / "bench"
LIMIT = 1.25
NAMES = {"program": "veltrum", "bare": "bare_window", "label": "label_window"}


def parse_args():
    p = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    p.add_argument("--runs", type=int, default=20, help="measured runs of each program (20)")
    p.add_argument("--warmup", type=int, default=2, help="unmeasured rounds first (2)")
    p.add_argument("--settle-ms", type=int, default=500,
                   help="time each program stays up after its first map (500)")
    p.add_argument("--program", default=str(BUILD / "app" / "veltrum"))
    p.add_argument("--bare", default=str(BUILD / "bench" / "startup" / "bare_window"))
    p.add_argument("--label", default=str(BUILD / "bench" / "startup" / "label_window"))
    p.add_argument("--no-label", action="store_true", help="leave out label_window")
    p.add_argument("--first-map", default=str(BUILD / "bench" / "startup" / "first_map"))
    p.add_argument("--data-dir", default=str(REPO / "share" / "veltrum"),
                   help="working directory of every program (the sample data)")
    p.add_argument("--json", help="also write every run and the summary to this file")
    p.add_argument("--verbose", action="store_true", help="print every run")
    p.add_argument("--check", action="store_true",
                   help="exit 1 when a median ratio to bare_window is above %.2f" % LIMIT)
    return p.parse_args()


def start_xvfb():
    read_end, write_end = os.pipe()
    server = subprocess.Popen(
        ["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1280x1024x24",
         "-nolisten", "tcp", "-noreset"],
        pass_fds=[write_end], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(write_end)
    number = b""
    while not number.endswith(b"\n"):
        chunk = os.read(read_end, 16)
        if not chunk:
            server.kill()
            sys.exit("startup_bench: Xvfb did not start")
        number += chunk
    os.close(read_end)
    return server, ":" + number.decode().strip()


def run_once(args, command, env, time_file):
    result = subprocess.run(
        ["/usr/bin/time", "-v", "-o", time_file, args.first_map,
         "--settle", str(args.settle_ms), "--", command],
        cwd=args.data_dir, env=env, capture_output=True, text=True)
    fields = dict(re.findall(r"(\w+)=(\S+)", result.stdout))
    if result.returncode != 0 or "map_ms" not in fields:
        sys.exit("startup_bench: %s failed (%d)\n%s%s"
                 % (command, result.returncode, result.stdout, result.stderr))
    peak = re.search(r"Maximum resident set size \(kbytes\): (\d+)",
                     pathlib.Path(time_file).read_text())
    return {
        "map_ms": float(fields["map_ms"]),
        "peak_kb": int(peak.group(1)),
        "child_maxrss_kb": int(fields["child_maxrss_kb"]),
        "windows": int(fields["windows"]),
        "size": fields["size"],
    }


def spread(values):
    q1, median, q3 = statistics.quantiles(values, n=4, method="inclusive")
    return {"median": median, "q1": q1, "q3": q3, "min": min(values), "max": max(values)}


def line(label, s, unit, digits):
    f = "%%.%df" % digits
    return "  %-24s %9s %-3s  IQR %s-%s  range %s-%s" % (
        label, f % s["median"], unit, f % s["q1"], f % s["q3"], f % s["min"], f % s["max"])


def cpu_model():
    for text in pathlib.Path("/proc/cpuinfo").read_text().splitlines():
        if text.startswith("model name"):
            return text.split(":", 1)[1].strip()
    return "unknown CPU"


def main():
    args = parse_args()
    commands = {"program": args.program, "bare": args.bare}
    if not args.no_label:
        commands["label"] = args.label
    for tool in list(commands.values()) + [args.first_map]:
        if not os.access(tool, os.X_OK):
            sys.exit("startup_bench: %s is missing; build the bench preset first" % tool)
    if not shutil.which("Xvfb"):
        sys.exit("startup_bench: Xvfb is missing (Debian package xvfb)")

    server, display = start_xvfb()
    runtime = tempfile.mkdtemp(prefix="veltrum-startup-")
    os.chmod(runtime, 0o700)
    env = dict(os.environ, DISPLAY=display, QT_QPA_PLATFORM="xcb", XDG_RUNTIME_DIR=runtime)
    time_file = os.path.join(runtime, "time.txt")
    order = list(commands)
    runs = {which: [] for which in order}
    try:
        for i in range(args.warmup + args.runs):
            # The order turns every round, so that no program always follows the same one.
            shift = i % len(order)
            turn = order[shift:] + order[:shift]
            round_runs = {which: run_once(args, commands[which], env, time_file)
                          for which in turn}
            if i < args.warmup:
                continue
            for which in order:
                runs[which].append(round_runs[which])
            if args.verbose:
                print("run %2d  " % (i - args.warmup + 1) + "   ".join(
                    "%s %6.1f ms %5.1f MiB" % (NAMES[w], round_runs[w]["map_ms"],
                                               round_runs[w]["peak_kb"] / 1024)
                    for w in order))
    finally:
        server.terminate()
        server.wait()
        shutil.rmtree(runtime, ignore_errors=True)

    def of(which, key):
        return [r[key] for r in runs[which]]

    summary = {}
    for which in order:
        summary[which] = {"map_ms": spread(of(which, "map_ms")),
                          "peak_mib": spread([kb / 1024 for kb in of(which, "peak_kb")]),
                          "windows": runs[which][0]["windows"],
                          "first_window_size": runs[which][0]["size"]}

    print("Start-up, %d runs each in turn, on %s (%d CPUs)" % (
        args.runs, cpu_model(), os.cpu_count()))
    for which in order:
        s = summary[which]
        print("%s: %d top-level window(s), the first %s" % (
            NAMES[which], s["windows"], s["first_window_size"]))
        print(line("exec to first map", s["map_ms"], "ms", 1))
        print(line("peak resident memory", s["peak_mib"], "MiB", 1))

    for reference in order[1:]:
        pair = {
            "map": spread([p / r for p, r in zip(of("program", "map_ms"),
                                                 of(reference, "map_ms"))]),
            "peak": spread([p / r for p, r in zip(of("program", "peak_kb"),
                                                  of(reference, "peak_kb"))]),
        }
        medians = {
            "map": summary["program"]["map_ms"]["median"] / summary[reference]["map_ms"]["median"],
            "peak": (summary["program"]["peak_mib"]["median"]
                     / summary[reference]["peak_mib"]["median"]),
        }
        summary["ratio_to_" + reference] = {"pair_by_pair": pair, "of_medians": medians}
        print("veltrum / %s, pair by pair:" % NAMES[reference])
        print(line("time to first map", pair["map"], "x", 3))
        print(line("peak resident memory", pair["peak"], "x", 3))
        print("  ratio of the medians: time %.3f x, memory %.3f x" % (
            medians["map"], medians["peak"]))

    to_bare = summary["ratio_to_bare"]["of_medians"]
    verdict = {key: to_bare[key] <= LIMIT for key in ("map", "peak")}
    print("targets (median <= %.2f x bare_window): time %s, memory %s" % (
        LIMIT, "met" if verdict["map"] else "NOT met", "met" if verdict["peak"] else "NOT met"))

    if args.json:
        pathlib.Path(args.json).write_text(json.dumps(
            {"runs": runs, "summary": summary, "settle_ms": args.settle_ms,
             "cpu": cpu_model(), "cpus": os.cpu_count()}, indent=2))
    if args.check and not all(verdict.values()):
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
