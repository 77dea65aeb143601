"""A dashboard that asks for a password in HTTP (Basic, Digest): Vantrel's own sign-in sheet, read off the
screen, names the address and quotes the realm; the typed password reaches the server; Escape and three
wrong passwords end with the server's own 401 page in a usable window; plain http and outside hosts get no
prompt at all."""

import base64
import hashlib
import os
import re
import subprocess
import time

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


def protected(realm, key, password=PASSWORD):
    """A page behind Basic with `realm`, which reports `key` once the right password reaches it."""
    expected = "Basic " + base64.b64encode(f"{USER}:{password}".encode()).decode()

    def answer(request):
        if request.header("Authorization") == expected:
            return signed_in_page(key)
        return unauthorized(f'Basic realm="{realm}"')
    return answer


def stays(predicate, seconds, what):
    """Asserts that predicate() holds throughout `seconds` (for what must not happen, such as a second sheet)."""
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        if not predicate():
            raise AssertionError(what)
        time.sleep(0.2)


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

    def test_two_protection_spaces_at_once_get_one_sheet_then_the_other(self):
        # Three frames ask at once: two of them for the same protection space, the third for another realm.
        self.server.add_route("/", server.html(
            '<!doctype html><iframe src="/staff/a"></iframe><iframe src="/records"></iframe>'
            '<iframe src="/staff/b"></iframe>'), host=DASHBOARD_HOST)
        realms = {"Staff area": ("/staff/a", "/staff/b"), "Records": ("/records",)}
        for realm, paths in realms.items():
            for path in paths:
                self.server.add_route(path, protected(realm, path, password=f"pw-{realm[0]}"), host=DASHBOARD_HOST)
        app = self.launch()
        first = sheet.wait_sheet(app)
        # Every frame has had its refusal, so every challenge has reached the program: one sheet is up.
        harness.poll(lambda: all(self.server.requests(DASHBOARD_HOST, p) for ps in realms.values() for p in ps),
                     what="the three frames' requests")
        stays(lambda: sheet.sheets(app) == [first], 3, "a second sheet showed beside the first")
        text = sheet.wait_text(app, first, self.tmp, r"The site says: .(Staff area|Records).", name="first")
        realm = "Staff area" if "Staff area" in text else "Records"
        other = "Records" if realm == "Staff area" else "Staff area"
        sheet.sign_in(app, first, USER, f"pw-{realm[0]}")
        for path in realms[realm]:
            self.assertEqual(self.wait_report(path), f"https://{DASHBOARD_HOST}{path}")
        # Then the other realm's sheet, alone.
        second = harness.poll(lambda: next((w for w in sheet.sheets(app) if w != first), None),
                              what="the second sheet")
        self.assertEqual(sheet.sheets(app), [second])
        sheet.wait_text(app, second, self.tmp, rf"The site says: .{other}.", name="second")
        sheet.sign_in(app, second, USER, f"pw-{other[0]}")
        for path in realms[other]:
            self.assertEqual(self.wait_report(path), f"https://{DASHBOARD_HOST}{path}")
        sheet.wait_no_sheet(app)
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
