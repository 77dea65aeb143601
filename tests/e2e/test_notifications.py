"""Notifications and the badge, on a private session bus with a notification server made for the tests
(notification_server.c), which records what it is asked and can click: what the dashboard's notifications
look like when they arrive, tag and close, a click, who is refused, the rate limit, no server, the
launcher badge, and the build with notifications off."""

import json
import os
import subprocess

import harness
from harness import VantrelTestCase, poll
from server import Response

SERVER = os.environ.get("VANTREL_E2E_NOTIFICATION_SERVER", "")
IDENTIFIER = "com.corpexample.vantrel"


def script(text):
    return Response(200, [("Content-Type", "text/javascript; charset=utf-8")], text.encode())


class NotificationTestCase(VantrelTestCase):
    root_page = "notifications/page.html"
    with_server = True

    def setUp(self):
        super().setUp()
        if not SERVER:
            self.skipTest("no notification server (run through ctest)")
        self.start_session_bus()
        self.record_path = os.path.join(self.tmp, "notifications.jsonl")
        self.notifier = None
        if self.with_server:
            env = dict(os.environ, DBUS_SESSION_BUS_ADDRESS=self.session_bus_address)
            self.notifier = subprocess.Popen([SERVER, self.record_path], env=env, stdin=subprocess.PIPE,
                                             stdout=subprocess.PIPE, text=True)
            self.addCleanup(self._stop_notifier)
            self.assertEqual(self.notifier.stdout.readline().strip(), "ready")

    def _stop_notifier(self):
        self.notifier.stdin.close()
        try:
            self.notifier.wait(10)
        except subprocess.TimeoutExpired:
            self.notifier.kill()
            self.notifier.wait()

    def scenario(self, text, host=None):
        self.server.add_route("/scenario.js", script(text), host=host)

    def records(self, kind=None):
        try:
            with open(self.record_path, "r", encoding="utf-8") as f:
                lines = [json.loads(line) for line in f if line.strip()]
        except FileNotFoundError:
            return []
        return [r for r in lines if kind is None or r.get("call") == kind or r.get("signal") == kind]

    def wait_records(self, kind, count=1):
        return poll(lambda: self.records(kind) if len(self.records(kind)) >= count else None,
                    what=f"{count} {kind} record(s)")

    def command(self, line):
        self.notifier.stdin.write(line + "\n")
        self.notifier.stdin.flush()


class Notifications(NotificationTestCase):
    def test_a_permitted_page_notifies_in_plain_text_with_the_application_name(self):
        title = "Build \u202efailed\u202c\n" + "t" * 130
        body = '<b>bold</b> & <a href="https://example.test/">link</a> ' + "\u00e9" * 500
        self.scenario("""
            report("at-start", permissionAtStart);
            Notification.requestPermission().then(function (state) {
              report("permission", state);
              report("permission-after", Notification.permission);
              watch("n", new Notification(%s, { body: %s, tag: "build", silent: true }));
            });
        """ % (json.dumps(title), json.dumps(body)))
        app = self.launch()
        self.assertEqual(self.wait_report("at-start"), "default")
        self.assertEqual(self.wait_report("permission"), "granted")
        self.assertEqual(self.wait_report("permission-after"), "granted")
        self.assertEqual(self.wait_report("n-show"), "show")
        [notify] = self.wait_records("Notify")
        self.assertEqual(notify["app_name"], "Vantrel")
        self.assertEqual(notify["app_icon"], IDENTIFIER)
        self.assertEqual(notify["hints"]["desktop-entry"], IDENTIFIER)
        self.assertIs(notify["hints"]["suppress-sound"], True)
        self.assertEqual(notify["actions"][0], "default")
        self.assertEqual(notify["replaces_id"], 0)
        # Bidi overrides gone, the line break a blank, cut at 120 code points.
        expected_title = ("Build failed " + "t" * 130)[:120]
        self.assertEqual(notify["summary"], expected_title)
        # Cut at 400 code points, then escaped for a server that reads markup.
        cut = body[:400]
        escaped = (cut.replace("&", "&amp;").replace("<", "&lt;").replace(">", "&gt;")
                   .replace('"', "&quot;").replace("'", "&#39;"))
        self.assertEqual(notify["body"], escaped)

        # The answer is remembered: the next start knows it before the page runs.
        self.assertEqual(self.close_and_wait(app), 0)
        self.scenario('report("at-start-again", permissionAtStart);')
        app = self.launch()
        self.assertEqual(self.wait_report("at-start-again"), "granted")
        self.assertEqual(self.close_and_wait(app), 0)
        self.assertEqual(app.stderr.strip(), "")

    def test_a_tag_replaces_close_closes_and_the_next_document_closes_the_rest(self):
        self.scenario("""
            if (location.search === "?next") {
              report("next", location.href);
            } else Notification.requestPermission().then(function () {
              var first = watch("first", new Notification("one", { tag: "t" }));
              first.onshow = function () {
                var second = watch("second", new Notification("two", { tag: "t" }));
                second.onshow = function () {
                  var third = watch("third", new Notification("three"));
                  third.onshow = function () { third.close(); };
                  third.onclose = function () {
                    var fourth = watch("fourth", new Notification("four"));
                    // The main frame's next document: what this one showed is taken away.
                    fourth.onshow = function () { location.href = "/?next"; };
                  };
                };
              };
            });
        """)
        app = self.launch()
        self.assertEqual(self.wait_report("third-close"), "close")
        self.assertEqual(self.wait_report("fourth-show"), "show")
        self.wait_report("next")
        notify = self.wait_records("Notify", 4)
        self.assertEqual([n["summary"] for n in notify], ["one", "two", "three", "four"])
        self.assertEqual(notify[1]["replaces_id"], notify[0]["id"])
        self.assertEqual(notify[2]["replaces_id"], 0)
        self.assertEqual(self.server.reports("first-close"), [])  # replaced, not closed
        closes = self.wait_records("CloseNotification", 3)
        self.assertEqual(closes[0]["id"], notify[2]["id"])
        self.assertEqual(sorted(c["id"] for c in closes[1:]), sorted([notify[1]["id"], notify[3]["id"]]))
        self.assertEqual(self.close_and_wait(app), 0)

    def test_a_click_raises_the_window_and_fires_click(self):
        self.scenario("""
            Notification.requestPermission().then(function () {
              var n = watch("n", new Notification("click me"));
              n.onclick = function (event) { report("onclick", event.type); };
            });
        """)
        app = self.launch()
        self.assertEqual(self.wait_report("n-show"), "show")
        [notify] = self.wait_records("Notify")
        # Another window has the focus (the X server's root: nothing of Vantrel).
        app._xdotool("windowfocus", "--sync", self._root_window(app))
        self.assertNotEqual(app.focused_window(), app.window())
        self.command(f"click {notify['id']} test-activation-token")
        self.assertEqual(self.wait_report("n-click"), "click")
        self.assertEqual(self.wait_report("onclick"), "click")
        self.assertEqual(self.wait_report("n-close"), "close")
        poll(lambda: app.focused_window() == app.window(), what="the window to take the focus")
        self.assertEqual(self.close_and_wait(app), 0)

    def _root_window(self, app):
        return int(app._xdotool("search", "--maxdepth", 0, "--name", "").split()[0])

    def test_sub_frames_and_outside_pages_are_refused(self):
        self.scenario("""
            Notification.requestPermission().then(function (state) {
              report("top", state);
              ["https://dashboard.corp-example.test/notifications/frame.html",
               "https://app.corp-example.test/notifications/frame.html",
               "https://example.test/notifications/frame.html"].forEach(function (src) {
                var frame = document.createElement("iframe");
                frame.src = src;
                document.body.appendChild(frame);
              });
            });
        """, host="dashboard.corp-example.test")
        app = self.launch()
        self.assertEqual(self.wait_report("top"), "granted")
        for host in ["dashboard.corp-example.test", "app.corp-example.test"]:
            with self.subTest(frame=host):
                self.assertEqual(self.wait_report(f"frame-request-{host}"), "denied")
                self.assertEqual(self.wait_report(f"frame-error-{host}"), "error")
                self.wait_report(f"frame-done-{host}")
        # An outside page gets nowhere near: the navigation policy hands its frame to the browser.
        self.wait_launcher_calls(1)
        self.assertEqual(self.server.requests(host="example.test"), [])
        self.assertEqual(self.server.reports("frame-show-dashboard.corp-example.test"), [])
        self.assertEqual(self.records("Notify"), [])
        self.assertEqual(self.records("Update"), [])
        self.assertEqual(self.close_and_wait(app), 0)

    def test_a_flood_shows_five(self):
        self.scenario("""
            Notification.requestPermission().then(function () {
              var shown = 0, closed = 0;
              for (var i = 0; i < 50; i++) {
                var n = new Notification("flood " + i);
                n.onshow = function () { if (++shown === 5) report("shown", shown); };
                n.onclose = function () { if (++closed === 45) report("closed", closed); };
              }
            });
        """)
        app = self.launch()
        self.assertEqual(self.wait_report("closed"), 45)
        self.assertEqual(self.wait_report("shown"), 5)
        self.assertEqual(len(self.records("Notify")), 5)
        self.assertEqual(self.close_and_wait(app), 0)
        self.assertEqual(len(self.records("Notify")), 5)

    def test_the_badge_reaches_the_launcher_entry(self):
        self.scenario("""
            navigator.setAppBadge(3).then(function () {
              report("set", "done");
              setTimeout(function () {
                navigator.clearAppBadge().then(function () { report("cleared", "done"); });
              }, 1000);
            });
        """)
        app = self.launch()
        self.wait_report("cleared")
        updates = self.wait_records("Update", 2)
        for update in updates:
            self.assertEqual(update["app_uri"], f"application://{IDENTIFIER}.desktop")
        self.assertEqual(updates[0]["properties"], {"count": 3, "count-visible": True})
        self.assertIs(updates[1]["properties"]["count-visible"], False)
        self.assertEqual(self.close_and_wait(app), 0)


class SignInHost(NotificationTestCase):
    build = "sign-in"

    def test_a_sign_in_page_is_refused(self):
        self.scenario('location.href = "https://login.idp-example.test/";', host="dashboard.corp-example.test")
        self.scenario("""
            report("sign-in-start", permissionAtStart);
            Notification.requestPermission().then(function (state) {
              report("sign-in-permission", state);
              watch("sign-in", new Notification("from the sign-in page"));
              navigator.setAppBadge(5);
            });
        """, host="login.idp-example.test")
        app = self.launch()
        self.assertEqual(self.wait_report("sign-in-permission"), "denied")
        self.assertEqual(self.wait_report("sign-in-error"), "error")
        self.assertEqual(self.records("Notify"), [])
        self.assertEqual(self.records("Update"), [])
        self.assertEqual(self.close_and_wait(app), 0)


class NoServer(NotificationTestCase):
    with_server = False

    def test_without_a_server_error_fires_and_one_line_is_written(self):
        self.scenario("""
            Notification.requestPermission().then(function () {
              watch("a", new Notification("first"));
              watch("b", new Notification("second"));
            });
        """)
        app = self.launch()
        self.assertEqual(self.wait_report("a-error"), "error")
        self.assertEqual(self.wait_report("b-error"), "error")
        self.assertEqual(self.close_and_wait(app), 0)
        lines = [line for line in app.stderr.splitlines() if "notification" in line.lower()]
        self.assertEqual(len(lines), 1, app.stderr)
        self.assertIn("no notification server", lines[0])


class NotificationsOff(NotificationTestCase):
    build = "notifications-off"

    def test_the_page_sees_denied_and_nothing_shows(self):
        self.scenario("""
            report("at-start", permissionAtStart);
            Notification.requestPermission().then(function (state) {
              report("permission", state);
              watch("n", new Notification("never"));
              navigator.setAppBadge(2);
            });
        """)
        app = self.launch()
        self.assertEqual(self.wait_report("at-start"), "denied")
        self.assertEqual(self.wait_report("permission"), "denied")
        self.assertEqual(self.wait_report("n-error"), "error")
        self.assertEqual(self.records("Notify"), [])
        self.assertEqual(self.records("Update"), [])
        self.assertEqual(self.close_and_wait(app), 0)


if __name__ == "__main__":
    harness.main()
