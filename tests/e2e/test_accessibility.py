"""Screen readers, end to end. They find a program's windows on an accessibility bus of their own, whose
address the session bus gives under the name org.a11y.Bus (a desktop's accessibility launcher owns the
name, or the session bus starts it on demand). Where the session offers it, the program looks it up, so
assistive technologies reach the window; where it does not (a minimal install without the launcher),
nothing is printed about its absence. The private session buses of the first tests offer only what each
test puts on them, so the result does not depend on what the machine has installed.

The rest read the window as a screen reader does, through AT-SPI on the real accessibility bus
(at-spi2-core's launcher and registry): the window, its menu bar and its notices by name and role, the
events that make a screen reader speak, and, where GTK can hang the engine's page into the window's tree
(GTK 4.14 and newer), the page itself. Where it cannot, a screen reader's user is told so in the window."""

import base64
import os
import subprocess
import time

import harness
import server
import sheet
from harness import ACCESSIBILITY_BUS_STUB, DASHBOARD_HOST, START_URL, VantrelTestCase, accessibles, poll

GTK = harness.gtk_version()
# GtkAtSpiSocket, through which the engine hangs the page's tree under the web view, came with GTK 4.14;
# so did gtk_accessible_announce(), the one way for a widget to be read out as it appears.
PAGE_REACHABLE = GTK >= (4, 14)
NO_PAGE = (f"GTK {GTK[0]}.{GTK[1]} has no socket for another process's accessible tree (GtkAtSpiSocket came "
           f"with GTK 4.14): the engine's page is not part of the window's tree, which screen readers read")
NO_ANNOUNCEMENT = (f"GTK {GTK[0]}.{GTK[1]} sends no event when a widget appears (gtk_accessible_announce() "
                   f"came with GTK 4.14): screen readers find its text in the window's tree")
PRINT_NOTICE = "Printing isn't available in Vantrel. Open this page in your browser to print it."
SCREEN_READER_NOTICE = ("Your screen reader can't read the dashboard on this version of Linux. Debian 13, Ubuntu "
                        "24.04 and newer releases can. Until then, you can open the dashboard in your browser.")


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


class ScreenReaders(VantrelTestCase):
    root_page = "accessible.html"

    def launch_read(self, screen_reader=False):
        """The program on a desktop's accessibility bus, its page loaded; returns (app, its frame)."""
        self.start_accessibility_bus(screen_reader)
        self.events = self.record_accessible_events()
        app = self.launch()
        self.wait_report("ready")
        frame = self.wait_accessible(app, "the window", role="frame", name="Vantrel")
        return app, frame

    def alerts(self, app):
        return [a["name"] for a in accessibles(self.accessible_tree(app), role="alert")]

    def focused(self, node):
        return "focused" in node["states"]

    def buttons(self, node):
        # AT-SPI names the role "push button", newer releases of it "button".
        return [n for n in accessibles(node) if n["role"] in ("push button", "button")]

    def test_the_window_its_menu_bar_and_a_notice_by_name_and_role(self):
        app, frame = self.launch_read()
        bars = list(accessibles(frame, role="menu bar"))
        self.assertEqual([bar["name"] for bar in bars], ["Vantrel"])
        self.assertEqual([item["name"] for item in accessibles(bars[0], role="menu item")],
                         ["Vantrel", "File", "Edit", "View", "Window", "Help"])
        # The switch is off: nothing to tell, and no notice until the page asks for something refused.
        self.assertEqual(self.alerts(app), [])

        app.key("p")
        self.wait_report("printed")
        alert = self.wait_accessible(app, "the notice", role="alert", name=PRINT_NOTICE)
        self.assertEqual([(b["name"], self.focused(b)) for b in self.buttons(alert)],
                         [("Open in Browser", False), ("Dismiss", False)])
        with self.subTest("the notice is read out as it appears"):
            if not PAGE_REACHABLE:
                self.skipTest(NO_ANNOUNCEMENT)
            self.events.wait(lambda e: e["type"] == "object:announcement" and e["any_data"] == PRINT_NOTICE,
                             "the notice's announcement")
        self.assertEqual(self.close_and_wait(app), 0)

    def test_the_page_its_heading_link_and_field_and_tab_through_it(self):
        if not PAGE_REACHABLE:
            self.skipTest(NO_PAGE)
        app, frame = self.launch_read()
        page = self.wait_accessible(app, "the page in the window's tree", role="document web",
                                    name="Team dashboard")
        self.assertIn("Weekly numbers", [n["name"] for n in accessibles(page, role="heading")])
        self.assertIn("This week's report", [n["name"] for n in accessibles(page, role="link")])
        self.assertIn("Ticket number", [n["name"] for n in accessibles(page, role="entry")])

        def focus_event(role, name):
            return self.events.wait(
                lambda e: (e["type"] == "object:state-changed:focused" and e["detail1"] == 1 and e["source"]
                           and (e["source"]["role"], e["source"]["name"]) == (role, name)),
                f"focus on the {role} {name!r}")
        app.key("Tab")
        self.assertEqual(self.wait_report("focus"), "first")
        link = focus_event("link", "This week's report")
        # Reached from the window, as a screen reader walks up from what has the focus.
        self.assertIn(["frame", "Vantrel"], link["ancestors"])
        app.key("Tab")
        self.assertEqual(self.wait_report("focus", count=2), "ticket")
        focus_event("entry", "Ticket number")
        self.assertEqual(self.close_and_wait(app), 0)

    def test_a_screen_reader_on_at_start_is_told_where_the_page_is_out_of_its_reach(self):
        app, frame = self.launch_read(screen_reader=True)
        if PAGE_REACHABLE:
            self.wait_accessible(app, "the page in the window's tree", role="document web")
            self.assertEqual(self.alerts(app), [], "nothing to tell where screen readers read the page")
            return
        alert = self.wait_accessible(app, "the screen-reader notice", role="alert", name=SCREEN_READER_NOTICE)
        # GTK cannot announce it here: the keys go to its first button, which a screen reader reads with
        # the notice it lies in.
        buttons = self.buttons(alert)
        self.assertEqual([(b["name"], self.focused(b)) for b in buttons],
                         [("Open in Browser", True), ("Dismiss", False)])
        # It stays until the user acts: the dashboard goes to the browser, and the keys back to the page.
        app.key("Return")
        self.assertEqual(self.wait_launcher_calls(1), [[START_URL]])
        poll(lambda: self.alerts(app) == [], what="the notice to close")
        # GTK before 4.14 names the web view, which has no name of its own, by its class.
        view = next(accessibles(self.accessible_tree(app), name="WebKitWebView"))
        self.assertTrue(self.focused(view), view)
        self.assertEqual(self.close_and_wait(app), 0)

    def test_a_screen_reader_switched_on_later_is_told_once(self):
        app, frame = self.launch_read(screen_reader=False)
        self.assertEqual(self.alerts(app), [])
        self.set_screen_reader(True)
        if PAGE_REACHABLE:
            time.sleep(2)
            self.assertEqual(self.alerts(app), [], "nothing to tell where screen readers read the page")
            return
        self.wait_accessible(app, "the screen-reader notice", role="alert", name=SCREEN_READER_NOTICE)
        app.key("Tab", "Return")  # Dismiss
        poll(lambda: self.alerts(app) == [], what="the notice to close")
        self.assertEqual(self.launcher_calls(), [])
        self.set_screen_reader(False)
        self.set_screen_reader(True)
        time.sleep(2)
        self.assertEqual(self.alerts(app), [], "told once a run")
        self.assertEqual(self.close_and_wait(app), 0)

    def test_the_sign_in_sheet_is_a_dialog_read_with_its_text_and_the_keys_in_its_first_field(self):
        def basic(request):
            if request.header("Authorization") == "Basic " + base64.b64encode(b"alice:pw").decode():
                return server.html('<!doctype html><script src="/report.js"></script><script>report("in", 1)'
                                   '</script>')
            return server.Response(401, [("WWW-Authenticate", 'Basic realm="Staff area"')], b"")
        self.server.add_route("/", basic, host=DASHBOARD_HOST)
        self.start_accessibility_bus()
        events = self.record_accessible_events()
        app = self.launch()
        description = (f"https://{DASHBOARD_HOST} asks for a user name and password. "
                       "The site says: \u201cStaff area\u201d")
        dialog = self.wait_accessible(app, "the sign-in sheet", role="dialog", name="Sign In")
        self.assertEqual(dialog["description"], description)
        user = poll(lambda: next((n for n in accessibles(self.accessible_tree(app), name="User name")
                                  if n["role"] != "label" and self.focused(n)), None),
                    what="the keys in the user name field")
        self.assertEqual(user["role"], "text")
        self.assertEqual([n["role"] for n in accessibles(self.accessible_tree(app), name="Password")
                          if n["role"] != "label"], ["password text"])
        with self.subTest("the sheet is read out as it appears"):
            if not PAGE_REACHABLE:
                self.skipTest(NO_ANNOUNCEMENT)
            events.wait(lambda e: e["type"] == "object:announcement" and e["any_data"] == description,
                        "the sheet's announcement")
        sheet.sign_in(app, sheet.wait_sheet(app), "alice", "pw")
        self.wait_report("in")
        self.assertEqual(self.close_and_wait(app), 0)


if __name__ == "__main__":
    harness.main()
