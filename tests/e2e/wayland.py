"""A Wayland session for a test: a headless sway of its own, and the program as a user meets it there. sway
(wlroots' headless backend) has no input devices and no screen; windows are read from its tree
(`swaymsg -t get_tree`), keys come from a virtual keyboard (`wtype`) and pictures from the screencopy
protocol (`grim`).

sway refuses to run as root. Run by root (as CI is), it runs as `nobody`, in a runtime directory given to
`nobody`, which the program (root) reaches as root reaches anything. Run by anyone else, the test is root
only inside run_isolated.sh's user namespace, where no other user exists: sway runs in a user namespace of
its own, as an ordinary user there, and what it makes belongs to the user running the test, as the program
does."""

import json
import os
import subprocess

from harness import TIMEOUT, App, poll

OUTPUT = "HEADLESS-1"
NOBODY = 65534


def _machine_root():
    """Whether this process is root of the machine, not only of a user namespace (whose uid_map maps less
    than every user)."""
    if os.getuid() != 0:
        return False
    with open("/proc/self/uid_map", "r", encoding="ascii") as f:
        return f.read().split() == ["0", "0", "4294967295"]


class Sway:
    """sway on its headless backend, one output of `size`, no Xwayland: a program that ends up on X11 finds
    no server instead of passing unnoticed. Its sockets go into `runtime_dir`, which the program shares."""

    def __init__(self, runtime_dir, log_dir, size="1600x1000"):
        self.runtime_dir = runtime_dir
        config = os.path.join(runtime_dir, "sway.conf")
        with open(config, "w", encoding="utf-8") as f:
            f.write(f"xwayland disable\noutput {OUTPUT} mode {size}\n")
        os.chmod(config, 0o644)
        if _machine_root():
            # The way to the runtime directory must be open to nobody as well (not its listing).
            os.chmod(log_dir, 0o711)
            os.chown(runtime_dir, NOBODY, NOBODY)
            as_user = ["setpriv", f"--reuid={NOBODY}", f"--regid={NOBODY}", "--clear-groups"]
        else:
            as_user = ["unshare", "--user", "--map-user=1000", "--map-group=1000"]
        env = {
            "PATH": os.environ.get("PATH", "/usr/bin:/bin"),
            "HOME": runtime_dir,
            "XDG_RUNTIME_DIR": runtime_dir,
            "WLR_BACKENDS": "headless",
            "WLR_LIBINPUT_NO_DEVICES": "1",
        }
        self.log_path = os.path.join(log_dir, "sway.log")
        with open(self.log_path, "wb") as log:
            self.process = subprocess.Popen([*as_user, "sway", "-c", config], env=env, stdin=subprocess.DEVNULL,
                                            stdout=log, stderr=subprocess.STDOUT)

        def sockets():
            if self.process.poll() is not None:
                with open(self.log_path, "r", encoding="utf-8", errors="replace") as f:
                    raise RuntimeError(f"sway ended with {self.process.returncode}:\n{f.read()}")
            names = os.listdir(runtime_dir)
            display = [n for n in names if n.startswith("wayland-") and not n.endswith(".lock")]
            ipc = [n for n in names if n.startswith("sway-ipc.")]
            return (display[0], ipc[0]) if display and ipc else None
        self.display, ipc = poll(sockets, what="sway's sockets")
        self.ipc_socket = os.path.join(runtime_dir, ipc)
        poll(lambda: self.outputs(), what="sway's output")

    def stop(self):
        if self.process.poll() is None:
            self.process.terminate()
            try:
                self.process.wait(10)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()

    def client_env(self):
        """What a Wayland client of this compositor needs."""
        return {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "XDG_RUNTIME_DIR": self.runtime_dir,
                "WAYLAND_DISPLAY": self.display}

    def msg(self, *args, check=True):
        result = subprocess.run(["swaymsg", "-s", self.ipc_socket, *args], capture_output=True, text=True,
                                timeout=TIMEOUT)
        if check and result.returncode != 0:
            raise RuntimeError(f"swaymsg {' '.join(args)} failed: {result.stdout}{result.stderr}")
        return result.stdout

    def outputs(self):
        return json.loads(self.msg("-t", "get_outputs", "-r"))

    def views(self):
        """Every window on the compositor: the tree's leaves that belong to a client."""
        found, todo = [], [json.loads(self.msg("-t", "get_tree", "-r"))]
        while todo:
            node = todo.pop()
            if node.get("pid") and node.get("type") in ("con", "floating_con"):
                found.append(node)
            todo.extend(node.get("nodes", []) + node.get("floating_nodes", []))
        return found

    def command(self, criteria, command):
        """Runs a sway command on the windows that match `criteria`, e.g. `[con_id=4] focus`."""
        self.msg(f"{criteria} {command}")


class WaylandApp(App):
    """The program on the test's sway: the same process facts as App; windows are sway's views of the
    program's process, with their ids (con_id), and input goes to whichever window has the focus."""

    def __init__(self, test, env, log_dir, run_number, program=None):
        super().__init__(test, env, log_dir, run_number, program)
        self.sway = test.sway

    def wait_exit(self, timeout=TIMEOUT):
        """The exit status, once nothing holds the program's standard error stream open any more: on Wayland
        the program's lines and the engine's pass through a relay of the program's, which ends after it."""
        status = super().wait_exit(timeout)
        target = os.path.realpath(self.stderr_path)

        def writers():
            found = []
            for pid in filter(str.isdigit, os.listdir("/proc")):
                try:
                    fds = os.listdir(f"/proc/{pid}/fd")
                    if any(os.readlink(f"/proc/{pid}/fd/{fd}") == target for fd in fds):
                        found.append(pid)
                except OSError:
                    continue
            return found
        poll(lambda: not writers(), timeout, what="the program's standard error stream to be closed")
        return status

    def views(self):
        return sorted((v for v in self.sway.views() if v["pid"] == self.pid), key=lambda v: v["id"])

    def view(self, window=None):
        window = window or self.window()
        return next(v for v in self.views() if v["id"] == window)

    def windows(self):
        return [v["id"] for v in self.views()]

    def title(self, window=None):
        return self.view(window)["name"]

    def geometry(self, window=None):
        """(x, y, width, height) of the window's own surface on the output, without sway's borders."""
        view = self.view(window)
        rect, client = view["rect"], view["window_rect"]
        return rect["x"] + client["x"], rect["y"] + client["y"], client["width"], client["height"]

    def focused_window(self):
        return next((v["id"] for v in self.sway.views() if v.get("focused")), None)

    def focus(self, window=None):
        window = window or self.window()
        self.sway.command(f"[con_id={window}]", "focus")
        poll(lambda: self.focused_window() == window, what="the window to have the focus")

    def key(self, *keys, window=None):
        """Presses keys (xdotool's names: "ctrl+w", "Tab", "Return") in the window. wtype makes a new
        virtual keyboard each time; it waits 400 ms first, or the program is still taking the keyboard's map
        when the first key arrives and loses it."""
        self.focus(window)
        args = ["-s", "400"]
        for combination in keys:
            *modifiers, key = combination.split("+")
            modifiers = [{"control": "ctrl", "super": "logo"}.get(m, m) for m in modifiers]
            for m in modifiers:
                args += ["-M", m]
            args += ["-k", key, "-s", "50"]
            for m in reversed(modifiers):
                args += ["-m", m]
        self._wtype(*args)

    def type_text(self, text):
        self.focus()
        self._wtype("-s", "400", "-d", "30", text)

    def _wtype(self, *args):
        result = subprocess.run(["wtype", *args], env=self.sway.client_env(), capture_output=True, text=True,
                                timeout=TIMEOUT)
        if result.returncode != 0:
            raise RuntimeError(f"wtype {' '.join(args)} failed: {result.stderr.strip()}")

    def close(self, window=None):
        """Asks the window to close, as its close button or the compositor's close binding does."""
        self.sway.command(f"[con_id={window or self.window()}]", "kill")

    def screenshot(self, path):
        """The window's part of the screen as a PNG (grim)."""
        x, y, width, height = self.geometry()
        subprocess.run(["grim", "-g", f"{x},{y} {width}x{height}", path], env=self.sway.client_env(),
                       check=True, capture_output=True, timeout=TIMEOUT)
        return path

    def _unsupported(self, *args, **kwargs):
        raise NotImplementedError("not offered on the Wayland session: a headless compositor has no pointer")

    move_mouse = click = press = release = resize = size_hints = _unsupported
