"""A page whose content process ends comes back by itself; repeated losses are spaced out."""

import time

import harness
from harness import VantrelTestCase


class ContentProcessLoss(VantrelTestCase):
    root_page = "crash.html"

    def test_killed_web_process_brings_the_page_back_then_reloads_are_spaced_out(self):
        app = self.launch()
        self.wait_report("loaded")
        first = app.kill_web_process()

        # The first loss: reloaded at once, in a new content process.
        self.wait_report("loaded", count=2)
        second = harness.poll(lambda: [p for p in app.web_process_pids() if p not in first],
                              what="a new web process")
        self.assertTrue(app.running())

        # A second loss right after: the reload waits (a second), but comes.
        killed_at = time.monotonic()
        app.kill_web_process()
        self.wait_report("loaded", count=3)
        self.assertGreaterEqual(time.monotonic() - killed_at, 0.9)
        self.assertNotIn(second[0], app.web_process_pids())
        self.assertEqual(app.title(), "Vantrel")
        self.assertEqual(self.close_and_wait(app), 0)


if __name__ == "__main__":
    harness.main()
