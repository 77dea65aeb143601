"""A page whose content process ends comes back by itself, also when it ends before the first page has
arrived; repeated losses are spaced out."""

import os
import time

import harness
import server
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



class ContentProcessLossBeforeTheFirstPage(VantrelTestCase):
    def test_the_dashboard_loads_once_its_held_back_answer_comes(self):
        with open(os.path.join(server.PAGES_DIR, "crash.html"), encoding="utf-8") as f:
            held = server.Held(server.html(f.read()))
        self.addCleanup(held.release)
        self.server.add_route("/", held)
        app = self.launch()
        self.server.wait_request(path="/")

        # The content process ends while the first answer is still held back: there is no page to
        # reload, so the window asks for the start address again.
        app.kill_web_process()
        self.server.wait_request(path="/", count=2)
        held.release()
        self.assertIn("dashboard.corp-example.test", self.wait_report("loaded")["href"])
        self.assertTrue(app.running())
        self.assertEqual(self.close_and_wait(app), 0)


if __name__ == "__main__":
    harness.main()
