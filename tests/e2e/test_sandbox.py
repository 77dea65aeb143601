"""Where no namespace can be made (user namespaces restricted by AppArmor or switched off, or a container
without the right to make namespaces), the engine's web-process sandbox cannot start. The program then
writes one line naming the cause and the remedy, shows a window saying that the web engine could not
start, and ends with status 1 when that window is closed or its Quit button pressed. It never crashes
and never loads the dashboard. The program runs under helpers/deny_namespaces.c, a seccomp filter that
makes every clone() and unshare() asking for a new namespace fail."""

import os
import subprocess

import harness
from harness import DENY_NAMESPACES, VantrelTestCase, poll


class NoNamespaces(VantrelTestCase):
    wrapper = (DENY_NAMESPACES,)

    def setUp(self):
        if not DENY_NAMESPACES:
            self.skipTest("no deny-namespaces helper (run through ctest)")
        super().setUp()

    def window_text(self, app):
        shot = app.screenshot(os.path.join(self.tmp, "window.png"))
        big = os.path.join(self.tmp, "window-big.png")
        subprocess.run(["convert", shot, "-colorspace", "gray", "-resize", "200%", big], check=True,
                       capture_output=True, timeout=60)
        text = subprocess.run(["tesseract", big, "-"], check=True, capture_output=True, text=True,
                              timeout=120).stdout
        return " ".join(text.split())

    def explains(self, close):
        app = self.launch()
        self.assertEqual(app.title(), "Vantrel")
        self.assertRegex(poll(lambda: (lambda t: t if "could not start" in t else None)(self.window_text(app)),
                              what="the window's text"), r"(?i)the web engine could not start")
        close(app)
        self.assertEqual(app.wait_exit(), 1)
        lines = app.stderr.splitlines()
        self.assertEqual(len(lines), 1, f"one line on stderr, found:\n{app.stderr}")
        # The cause, in bubblewrap's own words, and the remedy.
        self.assertRegex(lines[0], r"^Vantrel cannot start its web engine: the engine's sandbox cannot create its "
                                   r"namespaces here \(bwrap: .+\)\. To fix this, .*user namespaces")
        # The dashboard was never asked for: nothing ran outside the sandbox.
        self.assertEqual(self.server.requests(), [])
        return app

    def test_closing_the_window_ends_with_1(self):
        self.explains(lambda app: app.close())

    def test_quit_ends_with_1(self):
        self.explains(lambda app: app.key("Return"))

    def test_without_the_filter_the_same_program_starts(self):
        # The filter is what stops it: the same environment without it shows the dashboard.
        self.wrapper = ()
        app = self.launch()
        self.wait_report("loaded")
        self.assertEqual(self.close_and_wait(app), 0)
        self.assertEqual(app.own_stderr, [])


if __name__ == "__main__":
    harness.main()
