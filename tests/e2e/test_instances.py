"""One instance per user: a second start brings the running window to the front and ends with status 0,
through the session bus where there is one and through the lock beside the website data where there is
none. The website data the first instance wrote is intact afterwards, and neither start prints anything."""

import harness
import x11
from harness import VantrelTestCase, poll


class SecondStart(VantrelTestCase):
    root_page = "persist.html"

    def second_start_presents_the_first(self):
        first = self.launch()
        self.wait_report("stored")
        window = first.window()
        # Another application is in front: nothing has the keyboard focus.
        x11.focus_nothing(self.xvfb.display)
        poll(lambda: first.focused_window() != window, what="the focus to leave the window")

        second = self.launch(wait_window=False)
        self.assertEqual(second.wait_exit(), 0)
        self.assertEqual(poll(lambda: first.focused_window() == window, what="the first window in front"),
                         True)
        self.assertTrue(first.running())
        self.assertEqual(first.windows(), [window])
        # The second start never loaded the dashboard: only the first one's request arrived.
        self.assertEqual(len(self.server.requests(path="/")), 1)
        self.assertEqual(self.close_and_wait(first), 0)

        # What the first instance stored is still there for the next run.
        self.launch()
        found = self.wait_report("found", count=2)
        self.assertEqual(found["stored"], "kept-across-runs")
        self.assertIn("page_session=signed-in", found["cookie"])
        for app in self.apps[:2]:
            self.assertEqual(app.own_stderr, [], f"run {app.pid} wrote to stderr")

    def test_with_a_session_bus(self):
        self.start_session_bus()
        self.second_start_presents_the_first()

    def test_without_a_session_bus(self):
        self.second_start_presents_the_first()


class QuietRun(VantrelTestCase):
    root_page = "persist.html"

    def start_and_close(self):
        app = self.launch()
        self.wait_report("stored")
        self.assertEqual(self.close_and_wait(app), 0)
        self.assertEqual(app.own_stderr, [])

    def test_a_normal_start_and_close_print_nothing(self):
        self.start_and_close()

    def test_with_a_session_bus_as_well(self):
        self.start_session_bus()
        self.start_and_close()


if __name__ == "__main__":
    harness.main()
