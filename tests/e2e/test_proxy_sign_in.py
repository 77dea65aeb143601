"""A company proxy that asks for a password (407): the system's proxy setting (here the environment, as
on a machine without a desktop's proxy settings) sends the dashboard's traffic through a loopback proxy;
the sheet is worded for the proxy, and the typed password reaches the proxy and nobody else."""

import base64
import select
import socket
import socketserver
import threading

import harness
import server
import sheet
from harness import DASHBOARD_HOST, VantrelTestCase

PROXY_HOST = "proxy.network-example.test"
PROXY_PORT = 3128
USER = "bob"
PASSWORD = "proxy-Pw9"


class Proxy(socketserver.ThreadingTCPServer):
    """An HTTP CONNECT proxy that wants Basic credentials, tunnelling to the test server on this machine."""
    daemon_threads = True
    allow_reuse_address = True

    def __init__(self):
        self.requests = []  # (request line, Proxy-Authorization or None)
        self.lock = threading.Lock()
        super().__init__(("127.0.0.1", PROXY_PORT), ProxyHandler)


class ProxyHandler(socketserver.StreamRequestHandler):
    def handle(self):
        expected = "Basic " + base64.b64encode(f"{USER}:{PASSWORD}".encode()).decode()
        while True:
            line = self.rfile.readline().decode("latin-1").strip()
            if not line:
                return
            headers = {}
            while True:
                header = self.rfile.readline().decode("latin-1").strip()
                if not header:
                    break
                name, _, value = header.partition(":")
                headers[name.strip().lower()] = value.strip()
            with self.server.lock:
                self.server.requests.append((line, headers.get("proxy-authorization")))
            method, target, _ = line.split(" ", 2)
            if method != "CONNECT" or not target.endswith(":443"):
                self.wfile.write(b"HTTP/1.1 403 Forbidden\r\nContent-Length: 0\r\n\r\n")
                return
            if headers.get("proxy-authorization") != expected:
                body = b"<!doctype html><p>proxy sign-in required</p>"
                self.wfile.write(b"HTTP/1.1 407 Proxy Authentication Required\r\n"
                                 b'Proxy-Authenticate: Basic realm="Company proxy"\r\n'
                                 b"Content-Type: text/html\r\nContent-Length: " + str(len(body)).encode() +
                                 b"\r\n\r\n" + body)
                continue
            self.wfile.write(b"HTTP/1.1 200 Connection established\r\n\r\n")
            self.tunnel(socket.create_connection(("127.0.0.1", 443)))
            return

    def tunnel(self, upstream):
        client = self.connection
        with upstream:
            while True:
                readable, _, _ = select.select([client, upstream], [], [], 60)
                if not readable:
                    return
                for source in readable:
                    data = source.recv(65536)
                    if not data:
                        return
                    (upstream if source is client else client).sendall(data)


class ProxySignIn(VantrelTestCase):
    root_page = None
    extra_env = {"https_proxy": f"http://{PROXY_HOST}:{PROXY_PORT}", "http_proxy": f"http://{PROXY_HOST}:{PROXY_PORT}"}

    def setUp(self):
        super().setUp()
        self.proxy = Proxy()
        threading.Thread(target=self.proxy.serve_forever, kwargs={"poll_interval": 0.2}, daemon=True).start()
        self.addCleanup(self.proxy.server_close)
        self.addCleanup(self.proxy.shutdown)
        self.server.add_route("/", server.html('<!doctype html><script src="/report.js"></script>'
                                               '<script>report("through", location.href)</script>'),
                              host=DASHBOARD_HOST)

    def test_the_proxy_gets_its_own_sheet_and_the_password(self):
        app = self.launch()
        window = sheet.wait_sheet(app)
        text = sheet.wait_text(app, window, self.tmp, r"Company proxy")
        self.assertRegex(text, r"The proxy http://proxy\.network-example\.test:3128 asks")
        self.assertRegex(text, r"The proxy says: .Company proxy.")
        sheet.sign_in(app, window, USER, PASSWORD)
        self.assertEqual(self.wait_report("through"), f"https://{DASHBOARD_HOST}/")
        expected = "Basic " + base64.b64encode(f"{USER}:{PASSWORD}".encode()).decode()
        with self.proxy.lock:
            answered = [auth for _, auth in self.proxy.requests if auth]
        self.assertIn(expected, answered)
        # The dashboard gets no password of its own from the proxy's sheet.
        self.assertFalse([r for r in self.server.requests() if r.header("Authorization")])
        self.assertEqual(self.close_and_wait(app), 0)


if __name__ == "__main__":
    harness.main()
