"""When the dashboard cannot be reached, the window says why on a built-in page and shows the dashboard by
itself once it answers again. A server whose certificate is not trusted is never shown."""

import os
import socket
import subprocess
import threading
import time

import harness
from harness import START_URL, VantrelTestCase
from server import TestServer

SENTENCE = "Your organisation's dashboard cannot be reached because "


def page_text(app):
    """The text of what the window shows, as Select All and Copy put it on the clipboard."""
    app.key("ctrl+a", "ctrl+c")
    result = subprocess.run(["xclip", "-o", "-selection", "clipboard"], env=app.env, capture_output=True,
                            text=True, timeout=harness.TIMEOUT)
    return result.stdout if result.returncode == 0 else ""


class ClosingListener:
    """Accepts connections and closes them at once, counting them: a server that is there but never answers."""

    def __init__(self, port):
        self.times = []
        self.socket = socket.create_server(("0.0.0.0", port))
        threading.Thread(target=self._serve, daemon=True).start()

    def _serve(self):
        while True:
            try:
                connection, _ = self.socket.accept()
            except OSError:
                return
            self.times.append(time.monotonic())
            connection.close()

    def attempts(self):
        """Loads tried: the engine may open more than one connection for one load, so a burst counts once."""
        return sum(1 for i, at in enumerate(self.times) if i == 0 or at - self.times[i - 1] > 1)

    def stop(self):
        try:
            self.socket.shutdown(socket.SHUT_RDWR)  # wakes the accept
        except OSError:
            pass
        self.socket.close()


class Unreachable(VantrelTestCase):
    root_page = "reachable.html"

    def wait_built_in_page(self, app):
        return harness.poll(lambda: (lambda text: SENTENCE in text and text)(page_text(app)), interval=0.5,
                            what="the built-in page")

    def test_started_while_the_server_does_not_answer(self):
        self.server.stop()
        app = self.launch()
        text = self.wait_built_in_page(app)
        self.assertIn(SENTENCE + "its server refused the connection.", text)
        self.assertIn("dashboard.corp-example.test · connection refused", text)
        self.assertIn("Try again", text)
        self.assertEqual(self.server.requests(), [])

        # The server comes up; the dashboard follows with no user action.
        self.server.start()
        self.assertEqual(self.wait_report("loaded"), START_URL)
        self.assertEqual(app.windows(), [app.window()])
        self.assertEqual(self.close_and_wait(app), 0)

    def test_server_gone_in_the_middle_then_back(self):
        app = self.launch()
        self.assertEqual(self.wait_report("loaded"), START_URL)
        self.server.stop()
        app.click(300, 200)  # the link that covers the top of the page
        # Not the start address: the page names itself, and still waits for the dashboard's server.
        text = harness.poll(lambda: (lambda t: "This page cannot be reached" in t and t)(page_text(app)),
                            interval=0.5, what="the built-in page")
        self.assertIn("This page cannot be reached because its server refused the connection.", text)
        self.assertIn("Back to the Dashboard", text)

        # The failed address is what comes back, once it answers.
        self.server.start()
        self.assertEqual(self.wait_report("loaded", count=2), START_URL + "reachable.html?second")
        self.assertEqual(self.close_and_wait(app), 0)

    def launch_into_a_long_wait(self):
        """Starts the program while the server closes every connection, lets the waits between attempts
        grow (attempts at about 0, 2, 6 and 14 s; the next one 16 s later), then brings the server back."""
        self.server.stop()
        closer = ClosingListener(self.server.https_port)
        app = self.launch()
        self.wait_built_in_page(app)
        harness.poll(lambda: closer.attempts() >= 4, what="four attempts")
        closer.stop()
        self.server.start()
        return app

    def test_network_change_brings_the_retry_forward(self):
        app = self.launch_into_a_long_wait()
        changed_at = time.monotonic()
        subprocess.run(["ip", "route", "add", "10.213.0.0/16", "dev", "lo"], check=True)
        self.assertEqual(self.wait_report("loaded"), START_URL)
        self.assertLess(time.monotonic() - changed_at, 12, "the dashboard waited for the timer")
        self.assertEqual(self.close_and_wait(app), 0)

    def test_try_again_retries_at_once(self):
        app = self.launch_into_a_long_wait()
        pressed_at = time.monotonic()
        app.key("Tab", "Return")  # the page's one link: "Try again"
        self.assertEqual(self.wait_report("loaded"), START_URL)
        self.assertLess(time.monotonic() - pressed_at, 12, "the dashboard waited for the timer")
        self.assertEqual(self.close_and_wait(app), 0)

    def test_untrusted_certificate_is_never_shown(self):
        self.server.stop()
        cert, key = os.path.join(self.tmp, "untrusted.crt"), os.path.join(self.tmp, "untrusted.key")
        subprocess.run(["openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "1",
                        "-subj", "/CN=dashboard.corp-example.test",
                        "-addext", "subjectAltName=DNS:dashboard.corp-example.test",
                        "-keyout", key, "-out", cert], check=True, capture_output=True)
        self.server = TestServer(cert=cert, key=key).start()
        self.addCleanup(self.server.stop)
        self.server.set_root(self.root_page)
        app = self.launch()
        text = self.wait_built_in_page(app)
        self.assertIn(SENTENCE + "its server's identity could not be verified, so no secure connection was made.",
                      text)
        # Tried again by itself, refused again: the server never received a request.
        self.server.wait_for(lambda: self.server.connection_count >= 2, harness.TIMEOUT, "a second attempt")
        self.assertEqual(self.server.requests(), [])
        self.assertEqual(self.server.reports(), [])
        self.assertEqual(self.close_and_wait(app), 0)


if __name__ == "__main__":
    harness.main()
