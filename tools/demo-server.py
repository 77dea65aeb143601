#!/usr/bin/env python3
"""The demo's web servers, python3's standard library only.

- The sample dashboard (demo/) over http on 127.0.0.1:PORT, which the demo build opens as
  http://localhost:PORT/.
- With --provider-port, a sample identity provider over https on 127.0.0.1:PROVIDER_PORT, reached by the
  window as https://PROVIDER_HOST:PROVIDER_PORT/ (tools/run-demo.sh maps the name and trusts the
  certificate inside a namespace of the demo's own). The dashboard then sends a visitor without a session
  to the provider's sign-in form; the form posts to the provider, which sends the window back to the
  dashboard's /callback with a one-time code, and the dashboard answers with its session cookie. The form
  also offers the same sign-in in a pop-up window, whose answer loads the dashboard in the window that
  opened it and closes the pop-up.

One line per request goes to standard output: "<scheme>://<host> <method> <path> <status>".
"""

import argparse
import hashlib
import hmac
import http.server
import json
import mimetypes
import os
import re
import secrets
import ssl
import sys
import threading
import time
import urllib.parse

DASHBOARD_FILES = {"/": "index.html", "/index.html": "index.html", "/reports.html": "reports.html",
                   "/app.js": "app.js", "/style.css": "style.css", "/data.json": "data.json"}
SIGNED_IN_ONLY = {"/", "/index.html", "/reports.html", "/data.json"}
USER = re.compile(r"[A-Za-z0-9._-]{1,32}")


class Demo:
    def __init__(self, args):
        self.args = args
        self.codes = {}  # one-time code -> (user, expiry)
        self.lock = threading.Lock()
        self.key = self.session_key(args.session_key) if args.session_key else b""

    @staticmethod
    def session_key(path):
        # Kept beside the build, so a sign-in stored by the window still counts after the next `make run`.
        try:
            fd = os.open(path, os.O_WRONLY | os.O_CREAT | os.O_EXCL, 0o600)
            with os.fdopen(fd, "wb") as f:
                f.write(secrets.token_bytes(32))
        except FileExistsError:
            pass
        with open(path, "rb") as f:
            return f.read()

    @property
    def provider_origin(self):
        return f"https://{self.args.provider_host}:{self.args.provider_port}"

    def session_cookie(self, user):
        mac = hmac.new(self.key, user.encode(), hashlib.sha256).hexdigest()
        return f"{user}.{mac}"

    def session_user(self, cookie_header):
        for part in (cookie_header or "").split(";"):
            name, _, value = part.strip().partition("=")
            if name == "demo_session":
                user, _, mac = value.rpartition(".")
                if USER.fullmatch(user) and hmac.compare_digest(value, self.session_cookie(user)):
                    return user
        return None

    def issue_code(self, user):
        code = secrets.token_urlsafe(16)
        with self.lock:
            self.codes[code] = (user, time.monotonic() + 120)
        return code

    def redeem_code(self, code):
        with self.lock:
            user, expiry = self.codes.pop(code, (None, 0))
        return user if time.monotonic() < expiry else None


def file_response(path):
    with open(path, "rb") as f:
        body = f.read()
    kind = mimetypes.guess_type(path)[0] or "application/octet-stream"
    if kind.startswith("text/") or kind.endswith(("javascript", "json")):
        kind += "; charset=utf-8"
    return 200, [("Content-Type", kind)], body


# The dashboard's answer to a sign-in that ran in a pop-up.
POPUP_DONE = (b"<!doctype html><meta charset=utf-8><title>Signed in</title><p>Signed in.</p><script>"
              b"if (window.opener) window.opener.location.replace(location.origin + '/');"
              b"window.close();</script>")


def dashboard(demo, method, path, headers, body):
    url = urllib.parse.urlsplit(path)
    signing_in = demo.args.provider_port is not None
    if signing_in and url.path == "/callback":
        user = demo.redeem_code(urllib.parse.parse_qs(url.query).get("code", [""])[0])
        if not user:
            return 403, [("Content-Type", "text/plain")], b"This sign-in code is unknown or used up."
        cookie = f"demo_session={demo.session_cookie(user)}; HttpOnly; Path=/; Max-Age=2592000; SameSite=Lax"
        if urllib.parse.parse_qs(url.query).get("display") == ["popup"]:
            # Signed in inside a pop-up: the window that opened it shows the dashboard, and the pop-up closes.
            return 200, [("Content-Type", "text/html; charset=utf-8"), ("Set-Cookie", cookie)], POPUP_DONE
        return 303, [("Location", "/"), ("Set-Cookie", cookie)], b""
    if signing_in and url.path == "/signout":
        return 303, [("Location", "/"), ("Set-Cookie", "demo_session=; HttpOnly; Path=/; Max-Age=0")], b""
    if method == "POST" and url.path == "/drawn":
        return 204, [], b""  # the page has drawn its data: tools/run-demo.sh takes its screenshot
    if url.path == "/session.json":
        user = demo.session_user(headers.get("Cookie")) if signing_in else None
        data = {"user": user, "provider": signing_in}
        return 200, [("Content-Type", "application/json")], json.dumps(data).encode()
    name = DASHBOARD_FILES.get(url.path)
    if method not in ("GET", "HEAD") or not name:
        return 404, [("Content-Type", "text/plain")], b"not found"
    if signing_in and url.path in SIGNED_IN_ONLY and not demo.session_user(headers.get("Cookie")):
        if url.path == "/data.json":
            return 401, [("Content-Type", "text/plain")], b"sign in first"
        return 302, [("Location", f"{demo.provider_origin}/authorize?client=vantrel-demo")], b""
    return file_response(os.path.join(demo.args.root, name))


def provider(demo, method, path, headers, body):
    url = urllib.parse.urlsplit(path)
    if method in ("GET", "HEAD") and url.path == "/authorize":
        return file_response(os.path.join(demo.args.root, "provider", "sign-in.html"))
    if method == "POST" and url.path == "/drawn":
        return 204, [], b""  # the sign-in page has drawn: tools/run-demo.sh takes its screenshot
    if method == "POST" and url.path == "/login":
        user = urllib.parse.parse_qs(body.decode("utf-8", "replace")).get("user", [""])[0].strip()
        if not USER.fullmatch(user):
            return 400, [("Content-Type", "text/plain")], b"Enter a user name of letters and digits."
        # The provider returns only to the one client it knows, never to an address the request names.
        back = f"http://localhost:{demo.args.port}/callback?code={demo.issue_code(user)}"
        if urllib.parse.parse_qs(body.decode("utf-8", "replace")).get("display") == ["popup"]:
            back += "&display=popup"
        return 303, [("Location", back), ("Set-Cookie", "idp_session=1; Secure; HttpOnly; Path=/")], b""
    return 404, [("Content-Type", "text/plain")], b"not found"


def make_handler(demo, app, scheme):
    class Handler(http.server.BaseHTTPRequestHandler):
        protocol_version = "HTTP/1.1"

        def log_message(self, format, *args):  # noqa: A002 - one line per request is written below
            pass

        def serve(self):
            length = int(self.headers.get("Content-Length") or 0)
            body = self.rfile.read(length) if length else b""
            status, headers, content = app(demo, self.command, self.path, self.headers, body)
            self.send_response(status)
            for name, value in headers:
                self.send_header(name, value)
            self.send_header("Cache-Control", "no-store")
            self.send_header("Content-Length", str(len(content)))
            self.end_headers()
            if self.command != "HEAD":
                self.wfile.write(content)
            print(f"{scheme}://{self.headers.get('Host', '')} {self.command} {self.path} {status}", flush=True)

        def handle(self):
            try:
                super().handle()
            except (ssl.SSLError, ConnectionError, TimeoutError, OSError):
                pass

        do_GET = do_POST = do_HEAD = serve

    return Handler


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--root", required=True, help="the demo/ folder")
    parser.add_argument("--port", type=int, default=8765)
    parser.add_argument("--provider-port", type=int, help="serve the sample identity provider on this port")
    parser.add_argument("--provider-host", default="login.demo-idp.test")
    parser.add_argument("--cert", help="the provider's certificate (PEM)")
    parser.add_argument("--key", help="the provider's private key (PEM)")
    parser.add_argument("--session-key", help="file holding the dashboard's session signing key")
    args = parser.parse_args()
    if args.provider_port is not None and not (args.cert and args.key and args.session_key):
        parser.error("--provider-port needs --cert, --key and --session-key")

    demo = Demo(args)
    servers = [http.server.ThreadingHTTPServer(("127.0.0.1", args.port), make_handler(demo, dashboard, "http"))]
    if args.provider_port is not None:
        https = http.server.ThreadingHTTPServer(("127.0.0.1", args.provider_port),
                                                make_handler(demo, provider, "https"))
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(args.cert, args.key)
        https.socket = context.wrap_socket(https.socket, server_side=True, do_handshake_on_connect=False)
        servers.append(https)
    for server in servers:
        server.daemon_threads = True
        threading.Thread(target=server.serve_forever, daemon=True).start()
    print("ready", flush=True)
    try:
        threading.Event().wait()
    except KeyboardInterrupt:
        sys.exit(0)


if __name__ == "__main__":
    main()
