"""The dashboard window as a user sees it: its title, size and limits, its first request, its life."""

import harness
from harness import DASHBOARD_HOST, VantrelTestCase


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
        # The page fills the window's width; on Linux a menu bar may take a strip at the top.
        self.assertEqual(page["width"], 1280)
        self.assertLessEqual(page["height"], 820)
        self.assertGreater(page["height"], 760)
        harness.poll(lambda: app.focused_window() == app.window(), what="the window to have the focus")

    def test_cannot_be_made_smaller_than_the_minimum_but_larger(self):
        app = self.launch()
        self.wait_report("size")
        app.resize(500, 400)
        harness.poll(lambda: app.size() == (900, 600), what="the window to keep its minimum size")
        app.resize(1500, 950)
        harness.poll(lambda: app.size() == (1500, 950), what="the window to grow")


if __name__ == "__main__":
    harness.main()
