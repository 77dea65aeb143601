"""Signing in through a pop-up: the dashboard's sign-in library opens the provider with window.open(…,
"width=…,height=…") and the sign-in test build gives it a window of its own, related to the main one (the
opener works, the session cookie lands in the same store). Everything else that asks for a new window is
answered as before."""

import base64
import os
import urllib.parse

import harness
import server
import sheet
from harness import DASHBOARD_HOST, VantrelTestCase

PROVIDER = "login.idp-example.test"
PROVIDER_HELP = "help.idp-example.test"  # the provider's, but not a sign-in host
PAGES = os.path.join(os.path.dirname(os.path.abspath(__file__)), "pages", "sign_in")
DASHBOARD = f"https://{DASHBOARD_HOST}"
SESSION = "s-52be"
CODE = "c-0a7d"
LOCK = "\U0001F512"


def page(name):
    with open(os.path.join(PAGES, name), "r", encoding="utf-8") as f:
        return server.html(f.read())


class PopupSignIn(VantrelTestCase):
    build = "sign-in"
    root_page = None

    def setUp(self):
        super().setUp()
        self.serve_dashboard_and_provider()

    def serve_dashboard_and_provider(self):
        s = self.server
        s.add_route("/", lambda request: page("popup_opener.html"), host=DASHBOARD_HOST)
        s.add_route("/callback", self.callback, host=DASHBOARD_HOST)
        s.add_route("/whoami", self.whoami, host=DASHBOARD_HOST)
        s.add_route("/authorize", lambda request: page("popup_provider.html"), host=PROVIDER)
        s.add_route("/login", self.provider_login, host=PROVIDER)
        s.add_route("/answer", lambda request: page("popup_answer.html"), host=PROVIDER)

    # ---- the dashboard's server and the provider ----

    @staticmethod
    def cookies(request):
        return dict(part.strip().split("=", 1) for part in (request.header("Cookie") or "").split(";") if "=" in part)

    def callback(self, request):
        if urllib.parse.urlsplit(request.path).query != f"code={CODE}":
            return server.Response(403, [("Content-Type", "text/plain")], b"bad code")
        return server.Response(200, [("Content-Type", "text/html"),
                                     ("Set-Cookie", f"session={SESSION}; Secure; HttpOnly; Path=/; Max-Age=3600")],
                               b"<!doctype html><title>Signed in</title><p>Signed in")

    def whoami(self, request):
        who = b"dana" if self.cookies(request).get("session") == SESSION else b"nobody"
        return server.Response(200, [("Content-Type", "text/plain")], who)

    def provider_login(self, request):
        form = urllib.parse.parse_qs(request.body.decode())
        if request.method != "POST" or form.get("user") != ["dana"]:
            return server.Response(400, [("Content-Type", "text/plain")], b"bad sign-in")
        if form.get("mode") == ["message"]:
            origin = urllib.parse.quote(DASHBOARD, safe="")
            location = f"https://{PROVIDER}/answer?code={CODE}&origin={origin}"
        else:
            location = f"{form['return_to'][0]}?code={CODE}"
        return server.Response(303, [("Location", location), ("Set-Cookie", "idp=dana; Secure; HttpOnly; Path=/")])

    # ---- the windows ----

    def click_opener(self, app, name):
        opener = self.wait_report("opener")
        x, y = opener["targets"][name]
        app.click(x, y + app.size()[1] - opener["innerHeight"])

    def popup(self, app):
        """The pop-up's window, once it is mapped."""
        main = app.window()
        return harness.poll(lambda: next((w for w in app.windows() if w != main), None), what="the pop-up window")

    def password_sheet(self, app):
        """The pop-up and the sign-in sheet over it, once both are mapped."""
        def find():
            titles = {w: app.title(w) for w in app.windows() if w != app.window()}
            popup = next((w for w, title in titles.items() if title != "Sign In"), None)
            password = next((w for w, title in titles.items() if title == "Sign In"), None)
            return (popup, password) if popup and password else None
        return harness.poll(find, what="the pop-up and its password sheet")

    def wait_popup_gone(self, app):
        main = app.window()
        harness.poll(lambda: app.windows() == [main], what="the pop-up's window to go")

    def click_provider(self, app, popup, name, count=1):
        """Clicks the provider page's element `name` inside the pop-up (which has no menu bar)."""
        provider = self.wait_report("provider", count=count)
        self.assertEqual(provider["host"], PROVIDER)
        x, y = provider["targets"][name]
        app.click(x, y, window=popup)

    def assert_signed_in(self, flow):
        self.assertEqual(self.wait_report("signed-in"),
                         {"flow": flow, "code": CODE, "session": "dana", "closed": True})

    # ---- the three flows ----

    def test_polling_flow_signs_in_in_a_titled_centred_popup(self):
        app = self.launch()
        self.click_opener(app, "poll")
        self.assertEqual(self.wait_report("opened"), {"flow": "poll", "got": True})
        popup = self.popup(app)
        # The host the password goes to, with the lock of https; never the page's own title.
        harness.poll(lambda: app.title(popup) == f"{LOCK} {PROVIDER}", what="the pop-up's title")
        # The page's size, centred over the main window.
        x, y, width, height = app.geometry(popup)
        mx, my, mwidth, mheight = app.geometry()
        self.assertEqual((width, height), (520, 640))
        self.assertLessEqual(abs(x - (mx + (mwidth - width) // 2)), 2)
        self.assertLessEqual(abs(y - (my + (mheight - height) // 2)), 2)
        # No bridge in the pop-up: no scripts, no handler, and its scheme answers nothing.
        bridge = self.wait_report("popup-bridge")
        self.assertTrue(bridge.pop("fetch").startswith("rejected"), bridge)
        self.assertEqual(bridge, {"globals": "undefined/undefined", "handler": False, "opener": True})

        self.click_provider(app, popup, "submit")
        login = self.server.wait_request(PROVIDER, "/login")
        self.assertEqual((login.method, login.scheme), ("POST", "https"))
        # The opener read the code from the pop-up, closed it, and the cookie the pop-up got counts.
        self.assert_signed_in("poll")
        self.wait_popup_gone(app)
        self.assertEqual(self.launcher_calls(), [])
        self.assertNotIn("dropped a call", app.stderr)
        self.assertEqual(self.close_and_wait(app), 0)

    def test_post_message_flow_signs_in_and_the_popup_closes_itself(self):
        app = self.launch()
        self.click_opener(app, "message")
        popup = self.popup(app)
        self.click_provider(app, popup, "submit")
        self.assert_signed_in("message")
        self.assertEqual(len([r for r in self.server.requests(PROVIDER) if r.path.startswith("/answer?")]), 1)
        self.wait_popup_gone(app)
        self.assertEqual(self.launcher_calls(), [])
        self.assertEqual(self.close_and_wait(app), 0)

    def test_about_blank_then_location_flow_signs_in(self):
        app = self.launch()
        self.click_opener(app, "blank")
        self.assertEqual(self.wait_report("opened"), {"flow": "blank", "got": True})
        popup = self.popup(app)
        harness.poll(lambda: app.title(popup) == f"{LOCK} {PROVIDER}", what="the provider's host as the title")
        self.click_provider(app, popup, "submit")
        self.assert_signed_in("blank")
        self.wait_popup_gone(app)
        self.assertEqual(self.launcher_calls(), [])
        self.assertEqual(self.close_and_wait(app), 0)

    # ---- the user, and the rules inside the pop-up ----

    def test_the_user_closing_the_popup_is_seen_by_the_opener(self):
        app = self.launch()
        # The close button, Escape and Ctrl+W each close it; the main window stays, and a new pop-up opens
        # after each.
        closers = [lambda popup: app.close(popup), lambda popup: app.key("Escape", window=popup),
                   lambda popup: app.key("ctrl+w", window=popup)]
        for count, close in enumerate(closers, start=1):
            self.click_opener(app, "poll")
            popup = self.popup(app)
            self.wait_report("provider", count=count)
            close(popup)
            self.assertEqual(self.wait_report("cancelled", count=count), "poll")
            self.wait_popup_gone(app)
        self.assertTrue(app.running())
        self.assertEqual(self.server.requests(PROVIDER, "/login"), [])
        # Ctrl+Q from the pop-up ends the program as from the main window.
        self.click_opener(app, "poll")
        popup = self.popup(app)
        self.wait_report("provider", count=4)
        app.key("ctrl+q", window=popup)
        self.assertEqual(app.wait_exit(), 0)

    def test_an_outside_link_in_the_popup_goes_to_the_browser_and_the_popup_stays(self):
        app = self.launch()
        self.click_opener(app, "poll")
        popup = self.popup(app)
        self.click_provider(app, popup, "help")
        self.assertEqual(self.wait_launcher_calls(1), [[f"https://{PROVIDER_HELP}/forgot?user=dana"]])
        self.assertEqual(self.server.requests(PROVIDER_HELP), [])
        self.assertIn(popup, app.windows())
        self.assertEqual(app.title(popup), f"{LOCK} {PROVIDER}")
        # Still the provider's page: signing in still works from it.
        self.click_provider(app, popup, "submit")
        self.assert_signed_in("poll")
        self.assertEqual(self.close_and_wait(app), 0)

    # ---- what is not a sign-in pop-up ----

    def test_a_tab_style_window_open_and_a_blank_target_open_no_window(self):
        app = self.launch()
        self.click_opener(app, "tab")
        self.click_opener(app, "target")
        self.wait_report("tab")
        # Neither loaded anywhere (the window's notice offers them; see the notice tests), and no window
        # mapped beside the main one.
        self.assertEqual(self.server.requests(DASHBOARD_HOST, "/reports/q1"), [])
        self.assertEqual(self.server.requests(DASHBOARD_HOST, "/reports/q2"), [])
        self.assertEqual(app.windows(), [app.window()])
        self.assertEqual(self.launcher_calls(), [])
        self.assertEqual(self.close_and_wait(app), 0)

    def test_an_outside_popup_goes_to_the_browser_and_no_window_maps(self):
        app = self.launch()
        self.click_opener(app, "outside")
        self.assertEqual(self.wait_report("outside"), {"got": False})
        self.assertEqual(self.wait_launcher_calls(1), [["https://outside.example.test/authorize"]])
        self.assertEqual(self.server.requests("outside.example.test"), [])
        self.assertEqual(app.windows(), [app.window()])
        self.assertEqual(self.close_and_wait(app), 0)

    def test_a_second_popup_while_one_is_open_gets_none(self):
        app = self.launch()
        self.click_opener(app, "second")
        self.assertEqual(self.wait_report("second"), {"first": True, "second": False})
        popup = self.popup(app)
        self.wait_report("provider")
        self.assertEqual(len(self.server.reports("provider")), 1)
        self.assertEqual([w for w in app.windows() if w != app.window()], [popup])
        self.assertEqual(self.close_and_wait(app), 0)

    # ---- lifetime ----

    def test_closing_the_main_window_closes_the_popup_and_ends_with_0(self):
        app = self.launch()
        self.click_opener(app, "poll")
        self.popup(app)
        self.wait_report("provider")
        self.assertEqual(self.close_and_wait(app), 0)

    def test_a_new_document_in_the_main_window_closes_the_popup(self):
        app = self.launch()
        self.click_opener(app, "poll")
        self.popup(app)
        self.wait_report("provider")
        self.server.add_route("/other", server.html("<!doctype html><title>Other</title><p>Other"), host=DASHBOARD_HOST)
        self.click_opener(app, "leave")
        self.server.wait_request(DASHBOARD_HOST, "/other")
        self.wait_popup_gone(app)
        self.assertEqual(self.close_and_wait(app), 0)

    def test_the_opener_closing_the_popup_under_its_password_sheet_leaves_the_window_usable(self):
        # The provider asks for a password in HTTP before its sign-in page; the dashboard's library gives up
        # and closes the pop-up while that sheet is up.
        giving_up = []
        expected = "Basic " + base64.b64encode(b"dana:idp-pw").decode()

        def protected(request):
            if request.header("Authorization") == expected:
                return page("popup_provider.html")
            return server.Response(401, [("WWW-Authenticate", 'Basic realm="Corp IdP"'),
                                         ("Content-Type", "text/plain")], b"no")
        self.server.add_route("/protected", protected, host=PROVIDER)
        self.server.add_route("/give-up", lambda request: server.Response(
            200, [("Content-Type", "text/plain")], b"yes" if giving_up else b"no"), host=DASHBOARD_HOST)
        app = self.launch()
        self.click_opener(app, "password")
        self.password_sheet(app)
        giving_up.append(True)
        # The pop-up and its sheet go; the opener sees the pop-up closed, and nothing is left over the window.
        self.assertEqual(self.wait_report("cancelled"), "password")
        self.wait_popup_gone(app)
        self.assertTrue(app.running())
        giving_up.clear()

        # The next sign-in, from the same window: its click opens the pop-up, the sheet signs in.
        self.click_opener(app, "password")
        self.assertEqual(self.wait_report("opened", count=2), {"flow": "password", "got": True})
        popup, password_sheet = self.password_sheet(app)
        sheet.sign_in(app, password_sheet, "dana", "idp-pw")
        self.click_provider(app, popup, "submit")
        self.assert_signed_in("password")
        self.wait_popup_gone(app)
        self.assertIn(expected, [r.header("Authorization") for r in self.server.requests(PROVIDER)])
        self.assertEqual(self.close_and_wait(app), 0)

    def test_a_crash_of_the_web_process_closes_the_popup_and_the_window_recovers(self):
        app = self.launch()
        self.click_opener(app, "poll")
        self.popup(app)
        self.wait_report("provider")
        app.kill_web_process()
        self.wait_popup_gone(app)
        self.wait_report("opener", count=2)
        self.assertEqual(self.close_and_wait(app), 0)


if __name__ == "__main__":
    harness.main()
