"""Kerberos single sign-on: a real MIT Kerberos KDC on loopback inside the test's private network, a user
with a ticket, and a dashboard that asks for Negotiate and checks the token with GSSAPI. The page loads
with no prompt; without a ticket the server's own page shows, again with no prompt."""

import os
import subprocess
import time

import harness
import server
import sheet
from harness import DASHBOARD_HOST, VantrelTestCase

REALM = "CORP-EXAMPLE.TEST"
KDC_PORT = 8088
# Debian's interpreter, which has python3-gssapi (the test itself may run under another one).
GSSAPI_PYTHON = "/usr/bin/python3"
HERE = os.path.dirname(os.path.abspath(__file__))

DENIED = ('<!doctype html><script src="/report.js"></script><p>Kerberos sign-in required.</p>'
          '<script>report("denied", location.href)</script>')


class Kerberos(VantrelTestCase):
    root_page = None

    def setUp(self):
        super().setUp()
        for tool in ("krb5kdc", "kdb5_util", "kadmin.local", "kinit"):
            if not any(os.access(os.path.join(d, tool), os.X_OK) for d in ("/usr/sbin", "/usr/bin")):
                self.fail(f"{tool} is missing: install krb5-kdc, krb5-admin-server and krb5-user")
        self.krb = os.path.join(self.tmp, "krb5")
        os.makedirs(self.krb)
        self.krb_env = self.write_config()
        self.start_kdc()
        self.server.add_route("/", self.negotiate, host=DASHBOARD_HOST)

    def write_config(self):
        k = self.krb
        with open(os.path.join(k, "krb5.conf"), "w", encoding="utf-8") as f:
            f.write(f"[libdefaults]\n default_realm = {REALM}\n dns_lookup_kdc = false\n"
                    " dns_lookup_realm = false\n rdns = false\n dns_canonicalize_hostname = false\n"
                    " udp_preference_limit = 1\n"
                    f"[realms]\n {REALM} = {{\n  kdc = 127.0.0.1:{KDC_PORT}\n }}\n"
                    f"[domain_realm]\n .corp-example.test = {REALM}\n corp-example.test = {REALM}\n")
        with open(os.path.join(k, "kdc.conf"), "w", encoding="utf-8") as f:
            f.write(f"[kdcdefaults]\n kdc_ports = {KDC_PORT}\n kdc_tcp_ports = {KDC_PORT}\n"
                    f"[realms]\n {REALM} = {{\n  database_name = {k}/principal\n"
                    f"  key_stash_file = {k}/stash\n  acl_file = {k}/kadm5.acl\n }}\n"
                    f"[logging]\n kdc = FILE:{k}/kdc.log\n")
        return {"KRB5_CONFIG": os.path.join(k, "krb5.conf"), "KRB5_KDC_PROFILE": os.path.join(k, "kdc.conf"),
                "KRB5_KTNAME": f"FILE:{k}/http.keytab", "KRB5CCNAME": f"FILE:{k}/alice.cc"}

    def run_krb(self, *command, stdin=None):
        env = dict(os.environ, **self.krb_env)
        return subprocess.run(command, env=env, input=stdin, capture_output=True, text=True, check=True,
                               timeout=120)

    def start_kdc(self):
        self.run_krb("kdb5_util", "create", "-s", "-r", REALM, "-P", "master-Pw1")
        self.run_krb("kadmin.local", "-r", REALM, "-q", "addprinc -pw alice-Pw1 alice")
        self.run_krb("kadmin.local", "-r", REALM, "-q", f"addprinc -randkey HTTP/{DASHBOARD_HOST}")
        self.run_krb("kadmin.local", "-r", REALM, "-q",
                     f"ktadd -k {self.krb}/http.keytab HTTP/{DASHBOARD_HOST}")
        env = dict(os.environ, **self.krb_env)
        kdc = subprocess.Popen(["krb5kdc", "-n", "-r", REALM], env=env, stdout=subprocess.DEVNULL,
                               stderr=subprocess.DEVNULL)

        def stop():
            kdc.terminate()
            kdc.wait(10)
        self.addCleanup(stop)

    def kinit(self):
        # kinit reads the password from its input when that is not a terminal; it retries until the KDC
        # listens.
        deadline = time.monotonic() + harness.TIMEOUT
        while True:
            try:
                self.run_krb("kinit", "alice", stdin="alice-Pw1\n")
                return
            except subprocess.CalledProcessError:
                if time.monotonic() > deadline:
                    raise
                time.sleep(0.5)

    def negotiate(self, request):
        header = request.header("Authorization") or ""
        if header.startswith("Negotiate "):
            env = dict(os.environ, **self.krb_env)
            checked = subprocess.run([GSSAPI_PYTHON, os.path.join(HERE, "gssapi_accept.py"), header[10:]],
                                     env=env, capture_output=True, text=True, timeout=60)
            if checked.returncode == 0:
                principal, answer = (checked.stdout.splitlines() + ["", ""])[:2]
                headers = [("WWW-Authenticate", f"Negotiate {answer}")] if answer else []
                return server.html('<!doctype html><script src="/report.js"></script>'
                                   f'<script>report("kerberos", "{principal}")</script>', headers)
        return server.Response(401, [("WWW-Authenticate", "Negotiate"), ("Content-Type", "text/html")],
                               DENIED.encode())

    def test_a_ticket_signs_in_without_a_prompt(self):
        self.kinit()
        self.extra_env = {k: v for k, v in self.krb_env.items() if k in ("KRB5_CONFIG", "KRB5CCNAME")}
        app = self.launch()
        self.assertEqual(self.wait_report("kerberos"), f"alice@{REALM}")
        self.assertEqual(sheet.sheets(app), [])
        self.assertEqual(self.close_and_wait(app), 0)

    def test_without_a_ticket_the_servers_page_shows_without_a_prompt(self):
        self.extra_env = {"KRB5_CONFIG": self.krb_env["KRB5_CONFIG"], "KRB5CCNAME": f"FILE:{self.krb}/none.cc"}
        app = self.launch()
        # The server's page loads only once the engine has its answer: no sheet was waiting for one.
        self.assertEqual(self.wait_report("denied"), f"https://{DASHBOARD_HOST}/")
        self.assertEqual(sheet.sheets(app), [])
        self.assertEqual(self.close_and_wait(app), 0)


if __name__ == "__main__":
    harness.main()
