"""A link of the dashboard to an address of the organisation's domain that cannot be reached: the built-in
page names that page rather than the dashboard, offers a way back, and leaving it ends its retries for good.
A host of any length stays inside the page's card."""

import os
import subprocess
import time

import harness
import server
from harness import START_URL, VantrelTestCase
from server import TestServer
from test_unreachable import ClosingListener, page_text

DEAD = "https://retired.corp-example.test/"
THIS_PAGE = "This page cannot be reached because "
DASHBOARD = "Your organisation's dashboard cannot be reached because "
# The other page's own retries come 2, 4 and 8 s after its failures: 45 s covers them all, and more.
STAY = 45


class DeadLink(VantrelTestCase):
    root_page = "dead_link.html"

    def wait_text(self, app, wanted):
        return harness.poll(lambda: (lambda text: wanted in text and text)(page_text(app)), interval=0.5,
                            what=repr(wanted))

    def open_dead_link(self, app):
        """From the dashboard, follows the dead link; returns the built-in page's text."""
        self.assertEqual(self.wait_report("shown"), START_URL)
        app.click(300, 200)  # the link that covers the top of the page
        return self.wait_text(app, THIS_PAGE)

    def assert_stays_on_the_dashboard(self, app, shown, hidden):
        """For STAY seconds the dashboard stays: it is neither hidden nor shown again (nothing replaces it,
        no retry of the dead page, no new built-in page), and the window never shows the built-in page."""
        until = time.monotonic() + STAY
        while time.monotonic() < until:
            text = page_text(app)
            self.assertNotIn("cannot be reached", text)
            self.assertEqual(len(self.server.reports("hidden")), hidden, "the dashboard was left")
            self.assertEqual(len(self.server.reports("shown")), shown, "the dashboard was loaded again")
            time.sleep(2)

    def test_page_names_the_failed_page_and_back_button_brings_the_dashboard_back(self):
        app = self.launch()
        text = self.open_dead_link(app)
        self.assertIn(THIS_PAGE + "its server's name could not be found.", text)
        self.assertIn("retired.corp-example.test · name not found · trying again by itself", text)
        self.assertIn("Try again", text)
        self.assertIn("Back to the Dashboard", text)
        self.assertNotIn(DASHBOARD, text)

        app.click(300, 200, button=8)  # the mouse's back button
        self.assertEqual(self.wait_report("shown", count=2), START_URL)
        self.assert_stays_on_the_dashboard(app, shown=2, hidden=1)
        self.assertEqual(self.close_and_wait(app), 0)

    def test_back_to_the_dashboard_without_history(self):
        # The dashboard's page replaces itself with the dead address: nothing to go back to.
        self.server.add_route("/", server.redirect("/dead_link.html?replace"))
        app = self.launch()
        self.assertEqual(self.wait_report("shown"), START_URL + "dead_link.html?replace")
        text = self.wait_text(app, THIS_PAGE)
        self.assertIn("Back to the Dashboard", text)

        app.key("Tab", "Tab", "Return")  # the page's second link
        self.assertEqual(self.wait_report("shown", count=2), START_URL + "dead_link.html?replace")
        self.assert_stays_on_the_dashboard(app, shown=2, hidden=1)
        self.assertEqual(self.close_and_wait(app), 0)

    def test_try_again_still_retries_once_the_page_stopped_by_itself(self):
        # A page of the domain whose server closes every connection: retried by itself after 2, 4 and 8 s,
        # then no more.
        port = 8443
        self.server.add_route("/", server.html(
            '<!doctype html><script src="/report.js"></script><style>a { position: absolute; left: 0; '
            'top: 0; width: 600px; height: 300px; }</style>'
            f'<a href="https://app.corp-example.test:{port}/">away</a>'
            '<script>addEventListener("pageshow", () => report("shown", location.href));</script>'))
        app = self.launch()
        self.assertEqual(self.wait_report("shown"), START_URL)
        closer = ClosingListener(port)
        self.addCleanup(closer.stop)
        app.click(300, 200)
        self.assertNotIn(DASHBOARD, self.wait_text(app, THIS_PAGE))
        harness.poll(lambda: closer.attempts() >= 4, what="the first load and three retries")
        text = self.wait_text(app, "app.corp-example.test · ")
        harness.poll(lambda: "trying again by itself" not in page_text(app), interval=0.5,
                     what="the page to stop retrying by itself")
        self.assertIn("Back to the Dashboard", text)
        # Nothing more by itself, well past the next doubled wait.
        quiet_from = len(closer.times)
        time.sleep(20)
        self.assertEqual(len(closer.times), quiet_from, "retried by itself after it stopped")

        app.key("Tab", "Return")  # "Try again"
        harness.poll(lambda: len(closer.times) > quiet_from, what="the retry of Try again")
        self.assertEqual(self.close_and_wait(app), 0)

    def test_a_64_kib_host_stays_inside_the_card(self):
        self.server.add_route("/", server.redirect("/dead_link.html?label=65536"))
        app = self.launch()
        self.wait_report("shown")
        app.click(300, 200)
        text = self.wait_text(app, THIS_PAGE)
        self.assertIn(THIS_PAGE + "its server's name could not be found.", text)
        self.assertIn("c" * 65536 + ".corp-example.test · name not found", text)
        # A name that long can never resolve: it is not tried again by itself.
        self.assertNotIn("trying again by itself", text)

        width, height = app.size()
        left, right = ink_columns(app.screenshot(os.path.join(self.tmp, "card.png")), top=80)
        # The card is at most 460 px wide plus its shadow, in the middle of the window; text running out of
        # it would reach the window's edge.
        self.assertLess(right - left, 520, f"ink from x={left} to x={right} in a window {width} wide")
        self.assertLess(abs((left + right) / 2 - width / 2), 40)
        self.assertEqual(self.close_and_wait(app), 0)

    def test_a_name_longer_than_253_is_never_tried_again(self):
        # Every label is short enough; only the whole name is too long to exist.
        name = ".".join(["a" * 60] * 4) + ".corp-example.test"
        page = "dead_link.html?href=https://" + name + "/"
        self.server.add_route("/", server.redirect("/" + page))
        app = self.launch()
        self.assertEqual(self.wait_report("shown"), START_URL + page)
        app.click(300, 200)
        text = self.wait_text(app, THIS_PAGE)
        self.assertIn(name + " · ", text)
        self.assertNotIn("trying again by itself", text)
        self.assertEqual(self.close_and_wait(app), 0)


class UntrustedLink(VantrelTestCase):
    """A page of the domain whose server's certificate, from a trusted authority, names another host (a
    retired sub-domain behind a catch-all server): each way off its built-in page brings the dashboard back
    at once, and the page is not tried again."""

    root_page = "dead_link.html"
    port = 8443
    address = f"https://app.corp-example.test:{port}/"
    # The fault held the dashboard back for more than 8 s; leaving any other dead link shows it within about
    # a second here. 5 s separates the two with room for a loaded machine.
    leaves_within = 5
    # Long enough for a load of the page that leaving might start to reach its server.
    quiet_for = 10

    def setUp(self):
        super().setUp()
        self.other = TestServer(cert=os.environ["VANTREL_E2E_OTHER_NAME_CERT"],
                                key=os.environ["VANTREL_E2E_OTHER_NAME_KEY"], https_port=self.port,
                                http_port=self.port + 1).start()
        self.addCleanup(self.other.stop)

    def open_page(self, page, replace):
        """Starts the program on `page` of the dashboard, follows its link (the page itself does when
        `replace`) and returns the program, the built-in page's text and how many times the dashboard's page
        has shown."""
        for _ in range(3):
            shown = len(self.server.reports("shown")) + 1
            app = self.launch()
            self.assertEqual(self.wait_report("shown", count=shown), START_URL + page)
            if not replace:
                app.click(300, 200)  # the link that covers the top of the page
            try:
                text = harness.poll(lambda: (lambda t: THIS_PAGE in t and t)(page_text(app)), timeout=25,
                                    interval=0.5, what="the built-in page")
                return app, text, shown
            except TimeoutError:
                # The engine now and then reports a refused handshake as a load cancelled, which the window
                # takes for no failure: the dashboard stays as it was. Not what this test is about.
                self.assertGreater(self.other.connection_count, 0, "the link was not followed")
                self.assertNotIn("cannot be reached", page_text(app))
                self.assertEqual(self.close_and_wait(app), 0)
        self.fail("the built-in page never showed")

    def leave(self, way, replace=False):
        """Waits on the built-in page for a retry that fails again, leaves the page `way`, and sees the
        dashboard show again at once and stay."""
        page = "dead_link.html?href=" + self.address + ("&replace" if replace else "")
        self.server.add_route("/", server.redirect("/" + page))
        app, text, shown = self.open_page(page, replace)
        self.assertIn(THIS_PAGE + "its server's identity could not be verified, so no secure connection was "
                      "made.", text)
        self.assertIn("app.corp-example.test · certificate not trusted · trying again by itself", text)
        self.assertIn("Back to the Dashboard", text)
        # The page tries again by itself 2 s after it showed, and fails again. Nothing outside the window
        # tells when the retry's page has taken the place of the first one: the engine shows it well under
        # a second after the handshake fails, and the next retry comes 4 s later.
        attempts = self.other.connection_count
        harness.poll(lambda: self.other.connection_count > attempts, what="the page's retry")
        time.sleep(2.5)
        self.assertIn(THIS_PAGE, page_text(app))
        left_at = time.monotonic()
        way(app)
        self.assertEqual(self.wait_report("shown", count=shown + 1), START_URL + page)
        took = time.monotonic() - left_at
        print(f"the dashboard showed {took:.1f} s after the page was left")
        self.assertLess(took, self.leaves_within)
        # Nothing loads the page again behind the user's back, and the dashboard stays.
        attempts = self.other.connection_count
        time.sleep(self.quiet_for)
        self.assertEqual(self.other.connection_count, attempts, "the page was tried again after it was left")
        self.assertEqual(len(self.server.reports("shown")), shown + 1, "the dashboard was loaded again")
        self.assertNotIn("cannot be reached", page_text(app))
        self.assertEqual(self.other.requests(), [], "the untrusted server was sent a request")
        self.assertEqual(self.close_and_wait(app), 0)

    def test_the_back_button_leaves_at_once(self):
        self.leave(lambda app: app.click(300, 200, button=8))

    def test_back_to_the_dashboard_leaves_at_once(self):
        self.leave(lambda app: app.key("Tab", "Tab", "Return"))  # the page's second link

    def test_back_to_the_dashboard_as_a_link_leaves_at_once(self):
        # The dashboard's page replaced itself with the untrusted address: nothing to go back to, so
        # "Back to the Dashboard" loads the start address.
        self.leave(lambda app: app.key("Tab", "Tab", "Return"), replace=True)


def ink_columns(png, top):
    """The leftmost and rightmost columns, below `top`, whose colour differs from the page's background (the
    colour of the bottom-left corner)."""
    ppm = subprocess.run(["convert", png, "-depth", "8", "ppm:-"], check=True, capture_output=True).stdout
    # Binary PPM: "P6", width, height, maximum, then the pixels.
    fields, at = [], 0
    while len(fields) < 4:
        while ppm[at:at + 1].isspace():
            at += 1
        start = at
        while not ppm[at:at + 1].isspace():
            at += 1
        fields.append(ppm[start:at])
    width, height = int(fields[1]), int(fields[2])
    pixels = ppm[at + 1:]

    def pixel(x, y):
        i = (y * width + x) * 3
        return pixels[i:i + 3]

    background = pixel(2, height - 3)
    left, right = width, -1
    for y in range(top, height - 2, 2):
        for x in range(2, width - 2):
            p = pixel(x, y)
            if max(abs(p[c] - background[c]) for c in range(3)) > 24:
                left, right = min(left, x), max(right, x)
    return left, right


if __name__ == "__main__":
    harness.main()
