"""No frame can open a print dialog: a frame's own print and the engine's print reached through a frame
return at once, print nothing and open no window; the main frame's window.print is refused."""

import harness
from harness import VantrelTestCase


class PrintFromFrames(VantrelTestCase):
    root_page = "print.html"

    def test_frame_print_opens_no_window_and_the_page_still_answers(self):
        app = self.launch()
        self.assertEqual(self.wait_report("frame-print"), "returned")
        self.assertEqual(self.wait_report("frame-print-on-main"), "returned")
        self.assertTrue(self.wait_report("main-print").startswith("rejected: "))
        self.assertEqual(app.windows(), [app.window()])
        app.click(300, 400)
        self.assertEqual(self.wait_report("click"), "answered")
        self.assertEqual(app.windows(), [app.window()])
        self.assertEqual(self.close_and_wait(app), 0)
        self.assertNotIn("CRITICAL", app.stderr)


if __name__ == "__main__":
    harness.main()
