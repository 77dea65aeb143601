"""Base class of the end-to-end tests: the real program of the test build, in a real window on its own
Xvfb display (or, for a test that asks for it, its own headless Wayland compositor: wayland.py), talking to
the local test dashboard (server.py) inside the private network that run_isolated.sh made. See README.md for
the API."""

import ctypes
import json
import os
import re
import shutil
import signal
import subprocess
import tempfile
import time
import unittest

import x11
from server import TestServer

PROGRAM = os.environ.get("VANTREL_E2E_PROGRAM", "")
# The programs a test can ask for with the class attribute `build`: the test build, and the same build
# with one identity provider host (login.idp-example.test) whose https sign-in pages load in the window, and
# the test build with notifications off.
PROGRAMS = {"default": PROGRAM, "sign-in": os.environ.get("VANTREL_E2E_SIGN_IN_PROGRAM", ""),
            "notifications-off": os.environ.get("VANTREL_E2E_NOTIFICATIONS_OFF_PROGRAM", "")}
# Test helpers built beside the programs (helpers/): see README.md.
DENY_NAMESPACES = os.environ.get("VANTREL_E2E_DENY_NAMESPACES", "")
ACCESSIBILITY_BUS_STUB = os.environ.get("VANTREL_E2E_ACCESSIBILITY_BUS_STUB", "")
# The real accessibility bus of a desktop (at-spi2-core's launcher, which starts the bus and its registry),
# and the reader of what screen readers see on it, run by Debian's interpreter, which has pyatspi (the
# tests may run under another).
AT_SPI_BUS_LAUNCHER = "/usr/libexec/at-spi-bus-launcher"
DEBIAN_PYTHON = "/usr/bin/python3"
ATSPI_READER = os.path.join(os.path.dirname(os.path.abspath(__file__)), "atspi_reader.py")
START_URL = "https://dashboard.corp-example.test/"
DASHBOARD_HOST = "dashboard.corp-example.test"
# Generous: two cores shared with other builds and test runs.
TIMEOUT = float(os.environ.get("VANTREL_E2E_TIMEOUT", "45"))
# The engine's D-Bus proxy for its sandboxed web process (a child of the program, writing to the same
# stderr) reports a failed write to either of its sides under this one message, and a side that has just
# gone away gives Broken pipe. That happens when the program closes while the web process's bus traffic is
# still in flight (a loaded machine makes it likelier): the web process ends before the proxy has passed it
# the last reply. Nothing is lost, and the program has no part in it.
ENGINE_PROXY_SHUTDOWN_RACE = re.compile(
    r"^\*\* \(process:\d+\): WARNING \*\*: [0-9:.]+: Error writing credentials to socket: .*Broken pipe$")


def gtk_version():
    """(major, minor) of the GTK 4 the program runs with, as the library itself reports it."""
    gtk = ctypes.CDLL("libgtk-4.so.1")
    return gtk.gtk_get_major_version(), gtk.gtk_get_minor_version()


def accessibles(node, role=None, name=None):
    """Every node of an accessible tree (atspi_reader.py's JSON) with that role and name, depth first."""
    if node is None:
        return
    if (role is None or node["role"] == role) and (name is None or node["name"] == name):
        yield node
    for child in node.get("children", []):
        yield from accessibles(child, role, name)


class AccessibleEvents:
    """The accessibility events of every program on the accessibility bus, as a screen reader gets them,
    recorded from the moment this is made (atspi_reader.py)."""

    def __init__(self, test, env):
        self.path = os.path.join(test.tmp, f"atspi-events-{id(self)}.jsonl")
        self.process = subprocess.Popen([DEBIAN_PYTHON, ATSPI_READER, "events", self.path], env=env,
                                        stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
        test.addCleanup(self.stop)
        if self.process.stdout.readline().strip() != "ready":
            raise RuntimeError("the accessibility event reader did not start")

    def stop(self):
        if self.process.poll() is None:
            self.process.terminate()
            self.process.wait(10)
        self.process.stdout.close()

    def all(self):
        try:
            with open(self.path, encoding="utf-8") as f:
                return [json.loads(line) for line in f if line.strip()]
        except FileNotFoundError:
            return []

    def wait(self, predicate, what, timeout=TIMEOUT):
        """The first event for which predicate(event) holds, waiting for it."""
        return poll(lambda: next((e for e in self.all() if predicate(e)), None), timeout, what=what)


def poll(predicate, timeout=TIMEOUT, interval=0.1, what="a condition"):
    """Calls predicate() until it returns something truthy, and returns that."""
    deadline = time.monotonic() + timeout
    while True:
        result = predicate()
        if result:
            return result
        if time.monotonic() > deadline:
            raise TimeoutError(f"timed out after {timeout:.0f} s waiting for {what}")
        time.sleep(interval)


class Xvfb:
    """A virtual X server of its own, on the first free display number."""

    def __init__(self, screen="1600x1000x24"):
        read_fd, write_fd = os.pipe()
        self.process = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_fd), "-screen", "0", screen, "-nolisten", "tcp", "-noreset"],
            pass_fds=(write_fd,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write_fd)
        number = b""
        with os.fdopen(read_fd, "rb") as f:
            while not number.endswith(b"\n"):
                chunk = f.read(1)
                if not chunk:
                    raise RuntimeError("Xvfb ended before it reported its display")
                number += chunk
        self.display = ":" + number.decode().strip()

    def stop(self):
        if self.process.poll() is None:
            self.process.terminate()
            try:
                self.process.wait(10)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()


class App:
    """One run of the program: its process, its window and what a user can do to it."""

    def __init__(self, test, env, log_dir, run_number, program=None):
        self.test = test
        self.display = env.get("DISPLAY")
        self.env = env
        self.stdout_path = os.path.join(log_dir, f"run{run_number}.stdout")
        self.stderr_path = os.path.join(log_dir, f"run{run_number}.stderr")
        with open(self.stdout_path, "wb") as out, open(self.stderr_path, "wb") as err:
            self.process = subprocess.Popen([*test.wrapper, program or PROGRAM], env=env, stdin=subprocess.DEVNULL,
                                            stdout=out, stderr=err, cwd=env["HOME"])
        self.pid = self.process.pid
        self._window = None

    # ---- process ----

    @property
    def stdout(self):
        with open(self.stdout_path, "r", encoding="utf-8", errors="replace") as f:
            return f.read()

    @property
    def stderr(self):
        with open(self.stderr_path, "r", encoding="utf-8", errors="replace") as f:
            return f.read()

    @property
    def own_stderr(self):
        """The lines of stderr the program and the engine wrote, without blank lines and without the
        engine's proxy shutdown race (ENGINE_PROXY_SHUTDOWN_RACE)."""
        return [line for line in self.stderr.splitlines()
                if line.strip() and not ENGINE_PROXY_SHUTDOWN_RACE.match(line)]

    def running(self):
        return self.process.poll() is None

    def wait_exit(self, timeout=TIMEOUT):
        """The exit status: the code, or minus the signal number (as subprocess gives it)."""
        return self.process.wait(timeout)

    def stop(self):
        """Ends the program if it still runs (SIGTERM, then SIGKILL)."""
        if self.process.poll() is None:
            self.process.terminate()
            try:
                self.process.wait(10)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()

    # ---- the engine's processes ----

    def descendants(self):
        """[(pid, comm)] of every process below the program."""
        children = {}
        for entry in os.listdir("/proc"):
            if not entry.isdigit():
                continue
            try:
                with open(f"/proc/{entry}/stat", "r") as f:
                    stat = f.read()
            except OSError:
                continue
            comm = stat[stat.index("(") + 1:stat.rindex(")")]
            ppid = int(stat[stat.rindex(")") + 2:].split()[1])
            children.setdefault(ppid, []).append((int(entry), comm))
        found, todo = [], [self.pid]
        while todo:
            for child in children.get(todo.pop(), []):
                found.append(child)
                todo.append(child[0])
        return found

    def web_process_pids(self):
        # comm is cut to 15 characters; the sandbox's bwrap processes around it have their own names.
        return [pid for pid, comm in self.descendants() if comm == "WebKitWebProces"]

    def kill_web_process(self, sig=signal.SIGKILL):
        """Kills the engine's web content process(es); returns their pids."""
        pids = poll(self.web_process_pids, what="the engine's web process")
        for pid in pids:
            os.kill(pid, sig)
        return pids

    # ---- the window ----

    def _xdotool(self, *args, check=True):
        result = subprocess.run(["xdotool", *map(str, args)], env=self.env, capture_output=True, text=True,
                                timeout=TIMEOUT)
        if check and result.returncode != 0:
            raise RuntimeError(f"xdotool {' '.join(map(str, args))} failed: {result.stderr.strip()}")
        return result.stdout

    def windows(self):
        """Ids of the program's visible top-level windows."""
        out = self._xdotool("search", "--onlyvisible", "--pid", self.pid, check=False)
        return [int(w) for w in out.split()]

    def window(self, timeout=TIMEOUT):
        """The id of the program's window, waiting for it to be mapped."""
        if self._window is None or self._window not in self.windows():
            def find():
                if not self.running():
                    raise RuntimeError(f"the program ended with {self.process.returncode} before its window "
                                       f"appeared; stderr:\n{self.stderr}")
                found = self.windows()
                return found[0] if found else None
            self._window = poll(find, timeout, what="the program's window")
        return self._window

    def title(self, window=None):
        return self._xdotool("getwindowname", window or self.window()).rstrip("\n")

    def geometry(self, window=None):
        """(x, y, width, height) of the window (or another of the program's) as the X server has it."""
        values = dict(line.split("=", 1) for line in self._xdotool("getwindowgeometry", "--shell",
                                                                   window or self.window()).split())
        return int(values["X"]), int(values["Y"]), int(values["WIDTH"]), int(values["HEIGHT"])

    def size(self):
        return self.geometry()[2:]

    def size_hints(self):
        return x11.size_hints(self.display, self.window())

    def resize(self, width, height):
        self._xdotool("windowsize", self.window(), width, height)

    def focused_window(self):
        out = self._xdotool("getwindowfocus", "-f", check=False).strip()
        return int(out) if out.isdigit() else None

    def focus(self, window=None):
        self._xdotool("windowfocus", "--sync", window or self.window())

    def key(self, *keys, window=None):
        """Presses keys (xdotool names, e.g. "ctrl+w", "Tab") in the window (or another of the program's)."""
        self.focus(window)
        self._xdotool("key", "--delay", 50, *keys)

    def type_text(self, text):
        self.focus()
        self._xdotool("type", "--delay", 30, text)

    def move_mouse(self, x, y, window=None):
        """Moves the pointer to (x, y) in window coordinates."""
        self._xdotool("mousemove", "--window", window or self.window(), x, y)

    def click(self, x, y, button=1, window=None):
        """Clicks `button` (1 left, 2 middle, 3 right, 8 back, 9 forward) at (x, y) in window coordinates."""
        self.move_mouse(x, y, window)
        self._xdotool("click", button)

    def press(self, button):
        self._xdotool("mousedown", button)

    def release(self, button):
        self._xdotool("mouseup", button)

    def close(self, window=None):
        """Presses the window's close button (WM_DELETE_WINDOW, as a window manager sends it)."""
        x11.send_delete_window(self.display, window or self.window())

    def screenshot(self, path):
        subprocess.run(["import", "-window", str(self.window()), path], env=self.env, check=True,
                       capture_output=True, timeout=TIMEOUT)
        return path


class VantrelTestCase(unittest.TestCase):
    """Each test gets a test server, its own display and a temporary HOME kept across the launches of
    that test. Set `root_page` on a subclass (a file of pages/) to choose what "/" serves."""

    root_page = "blank.html"
    build = "default"  # which program of PROGRAMS runs
    # Variables added to the program's environment, e.g. to steer the recording launcher.
    extra_env = {}
    # A command line the program runs under, which must end by exec'ing it (so the pid stays the program's),
    # e.g. [DENY_NAMESPACES].
    wrapper = ()
    # Where the window goes: "x11" (an Xvfb display) or "wayland" (a headless sway, see wayland.py).
    session = "x11"

    def setUp(self):
        if not PROGRAMS.get(self.build):
            self.skipTest(f"no program for the {self.build!r} build (run through ctest)")
        self.server = TestServer().start()
        self.addCleanup(self.server.stop)
        if self.root_page:
            self.server.set_root(self.root_page)
        self.tmp = tempfile.mkdtemp(prefix="vantrel-e2e-test.")
        self.addCleanup(shutil.rmtree, self.tmp, True)
        self.home = os.path.join(self.tmp, "home")
        self.runtime_dir = os.path.join(self.tmp, "runtime")
        os.makedirs(self.home)
        os.makedirs(self.runtime_dir, mode=0o700)
        self.launch_log_path = os.path.join(self.tmp, "launches.jsonl")
        self.launch_events_path = os.path.join(self.tmp, "launch-events.txt")
        self.session_bus_address = None
        if self.session == "wayland":
            import wayland
            self.sway = wayland.Sway(self.runtime_dir, self.tmp)
            self.addCleanup(self.sway.stop)
        else:
            self.xvfb = Xvfb()
            self.addCleanup(self.xvfb.stop)
        self.apps = []
        self.addCleanup(self._stop_apps)

    def _stop_apps(self):
        for app in self.apps:
            app.stop()
        # The program's own diagnostics help most when a test fails; ctest shows them with the failure.
        result = getattr(getattr(self, "_outcome", None), "result", None)
        problems = [t for t, _ in getattr(result, "failures", []) + getattr(result, "errors", []) if t is self]
        if problems or os.environ.get("VANTREL_E2E_VERBOSE"):
            for app in self.apps:
                print(f"--- stderr of run {app.pid} (exit {app.process.returncode}):\n{app.stderr}")

    def environment(self):
        env = {k: v for k, v in os.environ.items()
               if not k.startswith(("XDG_", "WAYLAND", "DBUS_", "GDK_", "GTK_", "WEBKIT_", "GSK_"))}
        env.pop("DISPLAY", None)
        env.update({
            "HOME": self.home,
            "XDG_RUNTIME_DIR": self.runtime_dir,
            "VANTREL_E2E_LAUNCH_LOG": self.launch_log_path,
            "VANTREL_E2E_LAUNCH_EVENTS": self.launch_events_path,
        })
        if self.session == "wayland":
            # As in a Wayland session: GTK picks its Wayland backend by itself when there is no X display.
            env["WAYLAND_DISPLAY"] = self.sway.display
        else:
            env.update({"DISPLAY": self.xvfb.display, "GDK_BACKEND": "x11"})
        env.update(self.extra_env)
        if self.session_bus_address:
            env["DBUS_SESSION_BUS_ADDRESS"] = self.session_bus_address
        return env

    def start_session_bus(self, services=None):
        """Starts a private session bus for the rest of the test; the program's later launches use it.
        The bus starts on demand only the services of `services`, {bus name: command line}, and none of
        the machine's own: what the program finds on it does not depend on what is installed."""
        self.session_bus_address = self.start_bus("session-bus", services)

    def start_bus(self, name, services=None):
        """Starts a private D-Bus daemon for the rest of the test, listening on a socket `name` in the
        test's directory and starting only `services` on demand; returns its address."""
        socket_path = os.path.join(self.tmp, name)
        service_dir = os.path.join(self.tmp, name + "-services")
        os.makedirs(service_dir, exist_ok=True)
        for bus_name, command in (services or {}).items():
            with open(os.path.join(service_dir, bus_name + ".service"), "w", encoding="utf-8") as f:
                f.write(f"[D-BUS Service]\nName={bus_name}\nExec={command}\n")
        config = os.path.join(self.tmp, name + ".conf")
        with open(config, "w", encoding="utf-8") as f:
            f.write(f"""<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:path={socket_path}</listen>
  <servicedir>{service_dir}</servicedir>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
""")
        process = subprocess.Popen(["dbus-daemon", "--nofork", "--nopidfile", f"--config-file={config}"],
                                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

        def stop():
            process.terminate()
            process.wait(10)
        self.addCleanup(stop)
        poll(lambda: os.path.exists(socket_path), what=f"the bus {name}")
        return f"unix:path={socket_path}"

    def start_accessibility_bus(self, screen_reader=False):
        """A desktop's accessibility bus, as screen readers use it, for the rest of the test: at-spi2-core's
        own launcher on the test's session bus (started here when the test has none), owning org.a11y.Bus
        and running the bus and its registry, with the desktop's screen-reader switch set to
        `screen_reader`. Its settings live in memory only."""
        for path in (AT_SPI_BUS_LAUNCHER, DEBIAN_PYTHON):
            if not os.access(path, os.X_OK):
                self.skipTest(f"{path} is missing (tools/install-deps.sh installs it)")
        if subprocess.run([DEBIAN_PYTHON, "-c", "import pyatspi"], capture_output=True).returncode != 0:
            self.skipTest("python3-pyatspi is missing (tools/install-deps.sh installs it)")
        if not self.session_bus_address:
            self.start_session_bus()
        self.accessibility_env = dict(self.environment(), GSETTINGS_BACKEND="memory")
        launcher = subprocess.Popen(
            [AT_SPI_BUS_LAUNCHER, "--launch-immediately", f"--screen-reader={int(screen_reader)}"],
            env=self.accessibility_env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

        def stop():
            # The launcher ends the bus it started when it ends.
            launcher.terminate()
            launcher.wait(10)
        self.addCleanup(stop)
        poll(lambda: self.screen_reader_switch() is not None, what="the accessibility bus launcher")

    def screen_reader_switch(self):
        """org.a11y.Status ScreenReaderEnabled on the session bus, or None while nothing answers."""
        r = subprocess.run(["dbus-send", f"--bus={self.session_bus_address}", "--print-reply",
                            "--dest=org.a11y.Bus", "/org/a11y/bus", "org.freedesktop.DBus.Properties.Get",
                            "string:org.a11y.Status", "string:ScreenReaderEnabled"],
                           capture_output=True, text=True, timeout=TIMEOUT)
        return None if r.returncode else "boolean true" in r.stdout

    def set_screen_reader(self, on):
        """Switches the desktop's screen reader on or off, as a desktop's settings do."""
        subprocess.run(["dbus-send", f"--bus={self.session_bus_address}", "--print-reply",
                        "--dest=org.a11y.Bus", "/org/a11y/bus", "org.freedesktop.DBus.Properties.Set",
                        "string:org.a11y.Status", "string:ScreenReaderEnabled",
                        f"variant:boolean:{'true' if on else 'false'}"],
                       check=True, capture_output=True, timeout=TIMEOUT)

    def accessible_tree(self, app):
        """The program's accessible tree as a screen reader reads it (atspi_reader.py), or None while the
        program is not on the accessibility bus."""
        r = subprocess.run([DEBIAN_PYTHON, ATSPI_READER, "tree", str(app.pid)], env=self.accessibility_env,
                           capture_output=True, text=True, timeout=TIMEOUT)
        if r.returncode:
            raise RuntimeError(f"reading the accessible tree failed: {r.stderr}")
        return json.loads(r.stdout)

    def wait_accessible(self, app, what, role=None, name=None, where=None):
        """The first node of the program's tree with that role and name (and for which where(node) holds),
        waiting for it."""
        def find():
            return next((n for n in accessibles(self.accessible_tree(app), role, name) if not where or where(n)),
                        None)
        return poll(find, what=what)

    def record_accessible_events(self):
        return AccessibleEvents(self, self.accessibility_env)

    def launcher_events(self):
        """[(event, pid)] of the launcher's runs: ("start", pid) and ("end", pid)."""
        try:
            with open(self.launch_events_path, "r", encoding="utf-8") as f:
                return [(line.split()[0], int(line.split()[1])) for line in f if line.strip()]
        except FileNotFoundError:
            return []

    def launch(self, wait_window=True):
        """Starts the program; with wait_window, returns once its window is mapped."""
        kind = App
        if self.session == "wayland":
            import wayland
            kind = wayland.WaylandApp
        app = kind(self, self.environment(), self.tmp, len(self.apps) + 1, PROGRAMS[self.build])
        self.apps.append(app)
        if wait_window:
            app.window()
        return app

    def close_and_wait(self, app, timeout=TIMEOUT):
        """Presses the close button and returns the exit status."""
        app.close()
        return app.wait_exit(timeout)

    # ---- what the page and the launcher saw ----

    def wait_report(self, key, timeout=TIMEOUT, count=1):
        return self.server.wait_report(key, timeout, count)

    def launcher_calls(self):
        """The argument lists the launcher was started with, in order."""
        try:
            with open(self.launch_log_path, "r", encoding="utf-8") as f:
                return [json.loads(line) for line in f if line.strip()]
        except FileNotFoundError:
            return []

    def wait_launcher_calls(self, count=1, timeout=TIMEOUT):
        return poll(lambda: self.launcher_calls() if len(self.launcher_calls()) >= count else None, timeout,
                    what=f"{count} launcher call(s)")


def main():
    unittest.main(verbosity=2)
