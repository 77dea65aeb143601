"""The dashboard window as a user sees it: its title, size and limits, its first request, what survives a
restart and how it ends."""

import os
import re
import subprocess

import harness
from harness import DASHBOARD_HOST, VantrelTestCase
from server import html

# What the engine sends on its own for a top-level navigation; anything else would be ours.
ENGINE_HEADERS = {"host", "user-agent", "accept", "accept-encoding", "accept-language", "connection",
                  "sec-fetch-dest", "sec-fetch-mode", "sec-fetch-site", "sec-fetch-user",
                  "upgrade-insecure-requests"}
ENGINE_USER_AGENT = re.compile(r"^Mozilla/5\.0 \(X11; [^)]+\) AppleWebKit/[\d.]+ \(KHTML, like Gecko\) "
                               r"Version/[\d.]+ Safari/[\d.]+$")


class WindowShape(VantrelTestCase):
    root_page = "size.html"

    def test_title_size_limits_and_focus(self):
        app = self.launch()
        self.assertEqual(app.title(), "Vantrel")
        self.assertEqual(app.size(), (1280, 820))
        page = self.wait_report("size")
        # The toolkit publishes its size hints once it has measured the content.
        hints = harness.poll(lambda: app.size_hints() if app.size_hints()["min"] else None,
                             what="the window's minimum size hint")
        self.assertEqual(hints["min"], (900, 600))
        self.assertIsNone(hints["max"])
        # The page fills the window's width; on Linux the menu bar takes a strip at the top.
        self.assertEqual(page["width"], 1280)
        self.assertLessEqual(page["height"], 820)
        self.assertGreater(page["height"], 760)
        harness.poll(lambda: app.focused_window() == app.window(), what="the window to have the focus")
        self.assertEqual(len(app.windows()), 1)

    def test_cannot_be_made_smaller_than_the_minimum_but_larger(self):
        app = self.launch()
        self.wait_report("size")
        app.resize(500, 400)
        harness.poll(lambda: app.size() == (900, 600), what="the window to keep its minimum size")
        app.resize(1500, 950)
        harness.poll(lambda: app.size() == (1500, 950), what="the window to grow")

    def test_opens_again_at_its_size_after_a_resize_and_close_ends_with_zero(self):
        app = self.launch()
        self.wait_report("size")
        app.resize(1000, 700)
        harness.poll(lambda: app.size() == (1000, 700), what="the resize")
        self.assertEqual(self.close_and_wait(app), 0)

        again = self.launch()
        self.wait_report("size", count=2)
        self.assertEqual(again.size(), (1280, 820))
        self.assertEqual(self.close_and_wait(again), 0)


class FirstRequest(VantrelTestCase):
    root_page = "blank.html"

    def test_is_a_plain_get_with_the_engine_user_agent(self):
        self.launch()
        self.wait_report("loaded")
        first = self.server.requests()[0]
        self.assertEqual((first.scheme, first.method, first.host, first.path),
                         ("https", "GET", DASHBOARD_HOST, "/"))
        self.assertEqual(first.body, b"")
        names = {name.lower() for name, _ in first.headers}
        self.assertLessEqual(names, ENGINE_HEADERS, f"headers beyond the engine's own: {first.headers}")
        agent = first.header("User-Agent")
        self.assertRegex(agent, ENGINE_USER_AGENT)
        self.assertNotIn("Vantrel", agent)


class PageTitle(VantrelTestCase):
    root_page = "title.html"

    def test_page_title_changes_leave_the_window_title(self):
        app = self.launch()
        self.assertEqual(self.wait_report("title"), "Renamed again")
        self.assertEqual(app.title(), "Vantrel")


class Persistence(VantrelTestCase):
    root_page = "persist.html"

    def test_cookies_and_local_storage_survive_a_restart(self):
        # The dashboard signs in with a cookie of its own as well.
        def sign_in(request):
            return html('<!doctype html><script src="/report.js"></script>'
                        '<script>report("signed-in", true)</script>',
                        [("Set-Cookie", "server_session=abc123; Max-Age=86400; Secure; HttpOnly; Path=/")])
        self.server.add_route("/sign-in", sign_in)

        first = self.launch()
        self.assertEqual(self.wait_report("found"), {"cookie": "", "stored": None})
        self.wait_report("stored")
        self.assertIsNone(self.server.requests(path="/")[0].header("Cookie"))
        self.assertEqual(self.close_and_wait(first), 0)

        # Second run: the server sets its cookie (in a frame, as a sign-in call of the dashboard would);
        # third run: everything is still there.
        self.server.add_route("/", html('<!doctype html><iframe src="/sign-in"></iframe>'))
        second = self.launch()
        self.wait_report("signed-in")
        self.assertEqual(self.close_and_wait(second), 0)

        self.server.set_root("persist.html")
        self.launch()
        found = self.wait_report("found", count=2)
        self.assertEqual(found["stored"], "kept-across-runs")
        self.assertIn("page_session=signed-in", found["cookie"])
        last_request = self.server.requests(path="/")[-1]
        self.assertIn("server_session=abc123", last_request.header("Cookie") or "")
        self.assertIn("page_session=signed-in", last_request.header("Cookie") or "")


def usable_gpu_device():
    """Whether this user may open a device a GL driver renders with, by the program's own rule (a DRM render
    node, NVIDIA's control device or WSL's GPU device): then the engine's own GL choices stand."""
    candidates = ["/dev/nvidiactl", "/dev/dxg"]
    try:
        candidates += [os.path.join("/dev/dri", n) for n in os.listdir("/dev/dri") if n.startswith("renderD")]
    except OSError:
        pass
    return any(os.access(path, os.R_OK | os.W_OK) for path in candidates)


class DrawingWithoutGpu(VantrelTestCase):
    root_page = "webgl.html"

    # Files of a GL driver: the loader's vendor library, the software rasteriser and its compiler.
    GL_DRIVER = ("libEGL_mesa", "swrast_dri", "libLLVM", "libgallium")

    def test_pages_and_webgl_draw_and_no_gl_driver_is_loaded_in_the_window_process(self):
        app = self.launch()
        page = self.wait_report("webgl")
        # WebGL works in the web process: the canvas was cleared to its green and reads back as such.
        self.assertEqual(page["pixel"], [0, 153, 0, 255])
        # The window shows the page's frames: the canvas's green is on screen, below the menu bar.
        top = app.size()[1] - page["innerHeight"]
        shot = os.path.join(self.tmp, "webgl.png")

        def canvas_colour():
            data = subprocess.run(["convert", app.screenshot(shot), "-crop", f"1x1+150+{top + 100}", "+repage",
                                   "-depth", "8", "rgb:-"], check=True, capture_output=True, timeout=60).stdout
            return tuple(data) if tuple(data) == (0, 153, 0) else None

        harness.poll(canvas_colour, what="the canvas's green on screen")
        if usable_gpu_device():
            self.skipTest("this machine has a GPU device: the GL driver is the engine's to load")
        with open(f"/proc/{app.pid}/maps") as maps:
            loaded = {line.split()[-1] for line in maps if any(name in line for name in self.GL_DRIVER)}
        self.assertEqual(loaded, set())
        self.assertEqual(self.close_and_wait(app), 0)


if __name__ == "__main__":
    harness.main()
