"""The test dashboard: an HTTPS server (port 443, and plain HTTP on port 80) for every host name of the
run, made with python3's standard library only.

It serves the files of tests/e2e/pages/ for every host, records every request it receives, and takes
observations from the pages: a page POSTs JSON {"key": ..., "value": ...} to /__report (pages/report.js
has a helper) and the test waits for the key. A test can choose which page "/" serves and add routes of
its own (redirects, downloads, cookies, anything a handler can answer).
"""

import dataclasses
import http.server
import json
import mimetypes
import os
import socket
import ssl
import threading
import time
import urllib.parse

PAGES_DIR = os.path.join(os.path.dirname(os.path.abspath(__file__)), "pages")


@dataclasses.dataclass
class Request:
    """One request as the server received it."""
    scheme: str
    method: str
    host: str  # the Host header without the port
    path: str  # path and query, as sent
    headers: list  # [(name, value)] in the order received
    body: bytes

    def header(self, name):
        for key, value in self.headers:
            if key.lower() == name.lower():
                return value
        return None

    @property
    def url(self):
        return f"{self.scheme}://{self.host}{self.path}"


@dataclasses.dataclass
class Response:
    """What a route answers. `headers` is a list of (name, value); Content-Length is added."""
    status: int = 200
    headers: list = dataclasses.field(default_factory=list)
    body: bytes = b""


def html(text, headers=()):
    return Response(200, [("Content-Type", "text/html; charset=utf-8"), *headers], text.encode())


def redirect(location, status=302):
    return Response(status, [("Location", location)], b"")


def attachment(filename, body=b"data", content_type="application/octet-stream"):
    return Response(200, [("Content-Type", content_type),
                          ("Content-Disposition", f'attachment; filename="{filename}"')], body)


class Held:
    """A route handler that holds its answers back until the test calls release(), for what happens while a
    page is still on its way. `answer` is a Response or a handler(Request) -> Response."""

    def __init__(self, answer, timeout=120):
        self._answer = answer if callable(answer) else (lambda request: answer)
        self._released = threading.Event()
        self._timeout = timeout

    def release(self):
        self._released.set()

    def __call__(self, request):
        self._released.wait(self._timeout)
        return self._answer(request)


class Report:
    """One observation a page sent."""

    def __init__(self, key, value, host, document=None, sequence=None):
        self.key, self.value, self.host = key, value, host
        # Which document sent it, and its number there (pages/report.js): None from a page that
        # reports without the helper.
        self.document, self.sequence = document, sequence

    def sent_after(self, other):
        """Whether this report left its document after `other`, sent by the same document, did."""
        return (self.document is not None and self.document == other.document
                and self.sequence is not None and other.sequence is not None and self.sequence > other.sequence)

    def __repr__(self):
        return f"Report({self.key!r}, {self.value!r}, host={self.host!r})"


class TestServer:
    def __init__(self, cert=None, key=None, https_port=443, http_port=80):
        self.cert = cert or os.environ["VANTREL_E2E_TLS_CERT"]
        self.key = key or os.environ["VANTREL_E2E_TLS_KEY"]
        self.https_port, self.http_port = https_port, http_port
        self._lock = threading.Condition()
        self._requests = []
        self._reports = []
        self._routes = {}  # (host or None, path) -> handler(Request) -> Response
        self._servers = []
        self._connections = set()  # open client sockets, closed by stop()
        self.connection_count = 0  # every connection accepted, a failed TLS handshake included

    # ---- configuration, from the test ----

    def set_root(self, page, host=None):
        """Serve pages/<page> for "/" (on `host` only, or on every host)."""
        self.add_route("/", lambda request: self._file_response(page), host=host)

    def add_route(self, path, handler, host=None):
        """Answer `path` (path and query, exact) on `host` (or any host) with handler(Request) -> Response,
        or with a fixed Response."""
        if isinstance(handler, Response):
            fixed = handler
            handler = lambda request: fixed  # noqa: E731
        with self._lock:
            self._routes[(host, path)] = handler

    # ---- what happened ----

    def requests(self, host=None, path=None):
        with self._lock:
            return [r for r in self._requests
                    if (host is None or r.host == host) and (path is None or r.path == path)]

    def reports(self, key=None):
        with self._lock:
            return [r for r in self._reports if key is None or r.key == key]

    def wait_for(self, predicate, timeout, what):
        """Waits until predicate() (called under the lock) returns something truthy; returns it. `what`
        (a text, or a function giving one) describes the wait in the timeout's message."""
        deadline = time.monotonic() + timeout
        with self._lock:
            while True:
                result = predicate()
                if result:
                    return result
                left = deadline - time.monotonic()
                if left <= 0:
                    what = what() if callable(what) else what  # described as things stand now
                    raise TimeoutError(f"timed out after {timeout:.0f} s waiting for {what}")
                self._lock.wait(min(left, 0.5))

    def wait_report(self, key, timeout=30, count=1):
        """The value of the `count`-th report of `key`, waiting for it."""
        found = self.wait_for(lambda: [r for r in self._reports if r.key == key][count - 1:] or None,
                              timeout, lambda: f"report {key!r} #{count} (reports: {self._reports}; requests: "
                              f"{[(r.method, r.url) for r in self._requests]})")
        return found[0].value

    def wait_request(self, host=None, path=None, timeout=30, count=1):
        def match():
            found = [r for r in self._requests
                     if (host is None or r.host == host) and (path is None or r.path == path)]
            return found[count - 1:] or None
        return self.wait_for(match, timeout, f"request #{count} for {host or '*'}{path or ''}")[0]

    # ---- running ----

    def start(self):
        owner = self

        class Handler(_Handler):
            server_owner = owner

        https = _Server(("0.0.0.0", self.https_port), Handler)
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(self.cert, self.key)
        # The handshake happens in the connection's own thread, so a slow client never blocks accept.
        https.socket = context.wrap_socket(https.socket, server_side=True, do_handshake_on_connect=False)
        https.scheme = "https"
        http_server = _Server(("0.0.0.0", self.http_port), Handler)
        http_server.scheme = "http"
        for server in (https, http_server):
            threading.Thread(target=server.serve_forever, kwargs={"poll_interval": 0.2}, daemon=True).start()
            self._servers.append(server)
        return self

    def stop(self):
        """Stops answering: the listening sockets close, and so do the connections the client keeps open,
        so the next request finds no server (connection refused). start() serves again."""
        for server in self._servers:
            server.shutdown()
            server.server_close()
        self._servers = []
        with self._lock:
            connections, self._connections = self._connections, set()
        for connection in connections:
            try:
                connection.shutdown(socket.SHUT_RDWR)
            except OSError:
                pass

    # ---- called by the handler threads ----

    def _record(self, request):
        with self._lock:
            self._requests.append(request)
            self._lock.notify_all()

    def _add_report(self, report):
        with self._lock:
            # A report overtaken on the way by later ones of the same document goes back before them.
            at = next((i for i, earlier in enumerate(self._reports) if earlier.sent_after(report)),
                      len(self._reports))
            self._reports.insert(at, report)
            self._lock.notify_all()

    def _route(self, request):
        path_only = urllib.parse.urlsplit(request.path).path
        with self._lock:
            handler = (self._routes.get((request.host, request.path)) or self._routes.get((None, request.path))
                       or self._routes.get((request.host, path_only)) or self._routes.get((None, path_only)))
        if handler:
            return handler(request)
        return self._file_response(path_only.lstrip("/"))

    @staticmethod
    def _file_response(name):
        path = os.path.normpath(os.path.join(PAGES_DIR, urllib.parse.unquote(name)))
        if not path.startswith(PAGES_DIR + os.sep) or not os.path.isfile(path):
            return Response(404, [("Content-Type", "text/plain")], b"not found")
        content_type = mimetypes.guess_type(path)[0] or "application/octet-stream"
        if content_type.startswith("text/") or content_type.endswith("javascript"):
            content_type += "; charset=utf-8"
        with open(path, "rb") as f:
            return Response(200, [("Content-Type", content_type)], f.read())


class _Server(http.server.ThreadingHTTPServer):
    daemon_threads = True
    allow_reuse_address = True
    scheme = "https"


class _Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    server_owner = None  # the TestServer, set on the subclass

    def log_message(self, format, *args):  # noqa: A002 - quiet: the test reads the recording instead
        pass

    def setup(self):
        super().setup()
        self.connection.settimeout(60)
        with self.server_owner._lock:
            self.server_owner._connections.add(self.connection)
            self.server_owner.connection_count += 1
            self.server_owner._lock.notify_all()

    def finish(self):
        with self.server_owner._lock:
            self.server_owner._connections.discard(self.connection)
        try:
            super().finish()
        except OSError:
            pass  # the test stopped the server under this connection

    def handle(self):
        try:
            super().handle()
        except (ssl.SSLError, ConnectionError, TimeoutError, OSError):
            pass  # a client that hangs up or fails the handshake is no concern of the test

    def _serve(self):
        length = int(self.headers.get("Content-Length") or 0)
        body = self.rfile.read(length) if length else b""
        raw_host = self.headers.get("Host") or ""
        host = raw_host if raw_host.startswith("[") else raw_host.rsplit(":", 1)[0]
        request = Request(self.server.scheme, self.command, host, self.path, list(self.headers.items()), body)
        owner = self.server_owner
        owner._record(request)
        if self.command == "POST" and urllib.parse.urlsplit(self.path).path == "/__report":
            try:
                data = json.loads(body or b"{}")
                owner._add_report(Report(data.get("key"), data.get("value"), host, data.get("document"),
                                         data.get("sequence")))
                response = Response(204, [], b"")
            except ValueError:
                response = Response(400, [("Content-Type", "text/plain")], b"bad report")
        else:
            response = owner._route(request)
        self.send_response(response.status)
        names = {name.lower() for name, _ in response.headers}
        for name, value in response.headers:
            self.send_header(name, value)
        if "cache-control" not in names:
            # Every reload and every second run asks the server again.
            self.send_header("Cache-Control", "no-store")
        self.send_header("Content-Length", str(len(response.body)))
        self.end_headers()
        if self.command != "HEAD":
            self.wfile.write(response.body)

    do_GET = do_POST = do_PUT = do_DELETE = do_HEAD = do_OPTIONS = do_PATCH = _serve
