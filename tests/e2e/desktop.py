# SPDX-License-Identifier: GPL-3.0-or-later
"""A private X desktop on which Veltrum runs as a person sees it.

Desktop starts Xvfb, a session D-Bus and the accessibility bus; Program runs the built program
in a working directory of its own. The window is read back through the accessibility tree (the
one screen readers use) and, for colours, from screenshots; input goes in through xdotool, as
key presses and clicks. Every process started here is ended by its own process id.

Import this module with Debian's /usr/bin/python3, which has gi and pyatspi.
"""

import collections
import ctypes
import importlib
import importlib.util
import os
import select
import shutil
import signal
import subprocess
import tempfile
import time

# How long to wait for the window to reach an expected state, in seconds.
# How long a check waits for the window to reach a state before it fails: only a hang takes
# this long, not a slow or loaded machine (a check that holds returns at once).
WAIT = 60.0
POLL = 0.05
SCREEN = (1280, 1024)
# Set to report the waits that took longer than a second.
TRACE = bool(os.environ.get("VELTRUM_E2E_TRACE"))

# Packages that provide the tools below (all in scripts/debian-packages.txt).
TOOLS = {
    "Xvfb": "xvfb",
    "xdotool": "xdotool",
    "import": "imagemagick",
    "dbus-daemon": "dbus-daemon",
    "/usr/libexec/at-spi-bus-launcher": "at-spi2-core",
}

pyatspi = None  # imported once the private session bus is in place
PR_SET_PDEATHSIG = 1
PR_SET_CHILD_SUBREAPER = 36


class Failure(AssertionError):
    """A check on the window did not hold; the message says what was expected and seen."""


def missing_tools():
    missing = [f"{tool} (Debian package {package})" for tool, package in TOOLS.items()
               if shutil.which(tool) is None]
    try:
        # Only looked up: importing pyatspi now would tie it to the wrong session bus.
        importlib.import_module("gi").require_version("Atspi", "2.0")
        if importlib.util.find_spec("pyatspi") is None:
            raise ImportError("pyatspi")
    except (ImportError, ValueError):
        missing.append("pyatspi for this Python (Debian packages python3-pyatspi, python3-gi, "
                       "gir1.2-atspi-2.0; run the test with /usr/bin/python3)")
    return missing


def _children_of():
    """Parent pid -> child pids, for every process now running."""
    children = collections.defaultdict(list)
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open(f"/proc/{entry}/stat") as stat:
                fields = stat.read().rsplit(")", 1)[1].split()
            children[int(fields[1])].append(int(entry))
        except (OSError, IndexError, ValueError):
            continue
    return children


def descendants(pid):
    children = _children_of()
    found, todo = [], [pid]
    while todo:
        for child in children.get(todo.pop(), []):
            found.append(child)
            todo.append(child)
    return found


def _running(pid):
    try:
        with open(f"/proc/{pid}/stat") as stat:
            return stat.read().rsplit(")", 1)[1].split()[0] != "Z"
    except OSError:
        return False


def _reaped(pid):
    """Collects a process that was handed to us when its parent ended (we are a subreaper)."""
    try:
        return os.waitpid(pid, os.WNOHANG)[0] == pid
    except ChildProcessError:
        return False


def end_process(pid, popen=None, grace=3.0):
    """Ends one process by its id: SIGTERM, then SIGKILL if it lingers."""
    for sig in (signal.SIGTERM, signal.SIGKILL):
        try:
            os.kill(pid, sig)
        except ProcessLookupError:
            break
        deadline = time.monotonic() + grace
        while time.monotonic() < deadline:
            if popen is not None:
                if popen.poll() is not None:
                    return
            elif not _running(pid):
                _reaped(pid)
                return
            time.sleep(POLL)
    if popen is not None:
        try:
            popen.wait(timeout=grace)
        except subprocess.TimeoutExpired:
            pass


def _prctl(option, value):
    try:
        ctypes.CDLL(None, use_errno=True).prctl(option, value, 0, 0, 0)
    except (OSError, AttributeError):
        pass


# Xvfb and the buses end with the driver even when it is killed outright (a test timeout); the
# program then loses its display and ends too. Only safe before any thread starts (gi's do).
def _die_with_parent():
    _prctl(PR_SET_PDEATHSIG, signal.SIGTERM)


def _read_line_from(fd, what, timeout=WAIT):
    data = b""
    deadline = time.monotonic() + timeout
    while not data.endswith(b"\n"):
        remaining = deadline - time.monotonic()
        if remaining <= 0 or not select.select([fd], [], [], remaining)[0]:
            raise Failure(f"{what} did not start within {timeout:.0f} s")
        chunk = os.read(fd, 4096)
        if not chunk:
            raise Failure(f"{what} ended before it reported its address")
        data += chunk
    os.close(fd)
    return data.decode().strip()


def _gio():
    import gi
    gi.require_version("Gio", "2.0")
    from gi.repository import Gio, GLib
    return Gio, GLib


def _connect(address):
    """A private connection to a bus, apart from the one pyatspi keeps."""
    Gio, _ = _gio()
    flags = (Gio.DBusConnectionFlags.AUTHENTICATION_CLIENT
             | Gio.DBusConnectionFlags.MESSAGE_BUS_CONNECTION)
    return Gio.DBusConnection.new_for_address_sync(address, flags, None, None)


class Desktop:
    """Xvfb, a private session bus and the accessibility bus, for the life of one test run."""

    def __init__(self, log_path):
        self.log_path = log_path
        self.display = None
        self.bus_address = None
        self.accessibility_address = None
        self.runtime_dir = None
        self._processes = []  # (what, Popen), in the order started
        self._log = None

    def __enter__(self):
        try:
            self.start()
        except BaseException:
            self.stop()
            raise
        return self

    def __exit__(self, *exc):
        self.stop()

    def _spawn(self, what, args, **kwargs):
        popen = subprocess.Popen(args, stdout=self._log, stderr=self._log,
                                 stdin=subprocess.DEVNULL, preexec_fn=_die_with_parent, **kwargs)
        self._processes.append((what, popen))
        return popen

    def start(self):
        global pyatspi
        # Daemons that detach (the accessibility registry) come back to us to be collected.
        _prctl(PR_SET_CHILD_SUBREAPER, 1)
        self._log = open(self.log_path, "w")
        # The buses' sockets and Qt's runtime files stay in here, not in the user's home.
        self.runtime_dir = tempfile.mkdtemp(prefix="veltrum-e2e-runtime-")
        os.environ["XDG_RUNTIME_DIR"] = self.runtime_dir
        read_fd, write_fd = os.pipe()
        self._spawn("Xvfb", ["Xvfb", "-displayfd", str(write_fd), "-screen", "0",
                             f"{SCREEN[0]}x{SCREEN[1]}x24", "-nolisten", "tcp", "-noreset"],
                    pass_fds=(write_fd,))
        os.close(write_fd)
        self.display = ":" + _read_line_from(read_fd, "Xvfb")
        os.environ["DISPLAY"] = self.display

        read_fd, write_fd = os.pipe()
        self._spawn("session bus", ["dbus-daemon", "--session", "--nofork", "--nopidfile",
                                    f"--print-address={write_fd}"], pass_fds=(write_fd,))
        os.close(write_fd)
        self.bus_address = _read_line_from(read_fd, "the session bus")
        os.environ["DBUS_SESSION_BUS_ADDRESS"] = self.bus_address
        # Qt 6.4 connects to a bus named here but never registers on it: find it on the bus.
        os.environ.pop("AT_SPI_BUS_ADDRESS", None)

        self._spawn("accessibility bus",
                    ["/usr/libexec/at-spi-bus-launcher", "--launch-immediately", "--a11y=1"])
        self._wait_for_accessibility_bus()

        import gi
        gi.require_version("Atspi", "2.0")
        import pyatspi as module
        pyatspi = module

    def _wait_for_accessibility_bus(self):
        Gio, GLib = _gio()
        bus = _connect(self.bus_address)
        deadline = time.monotonic() + WAIT
        try:
            while time.monotonic() < deadline:
                try:
                    reply = bus.call_sync("org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus",
                                          "GetAddress", None, GLib.VariantType("(s)"),
                                          Gio.DBusCallFlags.NO_AUTO_START, 1000, None)
                    if reply.unpack()[0]:
                        self.accessibility_address = reply.unpack()[0]
                        return
                except GLib.Error:
                    pass
                time.sleep(0.1)
        finally:
            bus.close_sync(None)
        raise Failure("the accessibility bus (at-spi-bus-launcher) did not come up")

    def _registry_pid(self):
        """The accessibility registry, which its bus starts detached from the launcher."""
        if not self.accessibility_address:
            return None
        Gio, GLib = _gio()
        try:
            bus = _connect(self.accessibility_address)
            reply = bus.call_sync("org.freedesktop.DBus", "/org/freedesktop/DBus",
                                  "org.freedesktop.DBus", "GetConnectionUnixProcessID",
                                  GLib.Variant("(s)", ("org.a11y.atspi.Registry",)),
                                  GLib.VariantType("(u)"), Gio.DBusCallFlags.NO_AUTO_START,
                                  1000, None)
            bus.close_sync(None)
            return reply.unpack()[0]
        except GLib.Error:
            return None

    def stop(self):
        # The launcher starts the accessibility bus and its registry: end those by id too.
        registry = self._registry_pid()
        if registry:
            end_process(registry)
        for what, popen in reversed(self._processes):
            for pid in reversed(descendants(popen.pid)):
                end_process(pid)
            end_process(popen.pid, popen)
        # Whatever detached from them came to us: a registry the bus started again, say.
        for pid in _children_of().get(os.getpid(), []):
            if not any(pid == popen.pid for _, popen in self._processes):
                end_process(pid)
        self._processes.clear()
        if self._log:
            self._log.close()
            self._log = None
        if self.runtime_dir:
            shutil.rmtree(self.runtime_dir, ignore_errors=True)
            self.runtime_dir = None

    # The screen.

    def screenshot(self, path):
        subprocess.run(["import", "-window", "root", path], check=False, timeout=30,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        return path

    def grab(self):
        data = subprocess.run(["import", "-window", "root", "-depth", "8", "ppm:-"],
                              check=True, timeout=30, capture_output=True).stdout
        return Screen(data)


class Screen:
    """One screenshot, read pixel by pixel."""

    def __init__(self, ppm):
        fields, at = [], 0
        while len(fields) < 4:
            while ppm[at:at + 1].isspace():
                at += 1
            if ppm[at:at + 1] == b"#":
                at = ppm.index(b"\n", at) + 1
                continue
            start = at
            while not ppm[at:at + 1].isspace():
                at += 1
            fields.append(ppm[start:at])
        if fields[0] != b"P6" or fields[3] != b"255":
            raise Failure("the screenshot is not an 8-bit PPM image")
        self.width, self.height = int(fields[1]), int(fields[2])
        self.pixels = ppm[at + 1:]

    def pixel(self, x, y):
        i = 3 * (y * self.width + x)
        return tuple(self.pixels[i:i + 3])

    def colours(self, box, inset=3):
        """Counts of each colour inside the box (x, y, width, height), less its frame."""
        x, y, w, h = box
        counts = collections.Counter()
        for row in range(max(y + inset, 0), min(y + h - inset, self.height)):
            for column in range(max(x + inset, 0), min(x + w - inset, self.width)):
                counts[self.pixel(column, row)] += 1
        return counts

    def background(self, box, inset=3):
        counts = self.colours(box, inset)
        return counts.most_common(1)[0][0] if counts else None


# The accessibility tree.

def states(acc):
    try:
        return {pyatspi.stateToString(s) for s in acc.getState().getStates()}
    except Exception:
        return set()


def role(acc):
    try:
        return acc.getRoleName()
    except Exception:
        return ""


def name(acc):
    try:
        return acc.name or ""
    except Exception:
        return ""


def description(acc):
    try:
        return acc.description or ""
    except Exception:
        return ""


def children(acc):
    try:
        return [acc.getChildAtIndex(i) for i in range(acc.childCount)]
    except Exception:
        return []


def walk(acc):
    yield acc
    for child in children(acc):
        yield from walk(child)


def text(acc):
    """What a person reads in the control: a text box's text, else its name."""
    try:
        t = acc.queryText()
        return t.getText(0, -1)
    except Exception:
        return name(acc)


def extents(acc):
    try:
        e = acc.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
        return (e.x, e.y, e.width, e.height)
    except Exception:
        return (0, 0, 0, 0)


def showing(acc):
    return "showing" in states(acc)


def enabled(acc):
    return "enabled" in states(acc)


def selected_items(list_acc):
    return [name(item) for item in children(list_acc) if "selected" in states(item)]


def items(list_acc):
    return [name(item) for item in children(list_acc) if role(item) == "list item"]


def refresh(acc):
    try:
        acc.clear_cache()
    except Exception:
        pass


def wait_until(check, what, timeout=WAIT):
    """Polls check() until it gives a true value; raises with what was last seen."""
    started = time.monotonic()
    deadline = started + timeout
    last = None
    while True:
        try:
            result = check()
        except Failure as failure:
            result, last = None, str(failure)
        if result:
            if TRACE and time.monotonic() - started > 1:
                print(f"  slow ({time.monotonic() - started:.1f} s): {what}", flush=True)
            return result
        if time.monotonic() >= deadline:
            if not what:
                raise Failure(last or "the window did not reach the expected state")
            raise Failure(what + (f" ({last})" if last else ""))
        time.sleep(POLL)


# Input, as a person gives it.

def xdotool(*args, timeout=WAIT):
    try:
        result = subprocess.run(["xdotool", *args], capture_output=True, text=True,
                                timeout=timeout)
    except subprocess.TimeoutExpired:
        raise Failure(f"xdotool {' '.join(args)} did not finish within {timeout} s")
    if result.returncode != 0:
        raise Failure(f"xdotool {' '.join(args)} failed: {result.stderr.strip()}")
    return result.stdout


def press(*keys):
    xdotool("key", "--delay", "40", *keys)


def type_text(t):
    xdotool("type", "--delay", "12", "--", t)


def set_text_contents(acc, t):
    """Puts the text into a text box as an assistive tool does: screen readers, voice control
    and on-screen keyboards go through the accessibility interface's editable text."""
    try:
        done = acc.queryEditableText().setTextContents(t)
    except Exception as error:
        raise Failure(f"{role(acc)} '{name(acc)}' takes no text from assistive tools: {error}")
    if not done:
        raise Failure(f"{role(acc)} '{name(acc)}' refused the text {t!r} from an assistive tool")


def centre(acc):
    x, y, w, h = extents(acc)
    if w <= 0 or h <= 0:
        raise Failure(f"{role(acc)} '{name(acc)}' has no place on the screen to click")
    return x + w // 2, y + h // 2


def click(acc, clicks=1):
    x, y = centre(acc)
    # --sync would wait for a motion that never comes when the pointer is already there.
    xdotool("mousemove", str(x), str(y))
    if clicks == 1:
        xdotool("click", "1")
    else:
        xdotool("click", "--repeat", str(clicks), "--delay", "60", "1")


class Program:
    """One run of the program, in its own working directory, with its output in a file."""

    def __init__(self, executable, workdir, output_path, arguments=(), environment=None):
        self.executable = executable
        self.arguments = list(arguments)
        self.workdir = workdir
        self.output_path = output_path
        self.environment = environment or {}
        self.popen = None
        self._output = None

    def start(self):
        env = dict(os.environ)
        env.pop("AT_SPI_BUS_ADDRESS", None)
        env.pop("QT_QPA_PLATFORM", None)
        env.update({
            "QT_LINUX_ACCESSIBILITY_ALWAYS_ON": "1",
            "QT_QPA_PLATFORM": "xcb",
            # Dates and decimal points as the checks expect them, whatever the host's locale.
            "LC_ALL": "C.UTF-8",
            "LANG": "C.UTF-8",
        })
        env.update(self.environment)
        self._output = open(self.output_path, "w")
        self.popen = subprocess.Popen([self.executable, *self.arguments], cwd=self.workdir, env=env,
                                      stdin=subprocess.DEVNULL, stdout=self._output,
                                      stderr=subprocess.STDOUT)
        return self

    @property
    def pid(self):
        return self.popen.pid

    def running(self):
        return self.popen is not None and self.popen.poll() is None

    def wait_for_end(self, timeout=WAIT):
        try:
            return self.popen.wait(timeout=timeout)
        except subprocess.TimeoutExpired:
            raise Failure(f"the program was still running {timeout:.0f} s later")

    def stop(self):
        if self.popen is not None:
            for pid in descendants(self.popen.pid):
                end_process(pid)
            end_process(self.popen.pid, self.popen)
        if self._output:
            self._output.close()
            self._output = None

    def application(self):
        """The program's node in the accessibility tree."""
        def find():
            if not self.running():
                raise Failure(f"the program ended with exit code {self.popen.returncode}")
            desktop = pyatspi.Registry.getDesktop(0)
            for app in children(desktop):
                try:
                    if app.get_process_id() == self.pid:
                        return app
                except Exception:
                    continue
            return None
        return wait_until(find, "the program did not appear in the accessibility tree")

    def top_level(self, window_name, timeout=WAIT):
        """A shown window of the program, found by its caption."""
        def find():
            app = self.application()
            refresh(app)
            for w in children(app):
                if name(w) == window_name and showing(w):
                    return w
            return None
        return wait_until(find, f"no window '{window_name}' is shown", timeout)

    def window_shown(self, window_name):
        app = self.application()
        refresh(app)
        return any(name(w) == window_name and showing(w) for w in children(app))

    def x_window(self, window_name):
        out = xdotool("search", "--all", "--sync", "--onlyvisible", "--pid", str(self.pid),
                      "--name", f"^{window_name}$")
        return out.split()[0]

    def focus_window(self, window_name="Veltrum"):
        # With no window manager nothing has the keyboard until it is given to a window.
        xdotool("windowfocus", "--sync", self.x_window(window_name))
