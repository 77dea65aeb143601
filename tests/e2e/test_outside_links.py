"""Outside links while the launcher is slow: the launcher may run as long as the browser it starts (a desktop
that xdg-open does not know), and the window must go on drawing and answering meanwhile. Launchers are
collected when they end, and a page that sends itself outside in a loop runs only a bounded number of them
at once, the rest following in order."""

import os

import harness
import server
from harness import VantrelTestCase, poll

# The bound on launchers running at once (LauncherQueue::kMaxRunning, documented in the README).
MAX_RUNNING = 4


def process_state(pid):
    """The state letter of a process ("Z" for a zombie), or None once it is gone."""
    try:
        with open(f"/proc/{pid}/stat", "r") as f:
            stat = f.read()
    except OSError:
        return None
    return stat[stat.rindex(")") + 2]


class SlowLauncher(VantrelTestCase):
    root_page = "launchers/index.html"
    extra_env = {"VANTREL_E2E_LAUNCH_SECONDS": "20"}

    def test_the_window_answers_while_the_launcher_runs(self):
        app = self.launch()
        self.wait_report("index")
        width, height = app.size()
        app.click(width // 2, height * 3 // 10)
        self.assertEqual(self.wait_launcher_calls(1), [["https://outside.example.test/slow"]])
        launcher = [pid for event, pid in self.launcher_events() if event == "start"][0]

        # With the launcher still running, an in-domain click loads and Quit ends the program.
        app.click(width // 2, height * 8 // 10)
        self.wait_report("inside")
        app.key("ctrl+q")
        self.assertEqual(app.wait_exit(), 0)
        self.assertNotIn(("end", launcher), self.launcher_events(), "the launcher ended before the window answered")
        os.kill(launcher, 15)


class LauncherStorm(VantrelTestCase):
    extra_env = {"VANTREL_E2E_LAUNCH_SECONDS": "2"}

    def test_launchers_are_bounded_collected_and_none_is_lost(self):
        count = 3 * MAX_RUNNING
        self.server.add_route("/", server.redirect(f"/launchers/index.html?storm={count}"))
        app = self.launch()
        self.wait_report("storm-sent")

        # The window answers during the storm: an in-domain click loads.
        width, height = app.size()
        app.click(width // 2, height * 8 // 10)
        self.wait_report("inside")

        # Every address reaches the launcher, in order (launchers started together may record themselves
        # in either order, but never one from a later turn before an earlier one).
        addresses = [f"https://outside.example.test/storm/{i}" for i in range(count)]
        calls = [call[0] for call in self.wait_launcher_calls(count, timeout=harness.TIMEOUT + 20)]
        self.assertEqual(sorted(calls), sorted(addresses))
        for position, address in enumerate(calls):
            self.assertLess(addresses.index(address), position + MAX_RUNNING, calls)

        # Never more than the bound at once: a launcher starts only after an earlier one has ended.
        def all_ended():
            events = self.launcher_events()
            return events if sum(1 for e, _ in events if e == "end") == count else None
        events = poll(all_ended, timeout=harness.TIMEOUT + 20, what="every launcher to end")
        running = peak = 0
        for event, _ in events:
            running += 1 if event == "start" else -1
            peak = max(peak, running)
        self.assertEqual(peak, MAX_RUNNING)

        # Each ended launcher is collected: none is left as a zombie under the program.
        pids = [pid for event, pid in events if event == "start"]
        poll(lambda: all(process_state(pid) in (None,) for pid in pids), what="the launchers to be collected")
        self.assertTrue(app.running())
        self.assertEqual(self.close_and_wait(app), 0)


if __name__ == "__main__":
    harness.main()
