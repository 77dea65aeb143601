"""The accessibility bus. Screen readers find a program's windows on a bus of their own, whose address the
session bus gives under the name org.a11y.Bus (a desktop's accessibility launcher owns the name, or the
session bus starts it on demand). Where the session offers it, the program looks it up, so assistive
technologies reach the window; where it does not (a minimal install without the launcher), nothing is
printed about its absence. The private session buses here offer only what each test puts on them, so the
result does not depend on what the machine has installed."""

import os
import subprocess

import harness
from harness import ACCESSIBILITY_BUS_STUB, VantrelTestCase, poll


class AccessibilityBus(VantrelTestCase):
    root_page = "persist.html"

    def start_and_close(self):
        app = self.launch()
        self.wait_report("stored")
        self.assertEqual(self.close_and_wait(app), 0)
        return app

    def accessibility_bus(self):
        """A second private bus standing for the accessibility bus; returns its address."""
        return self.start_bus("a11y-bus")

    def lookups(self):
        """The process ids that asked the session bus for the accessibility bus's address."""
        try:
            with open(os.path.join(self.tmp, "a11y-lookups.txt"), encoding="utf-8") as f:
                return [int(line.split()[1]) for line in f if line.startswith("GetAddress ")]
        except FileNotFoundError:
            return []

    def test_a_session_without_one_prints_nothing(self):
        self.start_session_bus()
        app = self.start_and_close()
        self.assertEqual(app.own_stderr, [])

    def test_a_session_whose_launcher_runs_is_used(self):
        address = self.accessibility_bus()
        self.start_session_bus()
        log = os.path.join(self.tmp, "a11y-lookups.txt")
        stub = subprocess.Popen([ACCESSIBILITY_BUS_STUB, log, address],
                                env=dict(os.environ, DBUS_SESSION_BUS_ADDRESS=self.session_bus_address))

        def stop():
            stub.terminate()
            stub.wait(10)
        self.addCleanup(stop)
        poll(lambda: self.name_has_owner("org.a11y.Bus"), what="the stand-in launcher on the session bus")
        app = self.start_and_close()
        self.assertIn(app.pid, self.lookups(), "the program looked up the accessibility bus")

    def test_a_session_that_starts_its_launcher_on_demand_is_used(self):
        address = self.accessibility_bus()
        log = os.path.join(self.tmp, "a11y-lookups.txt")
        self.start_session_bus(services={"org.a11y.Bus": f"{ACCESSIBILITY_BUS_STUB} {log} {address}"})
        self.assertFalse(self.name_has_owner("org.a11y.Bus"))
        app = self.start_and_close()
        self.assertIn(app.pid, self.lookups(), "the program looked up the accessibility bus")

    def name_has_owner(self, name):
        r = subprocess.run(["dbus-send", f"--bus={self.session_bus_address}", "--print-reply",
                            "--dest=org.freedesktop.DBus", "/org/freedesktop/DBus",
                            "org.freedesktop.DBus.NameHasOwner", f"string:{name}"],
                           capture_output=True, text=True, timeout=harness.TIMEOUT)
        return "boolean true" in r.stdout


if __name__ == "__main__":
    harness.main()
