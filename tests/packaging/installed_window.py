#!/usr/bin/env python3
"""Runs inside tests/e2e/run_isolated.sh (started by package_test.py install): the installed program of
the package, on the test dashboard, with the user's home that package_test.py keeps for the purge check."""
import os

import harness
import x11
from harness import VantrelTestCase


class InstalledProgram(VantrelTestCase):
    root_page = "blank.html"

    def setUp(self):
        super().setUp()
        self.home = os.environ["VANTREL_PACKAGE_TEST_HOME"]

    def test_window_on_the_dashboard_then_quit(self):
        app = self.launch()
        self.assertEqual(self.wait_report("loaded"), harness.START_URL)
        # Desktops match a window to its desktop entry by WM_CLASS; the entry names it in StartupWMClass.
        wm_class = x11.class_hint(self.xvfb.display, app.window())
        print("WM_CLASS:", wm_class)
        self.assertIn(os.environ["VANTREL_PACKAGE_STARTUP_WM_CLASS"], wm_class or ())
        app.key("ctrl+q")
        self.assertEqual(app.wait_exit(), 0)


if __name__ == "__main__":
    harness.main()
