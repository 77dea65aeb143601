"""The keyboard in the page: Tab moves through links; the zoom shortcuts and Ctrl+scroll do nothing."""

import harness
from harness import VantrelTestCase

CENTRE = (640, 400)


class TabThroughLinks(VantrelTestCase):
    root_page = "links.html"

    def test_tab_moves_the_focus_through_links(self):
        app = self.launch()
        self.wait_report("ready")
        app.key("Tab")
        self.assertEqual(self.wait_report("focus"), "first")
        app.key("Tab")
        self.assertEqual(self.wait_report("focus", count=2), "second")


class Zoom(VantrelTestCase):
    root_page = "zoom.html"

    def test_zoom_keys_and_control_scroll_do_not_zoom(self):
        app = self.launch()
        start = self.wait_report("zoom-start")
        app.move_mouse(*CENTRE)
        app.key("ctrl+plus", "ctrl+equal", "ctrl+minus", "ctrl+plus", "ctrl+KP_Add")
        app._xdotool("keydown", "ctrl")
        app._xdotool("click", "--repeat", 3, 4)
        app._xdotool("keyup", "ctrl")
        app.click(*CENTRE)
        after = self.wait_report("zoom-after")
        self.assertEqual(after, start)
        self.assertEqual(self.server.reports("resized"), [])


if __name__ == "__main__":
    harness.main()
