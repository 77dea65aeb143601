"""A dashboard that asks for a password in HTTP (Basic, Digest): Vantrel's own sign-in sheet, read off the
screen, names the address and quotes the realm; the typed password reaches the server; Escape and three
wrong passwords end with the server's own 401 page in a usable window; plain http and outside hosts get no
prompt at all."""

import base64
import hashlib
import os
import re
import subprocess

import harness
import server
import sheet
from harness import DASHBOARD_HOST, VantrelTestCase

HERE = os.path.dirname(os.path.abspath(__file__))
# Debian's interpreter, which has PyGObject for the Secret Service stand-in (the test may run under another).
DEBIAN_PYTHON = "/usr/bin/python3"
USER = "alice"
PASSWORD = "s3cret-Pw"
REALM = "Staff area"

DENIED = ('<!doctype html><title>denied</title><script src="/report.js"></script>'
          '<p>The server says no.</p><input id="box" autofocus oninput="report(\'typed\', this.value)">'
          '<script>report("denied", location.href)</script>')


def signed_in_page(key):
    return server.html(f'<!doctype html><title>in</title><script src="/report.js"></script>'
                       f'<script>report("{key}", location.href)</script>')


def unauthorized(challenge):
    return server.Response(401, [("WWW-Authenticate", challenge), ("Content-Type", "text/html; charset=utf-8")],
                           DENIED.encode())


def basic(request):
    expected = "Basic " + base64.b64encode(f"{USER}:{PASSWORD}".encode()).decode()
    if request.header("Authorization") == expected:
        return signed_in_page("signed-in")
    return unauthorized(f'Basic realm="{REALM}"')


DIGEST_REALM = "Records"
NONCE = "5f1c0e6a9b2d4c3e"


def md5(text):
    return hashlib.md5(text.encode()).hexdigest()


def digest(request):
    header = request.header("Authorization") or ""
    if header.startswith("Digest "):
        fields = dict((k, v.strip('"')) for k, v in re.findall(r'(\w+)=("[^"]*"|[^,\s]+)', header))
        ha1 = md5(f"{USER}:{DIGEST_REALM}:{PASSWORD}")
        ha2 = md5(f"{request.method}:{fields.get('uri', '')}")
        expected = md5(f"{ha1}:{NONCE}:{fields.get('nc', '')}:{fields.get('cnonce', '')}:auth:{ha2}")
        if fields.get("username") == USER and fields.get("nonce") == NONCE and fields.get("response") == expected:
            return signed_in_page("digest-signed-in")
    return unauthorized(f'Digest realm="{DIGEST_REALM}", qop="auth", nonce="{NONCE}", algorithm=MD5')


class HttpSignIn(VantrelTestCase):
    root_page = None

    def setUp(self):
        super().setUp()
        self.server.add_route("/", basic, host=DASHBOARD_HOST)

    def authorizations(self, path="/"):
        return [r.header("Authorization") for r in self.server.requests(DASHBOARD_HOST, path)
                if r.header("Authorization")]

    def test_the_sheet_names_the_address_and_realm_and_signs_in(self):
        app = self.launch()
        window = sheet.wait_sheet(app)
        text = sheet.wait_text(app, window, self.tmp, r"Staff area")
        self.assertRegex(text, r"https://dashboard\.corp-example\.test asks for a user name and password")
        self.assertRegex(text, r"The site says: .Staff area.")
        self.assertRegex(text, r"Password")
        # No session bus, so no Secret Service: nothing offers to keep the password.
        self.assertNotRegex(text, r"Remember")
        sheet.sign_in(app, window, USER, PASSWORD)
        self.assertEqual(self.wait_report("signed-in"), f"https://{DASHBOARD_HOST}/")
        sheet.wait_no_sheet(app)
        expected = "Basic " + base64.b64encode(f"{USER}:{PASSWORD}".encode()).decode()
        self.assertEqual(self.authorizations(), [expected])
        self.assertEqual(self.close_and_wait(app), 0)

    def test_escape_shows_the_servers_page_and_the_window_stays_usable(self):
        app = self.launch()
        window = sheet.wait_sheet(app)
        sheet.keys(app, window, "Escape")
        self.assertEqual(self.wait_report("denied"), f"https://{DASHBOARD_HOST}/")
        sheet.wait_no_sheet(app)
        # The page's own field takes the keys: nothing modal is left over the window.
        app.type_text("ok")
        self.assertEqual(self.wait_report("typed", count=2), "ok")
        self.assertEqual(self.authorizations(), [])
        self.assertEqual(self.close_and_wait(app), 0)

    def test_three_wrong_passwords_end_with_the_servers_page(self):
        app = self.launch()
        for attempt in range(3):
            window = sheet.wait_sheet(app)
            if attempt:
                sheet.wait_text(app, window, self.tmp, r"not accepted", name=f"retry{attempt}")
            sheet.sign_in(app, window, USER, f"wrong{attempt}")
            harness.poll(lambda: len(self.authorizations()) == attempt + 1, what=f"answer {attempt + 1}")
            harness.poll(lambda: window not in app.windows(), what="the sheet to close")
        self.assertEqual(self.wait_report("denied"), f"https://{DASHBOARD_HOST}/")
        # The server's page loads only once the engine has its answer, so no fourth sheet is waiting.
        self.assertEqual(sheet.sheets(app), [])
        self.assertEqual(len(self.authorizations()), 3)
        app.type_text("ok")
        self.assertEqual(self.wait_report("typed", count=2), "ok")
        self.assertEqual(self.close_and_wait(app), 0)

    def test_plain_http_and_outside_hosts_are_refused_without_asking(self):
        for host in ("outside.example.test", DASHBOARD_HOST):
            self.server.add_route("/protected", basic, host=host)
        self.server.add_route("/", server.html(
            '<!doctype html><script src="/report.js"></script><script>'
            'fetch("https://outside.example.test/protected", {credentials: "include", mode: "no-cors"})'
            '.finally(() => { report("fetched", 1); location.href = "http://dashboard.corp-example.test/protected"; })'
            '</script>'), host=DASHBOARD_HOST)
        app = self.launch()
        self.wait_report("fetched")
        self.assertEqual(self.wait_report("denied"), "http://dashboard.corp-example.test/protected")
        self.assertTrue(self.server.requests("outside.example.test", "/protected"))
        # The refused page loads only once the engine has its answer: no sheet was waiting for one.
        self.assertEqual(sheet.sheets(app), [])
        self.assertFalse([r for r in self.server.requests() if r.header("Authorization")])
        self.assertEqual(self.close_and_wait(app), 0)

    def test_remember_is_offered_only_when_a_secret_service_answers(self):
        self.start_session_bus()
        app = self.launch()
        window = sheet.wait_sheet(app)
        # A session bus alone is not a store.
        self.assertNotRegex(sheet.wait_text(app, window, self.tmp, r"Staff area", name="no-store"), r"Remember")
        sheet.keys(app, window, "Escape")
        self.wait_report("denied")
        self.close_and_wait(app)

        stub = subprocess.Popen([DEBIAN_PYTHON, os.path.join(HERE, "secret_service_stub.py")],
                                env=dict(os.environ, DBUS_SESSION_BUS_ADDRESS=self.session_bus_address),
                                stdout=subprocess.PIPE, text=True)
        self.addCleanup(stub.wait, 10)
        self.addCleanup(stub.terminate)
        self.assertEqual(stub.stdout.readline().strip(), "ready")
        app = self.launch()
        window = sheet.wait_sheet(app)
        sheet.wait_text(app, window, self.tmp, r"Remember this password", name="store")
        sheet.keys(app, window, "Escape")
        self.assertEqual(self.close_and_wait(app), 0)

    def test_digest(self):
        self.server.add_route("/", digest, host=DASHBOARD_HOST)
        app = self.launch()
        window = sheet.wait_sheet(app)
        sheet.wait_text(app, window, self.tmp, r"The site says: .Records.")
        sheet.sign_in(app, window, USER, PASSWORD)
        self.assertEqual(self.wait_report("digest-signed-in"), f"https://{DASHBOARD_HOST}/")
        self.assertTrue(self.authorizations()[0].startswith("Digest "))
        self.assertEqual(self.close_and_wait(app), 0)


if __name__ == "__main__":
    harness.main()
