"""The program on Wayland, as on a desktop without X: a headless sway of the test's own (wayland.py), with no
Xwayland. The window is a native Wayland one (xdg-shell) and its page is drawn; a refusal's notice and the
sign-in pop-up appear; a second start hands over to the first; and a start and a quit print nothing, with a
session bus that has no desktop portal and with no session bus at all. Everything is driven by keys: the
compositor has no pointer."""

import os
import re
import subprocess

import harness
import server
from harness import DASHBOARD_HOST, VantrelTestCase, poll
import test_sign_in_popup as popup_flow

FILE_NOTICE = r"doesn.t save files\. Open it in your browser to download it"
NEW_WINDOW_NOTICE = r"shows the dashboard in one window"
PAGE_COLOUR = (0x1E, 0x8C, 0x5A)  # keys.html's background


class WaylandTestCase(VantrelTestCase):
    session = "wayland"

    def read_top(self, app):
        """The words across the top of the window (the menu bar and a notice), read off a picture of it."""
        shot = app.screenshot(os.path.join(self.tmp, "top.png"))
        big = os.path.join(self.tmp, "top-big.png")
        subprocess.run(["convert", shot, "-crop", "10000x140+0+0", "+repage", "-colorspace", "gray",
                        "-resize", "300%", "-threshold", "60%", big], check=True, capture_output=True, timeout=60)
        return subprocess.run(["tesseract", big, "-"], check=True, capture_output=True, text=True,
                              timeout=120).stdout

    def wait_text(self, app, pattern):
        return poll(lambda: re.search(pattern, " ".join(self.read_top(app).split()), re.I),
                    what=f"{pattern!r} on the screen")

    def notice_shown(self, app, page):
        """Whether a notice covers the top of the web view, where the page is all its colour: one row of
        pixels, quick enough to follow a notice that goes."""
        shot = app.screenshot(os.path.join(self.tmp, "band.png"))
        top = app.geometry()[3] - page["height"]
        row = subprocess.run(["convert", shot, "-crop", f"600x1+0+{top + 6}", "+repage", "-depth", "8", "rgb:-"],
                             check=True, capture_output=True, timeout=60).stdout
        return any(tuple(row[i:i + 3]) != PAGE_COLOUR for i in range(0, len(row), 3))

    def page_share(self, app, colour):
        """The share of the window's pixels that have `colour`."""
        shot = app.screenshot(os.path.join(self.tmp, "window.png"))
        data = subprocess.run(["convert", shot, "-depth", "8", "rgb:-"], check=True, capture_output=True,
                              timeout=60).stdout
        pixels = len(data) // 3
        same = sum(1 for i in range(0, pixels * 3, 3) if tuple(data[i:i + 3]) == colour)
        return same / pixels

    def assert_quiet(self, app):
        self.assertEqual(app.own_stderr, [], f"run {app.pid} wrote to stderr")


class Window(WaylandTestCase):
    root_page = "keys.html"

    def setUp(self):
        super().setUp()
        self.server.add_route("/files/export.csv", server.attachment("export.csv", b"a,b\n1,2\n", "text/csv"))

    def test_a_native_window_draws_its_page_and_shows_notices(self):
        app = self.launch()
        view = app.view()
        self.assertEqual(view["shell"], "xdg_shell")
        self.assertEqual(view["name"], "Vantrel")
        page = self.wait_report("drawn")
        # The page fills the window below the menu bar: most of the picture is its colour.
        share = poll(lambda: (lambda s: s if s > 0.8 else None)(self.page_share(app, PAGE_COLOUR)),
                     what="the page's colour in the window")
        self.assertGreater(share, 0.8)
        self.assertIn("Vantrel", self.read_top(app))

        self.assertFalse(self.notice_shown(app, page))

        # A link to a file, followed from the keyboard: refused, and the notice says so.
        app.key("f")
        self.assertEqual(self.wait_report("key"), "f")
        self.server.wait_request(DASHBOARD_HOST, "/files/export.csv")
        self.wait_text(app, FILE_NOTICE)
        self.assertTrue(self.notice_shown(app, page))
        # A link that asks for a new window, followed with Return: refused too, with its own notice; the page
        # stays. A different notice replaces one on screen only some seconds after it came, so this one waits
        # until the first has gone by itself.
        poll(lambda: not self.notice_shown(app, page), what="the file notice to go")
        app.key("Return")
        self.assertEqual(self.wait_report("key", count=2), "Enter")
        self.wait_text(app, NEW_WINDOW_NOTICE)
        self.assertEqual(self.server.requests(DASHBOARD_HOST, "/reports/q3"), [])
        self.assertEqual(app.windows(), [view["id"]])
        self.assertEqual(len(self.server.reports("drawn")), 1)
        self.assertEqual(self.launcher_calls(), [])
        self.assertEqual(self.close_and_wait(app), 0)
        self.assert_quiet(app)


class QuietStart(WaylandTestCase):
    root_page = "persist.html"

    def start_and_leave(self, leave):
        app = self.launch()
        self.wait_report("stored")
        leave(app)
        self.assertEqual(app.wait_exit(), 0)
        self.assert_quiet(app)

    def test_without_a_session_bus(self):
        # The engine's web process finds no bus to ask for the desktop's settings.
        self.start_and_leave(lambda app: app.close())

    def test_with_a_session_bus_without_a_desktop_portal(self):
        self.start_session_bus()
        self.start_and_leave(lambda app: app.close())

    def test_quit_from_the_keyboard(self):
        self.start_session_bus()
        self.start_and_leave(lambda app: app.key("ctrl+q"))


class OwnLinesGetOut(WaylandTestCase):
    """What the program itself has to say passes the relay of its standard error stream unchanged: where the
    engine's sandbox cannot make its namespaces, its one line naming cause and remedy (as test_sandbox.py
    has it on X11)."""

    wrapper = (harness.DENY_NAMESPACES,)

    def setUp(self):
        if not harness.DENY_NAMESPACES:
            self.skipTest("no deny-namespaces helper (run through ctest)")
        super().setUp()

    def test_the_sandbox_line_and_status_1(self):
        app = self.launch()
        self.assertEqual(app.view()["shell"], "xdg_shell")
        self.wait_text(app, r"could not start")
        app.close()
        self.assertEqual(app.wait_exit(), 1)
        lines = app.stderr.splitlines()
        self.assertEqual(len(lines), 1, f"one line on stderr, found:\n{app.stderr}")
        self.assertRegex(lines[0], r"^Vantrel cannot start its web engine: the engine's sandbox cannot create its "
                                   r"namespaces here \(bwrap: .+\)\. To fix this, .*user namespaces")


class OneInstance(WaylandTestCase):
    root_page = "persist.html"

    def second_start_hands_over(self):
        first = self.launch()
        self.wait_report("stored")
        window = first.window()
        second = self.launch(wait_window=False)
        self.assertEqual(second.wait_exit(), 0)
        self.assertTrue(first.running())
        self.assertEqual(first.windows(), [window])
        self.assertEqual(second.views(), [])
        # The second start never loaded the dashboard: only the first one's request arrived.
        self.assertEqual(len(self.server.requests(path="/")), 1)
        self.assertEqual(self.close_and_wait(first), 0)
        for app in (first, second):
            self.assert_quiet(app)

    def test_with_a_session_bus(self):
        self.start_session_bus()
        self.second_start_hands_over()

    def test_without_a_session_bus(self):
        self.second_start_hands_over()


class SignInPopup(WaylandTestCase):
    """The sign-in build's pop-up, as tests/e2e/test_sign_in_popup.py has it on X11: its own native window,
    titled with the provider's host, signed in through from the keyboard."""

    build = "sign-in"
    root_page = None
    serve_dashboard_and_provider = popup_flow.PopupSignIn.serve_dashboard_and_provider
    cookies = staticmethod(popup_flow.PopupSignIn.cookies)
    callback = popup_flow.PopupSignIn.callback
    whoami = popup_flow.PopupSignIn.whoami
    provider_login = popup_flow.PopupSignIn.provider_login

    def setUp(self):
        super().setUp()
        self.serve_dashboard_and_provider()

    def test_the_popup_is_a_window_of_its_own_and_signs_in(self):
        app = self.launch()
        main = app.window()
        self.wait_report("opener")
        app.key("p")
        self.assertEqual(self.wait_report("opened"), {"flow": "poll", "got": True})
        popup = poll(lambda: next((w for w in app.windows() if w != main), None), what="the pop-up window")
        self.assertEqual(app.view(popup)["shell"], "xdg_shell")
        poll(lambda: app.title(popup) == f"{popup_flow.LOCK} {popup_flow.PROVIDER}", what="the pop-up's title")
        self.wait_report("provider")
        # Tab to the provider's button, Return to sign in.
        app.key("Tab", "Return", window=popup)
        self.assertEqual(self.wait_report("signed-in"),
                         {"flow": "poll", "code": popup_flow.CODE, "session": "dana", "closed": True})
        poll(lambda: app.windows() == [main], what="the pop-up's window to go")
        self.assertEqual(self.launcher_calls(), [])
        self.assertEqual(self.close_and_wait(app), 0)
        self.assert_quiet(app)


if __name__ == "__main__":
    harness.main()
