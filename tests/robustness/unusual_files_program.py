#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""The built program started on files that are not what they seem: a FIFO, a link to /dev/zero
and an endless line, as "Trees.dat" and as "Veltrum.TXT" (with help on at the start). In each
case the main window or the error box must appear on the X display, and the program's peak
memory (VmHWM) must stay under the memory limit. The time limit is for a hang only (a program
that waits on the FIFO or reads the endless line to its end never shows a window): it is far
beyond what a loaded machine or a sanitizer's build takes, and the time taken is printed.

    /usr/bin/python3 unusual_files_program.py --program app/veltrum --sample-dir share/veltrum \
        [--seconds 60] [--megabytes 200] [--only NAME ...]

Needs Xvfb and xdotool. Every process it starts is ended by its id.
"""

import argparse
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time

POLL = 0.02
SETTLE = 0.5
MAIN_WINDOW = "Veltrum"
ERROR_BOX = "Critical error in Trees.dat at "


def fifo(path):
    os.mkfifo(path)


def dev_zero(path):
    os.symlink("/dev/zero", path)


def endless_line(path):
    # 64 GiB of NUL bytes without a line end; sparse, so it takes no room on the disk.
    with open(path, "wb") as f:
        f.truncate(64 << 30)


# name: (the file made, how, the window that must appear)
CASES = {
    "TreesDatFifo": ("Trees.dat", fifo, ERROR_BOX),
    "TreesDatDevZeroLink": ("Trees.dat", dev_zero, ERROR_BOX),
    "TreesDatEndlessLine": ("Trees.dat", endless_line, ERROR_BOX),
    "HelpFileFifo": ("Veltrum.TXT", fifo, MAIN_WINDOW),
    "HelpFileDevZeroLink": ("Veltrum.TXT", dev_zero, MAIN_WINDOW),
    "HelpFileEndlessLine": ("Veltrum.TXT", endless_line, MAIN_WINDOW),
}


class Failure(Exception):
    pass


def end_process(popen, grace=3.0):
    for sig in (signal.SIGTERM, signal.SIGKILL):
        if popen.poll() is not None:
            return
        try:
            os.kill(popen.pid, sig)
        except ProcessLookupError:
            return
        try:
            popen.wait(timeout=grace)
            return
        except subprocess.TimeoutExpired:
            pass


def start_xvfb():
    read_fd, write_fd = os.pipe()
    xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(write_fd), "-screen", "0", "1024x768x24",
                             "-nolisten", "tcp", "-noreset"], pass_fds=(write_fd,),
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(write_fd)
    data = b""
    deadline = time.monotonic() + 60
    while not data.endswith(b"\n"):
        if time.monotonic() > deadline or xvfb.poll() is not None:
            end_process(xvfb)
            raise Failure("Xvfb did not start")
        chunk = os.read(read_fd, 64)
        if not chunk:
            break
        data += chunk
    os.close(read_fd)
    return xvfb, ":" + data.decode().strip()


def visible_window(display, caption):
    result = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", f"^{caption}$"],
                            env={**os.environ, "DISPLAY": display}, capture_output=True,
                            text=True, timeout=10)
    return result.returncode == 0 and result.stdout.strip() != ""


def peak_megabytes(pid):
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith("VmHWM:"):
                return int(line.split()[1]) / 1024
    raise Failure("no VmHWM for the program")


def run_case(args, display, name):
    file_name, make, window = CASES[name]
    workdir = tempfile.mkdtemp(prefix="veltrum-unusual-")
    try:
        for sample in ("Trees.dat", "Veltrum.TXT", "oak.png", "beech.png", "plane.png"):
            shutil.copy(os.path.join(args.sample_dir, sample), workdir)
        trees = os.path.join(workdir, "Trees.dat")
        with open(trees, "rb") as f:
            data = f.read()
        # Help on from the start, so that the help file is read before the first event ends.
        with open(trees, "wb") as f:
            f.write(data.replace(b"[Help]\r\nOFF", b"[Help]\r\nON"))
        os.remove(os.path.join(workdir, file_name))
        make(os.path.join(workdir, file_name))

        env = {**os.environ, "DISPLAY": display, "QT_QPA_PLATFORM": "xcb",
               "LC_ALL": "C.UTF-8", "LANG": "C.UTF-8"}
        env.pop("AT_SPI_BUS_ADDRESS", None)
        output = open(os.path.join(workdir, "output.txt"), "w")
        started = time.monotonic()
        program = subprocess.Popen([args.program], cwd=workdir, env=env, stdin=subprocess.DEVNULL,
                                   stdout=output, stderr=subprocess.STDOUT)
        try:
            deadline = started + args.seconds
            appeared = None
            while time.monotonic() < deadline and program.poll() is None:
                if visible_window(display, window):
                    appeared = time.monotonic() - started
                    break
                time.sleep(POLL)
            if appeared is not None:
                # The first event, the focus on the tree types, looks up its help topic.
                time.sleep(SETTLE)
            if program.poll() is not None:
                raise Failure(f"the program ended ({program.returncode}) before "
                              f"'{window}' appeared")
            peak = peak_megabytes(program.pid)
        finally:
            end_process(program)
            output.close()
        if appeared is None:
            raise Failure(f"'{window}' did not appear within {deadline - started:.0f} s; "
                          f"peak memory {peak:.0f} MB")
        if peak > args.megabytes:
            raise Failure(f"peak memory {peak:.0f} MB, beyond {args.megabytes} MB")
        return f"'{window}' after {appeared:.2f} s, peak memory {peak:.0f} MB"
    finally:
        shutil.rmtree(workdir, ignore_errors=True)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--program", required=True)
    parser.add_argument("--sample-dir", required=True)
    parser.add_argument("--seconds", type=float, default=60.0)
    parser.add_argument("--megabytes", type=float, default=200.0)
    parser.add_argument("--only", nargs="*", choices=sorted(CASES))
    args = parser.parse_args()
    args.program = os.path.abspath(args.program)
    for tool in ("Xvfb", "xdotool"):
        if shutil.which(tool) is None:
            print(f"{tool} is missing: install the packages of scripts/debian-packages.txt")
            return 1

    xvfb, display = start_xvfb()
    failed = 0
    try:
        for name in args.only or CASES:
            try:
                print(f"{name}: {run_case(args, display, name)}")
            except Failure as failure:
                failed += 1
                print(f"{name}: FAILED: {failure}")
    finally:
        end_process(xvfb)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
