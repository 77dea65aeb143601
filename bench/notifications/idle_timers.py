"""What a dashboard's timers cost while nothing else happens, on Linux: the CPU time of Vantrel's whole process
tree over a minute of idling, for a page without timers and for one that updates a clock every second. GLib
suspends no timers of a background window, so on Linux this is what a page's timers always cost (on macOS
WebKit decides how a hidden page's timers run).

Run inside the end-to-end tests' private network, with the test program:
  VANTREL_E2E_PROGRAM=build/default/tests/e2e/vantrel-e2e \\
    tests/e2e/run_isolated.sh python3 bench/notifications/idle_timers.py [seconds] [rounds]
"""

import os
import statistics
import sys
import time
import unittest

from harness import VantrelTestCase
from server import html

SECONDS = float(sys.argv[1]) if len(sys.argv) > 1 else 60
ROUNDS = int(sys.argv[2]) if len(sys.argv) > 2 else 3
TICKS = os.sysconf("SC_CLK_TCK")

PAGES = {
    "no timer": "<!doctype html><p>idle</p><script src=/report.js></script><script>report('up', 1)</script>",
    "1 s clock": ("<!doctype html><p id=t></p><script src=/report.js></script><script>report('up', 1);"
                  "setInterval(function () { document.getElementById('t').textContent = new Date(); }, 1000)"
                  "</script>"),
}


def tree_cpu_seconds(app):
    total = 0
    for pid in [app.pid] + [pid for pid, _ in app.descendants()]:
        try:
            with open(f"/proc/{pid}/stat") as f:
                fields = f.read().rsplit(")", 1)[1].split()
            total += int(fields[11]) + int(fields[12])  # utime, stime
        except OSError:
            pass
    return total / TICKS


class IdleTimers(VantrelTestCase):
    root_page = None

    def test_measure(self):
        results = {name: [] for name in PAGES}
        launches = 0
        for _ in range(ROUNDS):
            for name, page in PAGES.items():
                self.server.add_route("/", html(page))
                app = self.launch()
                launches += 1
                self.wait_report("up", count=launches)
                time.sleep(10)
                before = tree_cpu_seconds(app)
                time.sleep(SECONDS)
                used = tree_cpu_seconds(app) - before
                results[name].append(used / SECONDS * 60 * 1000)  # ms of CPU per minute
                self.close_and_wait(app)
        print(f"\nCPU time of the process tree, ms per minute of idling ({ROUNDS} rounds of {SECONDS:.0f} s):")
        for name, values in results.items():
            print(f"  {name}: median {statistics.median(values):.0f} [{min(values):.0f}-{max(values):.0f}]")


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1], verbosity=1)
