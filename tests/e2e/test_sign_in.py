"""Signing in through the organisation's identity provider, inside the window: the sign-in test build lets
the https pages of its one sign-in host (login.idp-example.test) load, in the main frame and in frames, and
decides everything else as the test build does."""

import os
import urllib.parse

import harness
import server
from harness import DASHBOARD_HOST, VantrelTestCase

PROVIDER = "login.idp-example.test"
PROVIDER_HELP = "help.idp-example.test"  # the provider's, but not a sign-in host
PAGES = os.path.join(os.path.dirname(os.path.abspath(__file__)), "pages", "sign_in")
SESSION = "s-7f3a"
CODE = "c-91d2"


def page(name):
    with open(os.path.join(PAGES, name), "r", encoding="utf-8") as f:
        return server.html(f.read())


class ProviderRoutes(VantrelTestCase):
    """A dashboard that sends a visitor without a session to its provider, and a provider that signs the
    visitor in and sends the window back with a code the dashboard exchanges for a session cookie."""

    root_page = None

    def setUp(self):
        super().setUp()
        s = self.server
        s.add_route("/", self.dashboard, host=DASHBOARD_HOST)
        s.add_route("/callback", self.callback, host=DASHBOARD_HOST)
        s.add_route("/authorize", lambda request: page("provider.html"), host=PROVIDER)
        s.add_route("/login", self.provider_login, host=PROVIDER)
        s.add_route("/renew", lambda request: page("renew.html"), host=PROVIDER)

    @staticmethod
    def cookies(request):
        return dict(part.strip().split("=", 1) for part in (request.header("Cookie") or "").split(";") if "=" in part)

    def dashboard(self, request):
        if self.cookies(request).get("session") == SESSION:
            return page("dashboard.html")
        back = urllib.parse.quote(f"https://{DASHBOARD_HOST}/callback", safe="")
        return server.redirect(f"https://{PROVIDER}/authorize?client=corp&return_to={back}")

    def provider_login(self, request):
        form = urllib.parse.parse_qs(request.body.decode())
        if request.method != "POST" or form.get("user") != ["dana"]:
            return server.Response(400, [("Content-Type", "text/plain")], b"bad sign-in")
        return server.Response(303, [("Location", f"{form['return_to'][0]}?code={CODE}"),
                                     ("Set-Cookie", "idp=dana; Secure; HttpOnly; Path=/")])

    def callback(self, request):
        if urllib.parse.urlsplit(request.path).query != f"code={CODE}":
            return server.Response(403, [("Content-Type", "text/plain")], b"bad code")
        # Max-Age makes it a stored cookie, which a restart must keep.
        return server.Response(303, [("Location", "/"),
                                     ("Set-Cookie", f"session={SESSION}; Secure; HttpOnly; Path=/; Max-Age=3600")])



class SignInFlow(ProviderRoutes):
    build = "sign-in"

    def click_provider(self, app, name):
        """Clicks the provider page's element `name`, where a user would (below any menu bar)."""
        provider = self.wait_report("provider")
        self.assertEqual(provider["host"], PROVIDER)
        x, y = provider["targets"][name]
        app.click(x, y + app.size()[1] - provider["innerHeight"])

    def test_round_trip_through_the_provider_and_a_restart(self):
        app = self.launch()
        # The dashboard's redirect to the provider loads in the window, not in the browser.
        self.click_provider(app, "submit")
        login = self.server.wait_request(PROVIDER, "/login")
        self.assertEqual(login.method, "POST")
        self.assertEqual(login.scheme, "https")

        # Back on the dashboard, with the session cookie it set on the way.
        self.assertEqual(self.wait_report("dashboard"), {"host": DASHBOARD_HOST, "state": "Signed in"})
        signed_in = [r for r in self.server.requests(DASHBOARD_HOST, "/") if SESSION in (r.header("Cookie") or "")]
        self.assertEqual(len(signed_in), 1)
        # The provider's hidden renewal frame loads inside the dashboard.
        self.assertEqual(self.wait_report("renew"), {"host": PROVIDER, "framed": True})
        self.assertEqual(self.launcher_calls(), [])
        self.assertEqual(self.close_and_wait(app), 0)

        # A restart goes straight to the signed-in dashboard: the cookie came from the persistent store.
        app = self.launch()
        self.assertEqual(self.wait_report("dashboard", count=2), {"host": DASHBOARD_HOST, "state": "Signed in"})
        self.assertEqual(len([r for r in self.server.requests(PROVIDER) if r.path.startswith("/authorize?")]), 1)
        self.assertEqual(len(self.server.requests(PROVIDER, "/login")), 1)
        self.assertEqual(self.launcher_calls(), [])
        self.assertEqual(self.close_and_wait(app), 0)

    def test_an_outside_link_on_the_provider_page_goes_to_the_browser(self):
        app = self.launch()
        self.click_provider(app, "help")
        self.assertEqual(self.wait_launcher_calls(1), [[f"https://{PROVIDER_HELP}/forgot?user=dana"]])
        self.assertEqual(self.server.requests(PROVIDER_HELP), [])
        self.assertEqual(self.close_and_wait(app), 0)


class WithoutSignInHosts(ProviderRoutes):
    """The test build names no sign-in host: the same redirect hands the provider to the browser."""

    build = "default"

    def test_the_provider_goes_to_the_browser(self):
        app = self.launch()
        calls = self.wait_launcher_calls(1)
        self.assertEqual(len(calls), 1)
        self.assertTrue(calls[0][0].startswith(f"https://{PROVIDER}/authorize?client=corp&return_to="), calls)
        self.assertEqual(self.server.requests(PROVIDER), [])
        self.assertEqual(self.close_and_wait(app), 0)


if __name__ == "__main__":
    harness.main()
