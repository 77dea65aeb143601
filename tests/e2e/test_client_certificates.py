"""Client certificates on a software token: a real SoftHSM2 token, registered with p11-kit like a smart card's
driver, holding certificates imported with p11tool under a PIN; a real TLS server that requires a client
certificate from the test CA and records the subject it got. Every call into the token is logged by p11-kit
(`log-calls`), so the tests count the logins the token saw."""

import http.server
import os
import re
import socketserver
import ssl
import subprocess
import threading
import time

import harness
from harness import VantrelTestCase, poll

SECURE_PORT = 8443
PIN = "4711"
SOFTHSM_MODULE = "/usr/lib/x86_64-linux-gnu/softhsm/libsofthsm2.so"
SYSTEM_MODULE_FILE = "/usr/share/p11-kit/modules/softhsm2.module"


def run(*args, env=None, input=None):
    subprocess.run(args, check=True, env=env, input=input, capture_output=True, text=True)


class ClientCertificateServer:
    """HTTPS on SECURE_PORT for every name, requiring a client certificate signed by `client_ca`. Records the
    common name of each request's certificate, and each handshake that ended without one."""

    def __init__(self, client_ca, cert, key):
        self.subjects = []
        self.failed_handshakes = 0
        self.requests = []
        owner = self

        class Handler(http.server.BaseHTTPRequestHandler):
            def do_GET(self):
                peer = self.connection.getpeercert() or {}
                names = [v for rdn in peer.get("subject", ()) for (k, v) in rdn if k == "commonName"]
                owner.subjects.append(names[0] if names else None)
                owner.requests.append((self.headers.get("Host", ""), self.path))
                body = f"<!DOCTYPE html><title>signed in as {names[0] if names else '?'}</title>" \
                       f"<p>signed in as {names[0] if names else '?'}</p>".encode()
                content_type = "image/svg+xml" if self.path.endswith(".svg") else "text/html"
                if content_type == "image/svg+xml":
                    body = b'<svg xmlns="http://www.w3.org/2000/svg" width="1" height="1"/>'
                self.send_response(200)
                self.send_header("Content-Type", content_type)
                self.send_header("Content-Length", str(len(body)))
                self.end_headers()
                self.wfile.write(body)

            def log_message(self, *args):
                pass

        class Server(socketserver.ThreadingMixIn, http.server.HTTPServer):
            daemon_threads = True
            allow_reuse_address = True

            def finish_request(self, request, client_address):
                try:
                    request.do_handshake()
                except (ssl.SSLError, OSError):
                    owner.failed_handshakes += 1
                    return
                super().finish_request(request, client_address)

        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(cert, key)
        context.load_verify_locations(client_ca)
        context.verify_mode = ssl.CERT_REQUIRED
        self.server = Server(("0.0.0.0", SECURE_PORT), Handler)
        self.server.socket = context.wrap_socket(self.server.socket, server_side=True,
                                                 do_handshake_on_connect=False)
        threading.Thread(target=self.server.serve_forever, kwargs={"poll_interval": 0.2}, daemon=True).start()

    def stop(self):
        self.server.shutdown()
        self.server.server_close()


class ClientCertificates(VantrelTestCase):
    root_page = None

    def setUp(self):
        if not os.path.exists(SYSTEM_MODULE_FILE):
            self.skipTest("softhsm2 is not installed (tools/install-deps.sh)")
        super().setUp()
        self.token_dir = os.path.join(self.tmp, "tokens")
        os.makedirs(self.token_dir)
        conf = os.path.join(self.tmp, "softhsm2.conf")
        with open(conf, "w") as f:
            f.write(f"directories.tokendir = {self.token_dir}\nobjectstore.backend = file\nlog.level = ERROR\n")
        # The token's module as p11-kit registers it, with every call logged to the stderr of the process
        # that makes it. p11-kit reads no user configuration in a program running as root (which the
        # program is inside the test's namespace), so the system's registration is replaced there, in this
        # run's private mount namespace only.
        module = os.path.join(self.tmp, "softhsm2.module")
        with open(module, "w") as f:
            f.write(f"module: {SOFTHSM_MODULE}\nlog-calls: yes\n")
        subprocess.run(["mount", "--bind", module, SYSTEM_MODULE_FILE], check=True)
        self.addCleanup(subprocess.run, ["umount", SYSTEM_MODULE_FILE])
        self.extra_env = {"SOFTHSM2_CONF": conf, "G_MESSAGES_DEBUG": "all"}
        self.tool_env = dict(os.environ, SOFTHSM2_CONF=conf, HOME=self.home)
        self.ca = self.make_ca("Corp Client CA")
        self.token_url = None
        self.secure = None

    # ---- the token and the servers ----

    def make_ca(self, name):
        key, crt = os.path.join(self.tmp, f"{name}.key"), os.path.join(self.tmp, f"{name}.crt")
        run("openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2", "-subj", f"/CN={name}",
            "-keyout", key, "-out", crt, "-addext", "basicConstraints=critical,CA:TRUE",
            "-addext", "keyUsage=critical,keyCertSign")
        return key, crt

    def make_token(self, label="Work Card"):
        run("softhsm2-util", "--init-token", "--free", "--label", label, "--pin", PIN, "--so-pin", "98765432",
            env=self.tool_env)
        urls = subprocess.run(["p11tool", "--list-token-urls"], env=self.tool_env, capture_output=True,
                              text=True, check=True).stdout.split()
        self.token_url = next(u for u in urls if "SoftHSM" in u)

    def add_certificate(self, name, object_id, usage="clientAuth"):
        key, csr, crt = (os.path.join(self.tmp, f"{name}.{ext}") for ext in ("key", "csr", "crt"))
        ext = os.path.join(self.tmp, f"{name}.ext")
        with open(ext, "w") as f:
            f.write(f"extendedKeyUsage={usage}\nkeyUsage=digitalSignature\n")
        run("openssl", "req", "-newkey", "rsa:2048", "-nodes", "-subj", f"/CN={name}", "-keyout", key,
            "-out", csr)
        run("openssl", "x509", "-req", "-in", csr, "-CA", self.ca[1], "-CAkey", self.ca[0], "-CAcreateserial",
            "-days", "1", "-extfile", ext, "-out", crt)
        env = dict(self.tool_env, GNUTLS_PIN=PIN)
        for kind, path in (("--load-privkey", key), ("--load-certificate", crt)):
            run("p11tool", "--login", "--write", kind, path, "--label", name, "--id", object_id,
                self.token_url, env=env)

    def start_secure_server(self):
        self.secure = ClientCertificateServer(self.ca[1], os.environ["VANTREL_E2E_TLS_CERT"],
                                              os.environ["VANTREL_E2E_TLS_KEY"])
        self.addCleanup(self.secure.stop)

    def dashboard_leads_to(self, address):
        self.server.add_route("/", harness_html(
            f'<!DOCTYPE html><title>dashboard</title><script>location.href = "{address}";</script>'))

    # ---- the program's side ----

    def logins(self, app):
        """The logins the token saw from the program: one per C_Login call into the module (p11-kit logs
        the call on a line of its own, and then its result as "C_Login = CKR_...")."""
        return len(re.findall(r"^C_Login$", app.stderr, re.MULTILINE))

    def failed_logins(self, app):
        return len(re.findall(r"^C_Login = (?!CKR_OK$)", app.stderr, re.MULTILINE))

    def dialog(self, app, title, timeout=harness.TIMEOUT):
        def find():
            out = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", f"^{title}$"],
                                 env={**os.environ, "DISPLAY": self.xvfb.display}, capture_output=True,
                                 text=True).stdout.split()
            return int(out[0]) if out else None
        return poll(find, timeout, what=f"the {title!r} dialog")

    def visible_windows(self, title):
        out = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", f"^{title}$"],
                             env={**os.environ, "DISPLAY": self.xvfb.display}, capture_output=True,
                             text=True).stdout.split()
        return [int(w) for w in out]

    def dialogs_open(self, title):
        return len(self.visible_windows(title))

    def answer(self, window, *keys, text=None):
        env = {**os.environ, "DISPLAY": self.xvfb.display}
        subprocess.run(["xdotool", "windowfocus", "--sync", str(window)], env=env, check=True)
        # GTK takes keys once the window knows it has the focus: the dialog's own controls then have it.
        poll(lambda: subprocess.run(["xdotool", "getwindowfocus"], env=env, capture_output=True,
                                    text=True).stdout.strip() == str(window) or None,
             what="the dialog to have the focus")
        if text is not None:
            subprocess.run(["xdotool", "type", "--delay", "20", text], env=env, check=True)
        for key in keys:
            subprocess.run(["xdotool", "key", key], env=env, check=True)

    def wait_page_says(self, app, words):
        """Waits for the window to show `words` (read off a screenshot)."""
        shot = os.path.join(self.tmp, "page.png")

        def says():
            app.screenshot(shot)
            text = subprocess.run(["tesseract", shot, "-"], capture_output=True, text=True).stdout
            return words in " ".join(text.split()) or None
        poll(says, what=f"the window to say {words!r}")

    def enter_pin(self, app, pin):
        window = self.dialog(app, "PIN Required")
        self.answer(window, "Return", text=pin)
        # A wrong PIN brings the next question at once: it is this window that must go.
        poll(lambda: window not in self.visible_windows("PIN Required") or None, what="the PIN dialog to close")

    # ---- tests ----

    def test_certificate_on_token_reaches_server_after_pin(self):
        self.make_token()
        self.add_certificate("alice", "01")
        self.start_secure_server()
        self.dashboard_leads_to(f"https://dashboard.corp-example.test:{SECURE_PORT}/")
        app = self.launch()
        self.enter_pin(app, PIN)
        poll(lambda: "alice" in self.secure.subjects or None, what="the server to see alice")
        self.assertEqual(self.logins(app), 1)
        self.assertEqual(self.failed_logins(app), 0)

    def test_wrong_pin_stops_after_the_tokens_third_failed_login(self):
        self.make_token()
        self.add_certificate("alice", "01")
        self.start_secure_server()
        self.dashboard_leads_to(f"https://dashboard.corp-example.test:{SECURE_PORT}/")
        app = self.launch()
        self.enter_pin(app, "0000")
        self.enter_pin(app, "1111")
        # No third question: the request is cancelled, which the engine follows with one login of its own.
        poll(lambda: self.failed_logins(app) >= 3 or None, what="the third failed login")
        time.sleep(5)
        self.assertEqual(self.dialogs_open("PIN Required"), 0)
        self.assertEqual(self.logins(app), 3)
        self.assertEqual(self.failed_logins(app), 3)
        self.assertEqual(self.secure.subjects, [])
        self.wait_page_says(app, "does not have")
        self.assertEqual(self.logins(app), 3)

    def test_escape_cancels_the_pin_request_once(self):
        self.make_token()
        self.add_certificate("alice", "01")
        self.start_secure_server()
        self.dashboard_leads_to(f"https://dashboard.corp-example.test:{SECURE_PORT}/")
        app = self.launch()
        self.answer(self.dialog(app, "PIN Required"), "Escape")
        poll(lambda: self.dialogs_open("PIN Required") == 0 or None, what="the PIN dialog to close")
        # The engine's own login with an empty PIN after the cancel, and nothing after it.
        poll(lambda: self.failed_logins(app) >= 1 or None, what="the engine's empty login")
        time.sleep(5)
        self.assertEqual((self.logins(app), self.failed_logins(app)), (1, 1))
        self.assertEqual(self.dialogs_open("PIN Required"), 0)
        self.assertEqual(self.secure.subjects, [])
        self.wait_page_says(app, "does not have")

    def test_two_certificates_are_chosen_once_then_remembered(self):
        self.make_token()
        self.add_certificate("alice", "01")
        self.add_certificate("bob", "02")
        self.start_secure_server()
        self.dashboard_leads_to(f"https://dashboard.corp-example.test:{SECURE_PORT}/")
        app = self.launch()
        chooser = self.dialog(app, "Choose a Certificate")
        self.answer(chooser, "Down", "Return")
        self.enter_pin(app, PIN)
        poll(lambda: self.secure.subjects or None, what="the server to see a certificate")
        self.assertEqual(self.secure.subjects, ["bob"])
        self.assertEqual(self.close_and_wait(app), 0)

        seen = len(self.secure.subjects)
        app = self.launch()
        self.enter_pin(app, PIN)
        poll(lambda: len(self.secure.subjects) > seen or None, what="the second run's request")
        self.assertEqual(self.secure.subjects[seen:][:1], ["bob"])
        self.assertEqual(self.dialogs_open("Choose a Certificate"), 0)

    def test_the_window_closing_while_the_chooser_is_up_ends_with_0(self):
        # The chooser is up over the sign-in pop-up, whose provider asks for a certificate; the user closes
        # the main window, and with it the pop-up, under the chooser.
        self.build = "sign-in"
        self.make_token()
        self.add_certificate("alice", "01")
        self.add_certificate("bob", "02")
        self.start_secure_server()
        self.server.add_route("/", harness_html(
            '<!DOCTYPE html><title>dashboard</title><a id="open" href="#" style="position:fixed; inset:0" '
            f'onclick="window.open(\'https://login.idp-example.test:{SECURE_PORT}/\', \'signin\', '
            '\'width=520,height=640\'); return false">Sign in</a>'))
        app = self.launch()
        self.server.wait_request("dashboard.corp-example.test", "/")
        width, height = app.size()
        chooser = None
        while chooser is None:
            # A click before the page is there opens nothing: click until the pop-up asks.
            app.click(width // 2, height // 2)
            try:
                chooser = self.dialog(app, "Choose a Certificate", timeout=3)
            except TimeoutError:
                pass
        app.close()
        self.assertEqual(app.wait_exit(), 0)
        # Nothing was chosen, so nothing was sent and the token saw no login.
        self.assertEqual(self.secure.subjects, [])
        self.assertEqual(self.logins(app), 0)

    def test_sub_resource_on_token_never_loops_and_outside_host_gets_nothing(self):
        self.make_token()
        self.add_certificate("alice", "01")
        self.start_secure_server()
        self.server.add_route("/", harness_html(
            "<!DOCTYPE html><title>dashboard</title>"
            f'<img src="https://files.corp-example.test:{SECURE_PORT}/pixel.svg">'
            f'<img src="https://outside.example.test:{SECURE_PORT}/pixel.svg">'
            f'<script>fetch("https://app.corp-example.test:{SECURE_PORT}/data").catch(() => {{}});</script>'))
        app = self.launch()
        self.server.wait_request("dashboard.corp-example.test", "/")
        poll(lambda: self.secure.failed_handshakes >= 3 or None, what="the three handshakes")
        time.sleep(5)
        self.assertEqual(self.logins(app), 0)
        self.assertEqual(self.secure.subjects, [])
        self.assertEqual(self.dialogs_open("PIN Required"), 0)

    def test_no_certificate_shows_the_page_that_says_so(self):
        self.make_token()
        self.add_certificate("carol", "01", usage="emailProtection")  # not for client authentication
        self.start_secure_server()
        self.dashboard_leads_to(f"https://dashboard.corp-example.test:{SECURE_PORT}/")
        app = self.launch()
        poll(lambda: self.secure.failed_handshakes >= 1 or None, what="the refused handshake")
        self.wait_page_says(app, "does not have")
        self.assertEqual(self.logins(app), 0)


    def test_the_chooser_and_the_pin_dialog_read_as_a_screen_reader_does(self):
        # Each is a dialog named by its title and described by its text, with the keys in its first field.
        self.make_token()
        self.add_certificate("alice", "01")
        self.add_certificate("bob", "02")
        self.start_secure_server()
        self.dashboard_leads_to(f"https://dashboard.corp-example.test:{SECURE_PORT}/")
        self.start_accessibility_bus()
        events = self.record_accessible_events()
        app = self.launch()

        def focused_in(dialog):
            tree = self.wait_accessible(app, f"the {dialog!r} dialog", role="dialog", name=dialog)
            focus = poll(lambda: next((n for n in harness.accessibles(self.accessible_tree(app))
                                       if "focused" in n["states"]), None), what=f"the keys in {dialog!r}")
            return tree, focus

        chooser, row = focused_in("Choose a Certificate")
        instruction = "Choose the certificate that identifies you to this server."
        self.assertEqual(chooser["description"], f"https://dashboard.corp-example.test asks for a certificate. "
                                                 f"{instruction}")
        self.assertEqual((row["role"], row["name"], row["description"]),
                         ("list item", "alice", "Issued by Corp Client CA \u00b7 on \u201cWork Card\u201d"))
        lists = list(harness.accessibles(chooser, role="list"))
        self.assertEqual([(l["name"], [i["name"] for i in harness.accessibles(l, role="list item")])
                          for l in lists], [(instruction, ["alice", "bob"])])
        self.answer(self.dialog(app, "Choose a Certificate"), "Return")

        pin, entry = focused_in("PIN Required")
        self.assertEqual(pin["description"], "Enter the PIN of \u201cWork Card\u201d. https://dashboard.corp-example.test "
                                             "asks for the certificate on this token. The PIN is used for this "
                                             "sign-in only and is not kept.")
        self.assertEqual((entry["role"], entry["name"]), ("password text", "PIN"))
        with self.subTest("each is read out as it appears"):
            if harness.gtk_version() < (4, 14):
                self.skipTest("GTK before 4.14 sends no event when a widget appears (gtk_accessible_announce() "
                              "came with GTK 4.14): screen readers read the dialog as it takes the focus")
            for dialog in (chooser, pin):
                events.wait(lambda e: e["type"] == "object:announcement" and e["any_data"] == dialog["description"],
                            f"the announcement of {dialog['name']!r}")
        self.enter_pin(app, PIN)
        poll(lambda: "alice" in self.secure.subjects or None, what="the server to see alice")


def harness_html(text):
    import server
    return server.html(text)


if __name__ == "__main__":
    harness.main()
