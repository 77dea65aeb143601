"""Where a click can take the window: inside the organisation's domain it loads; an outside web address goes
to the browser (the recording launcher) while the page stays as it was; anything else, downloads and new
windows lead nowhere."""

import os

import harness
import server
from harness import DASHBOARD_HOST, VantrelTestCase

OUTSIDE = "outside.example.test"


class NavigationTestCase(VantrelTestCase):
    def click_target(self, app, page, name):
        """Clicks the middle of the page element `name`, where a user would (below any menu bar)."""
        x, y = page["targets"][name]
        app.click(x, y + app.size()[1] - page["innerHeight"])

    def ping(self, app, page, count):
        """The page's token, asked for by a click: proves the same document, with its script state, is shown."""
        self.click_target(app, page, "ping")
        return self.wait_report("ping", count=count)

    def assert_nothing_from(self, host):
        self.assertEqual([r.url for r in self.server.requests(host=host)], [], f"requests reached {host}")


class HandOff(NavigationTestCase):
    root_page = "nav/index.html"

    def test_outside_addresses_go_to_the_browser_and_the_page_stays(self):
        self.server.add_route("/nav/redirect-out", server.redirect(f"https://{OUTSIDE}/landing?from=inside"))
        app = self.launch()
        page = self.wait_report("index")
        token = page["token"]

        # An outside link: handed over once, not loaded, and the page keeps its script state.
        self.click_target(app, page, "out")
        self.assertEqual(self.wait_launcher_calls(1), [[f"https://{OUTSIDE}/path?q=1&r=%20x"]])
        self.assertEqual(self.ping(app, page, 1), token)

        # Refused without hand-off: mailto. A look-alike host is outside and handed over.
        self.click_target(app, page, "mail")
        self.click_target(app, page, "lookalike")
        self.wait_launcher_calls(2)

        # New windows: target=_blank is decided like any navigation (outside: handed over; inside: nothing
        # loads); window.open of an outside address is handed over too, and an inside one loads nowhere.
        self.click_target(app, page, "blank-out")
        self.wait_launcher_calls(3)
        self.click_target(app, page, "blank-in")
        self.click_target(app, page, "open")
        self.wait_launcher_calls(4)

        # A form POST hands over the address only; a GET form carries its fields in the address.
        self.click_target(app, page, "post")
        self.wait_launcher_calls(5)
        self.click_target(app, page, "get")
        self.wait_launcher_calls(6)

        # A redirect from inside to outside is decided as a navigation of its own.
        self.click_target(app, page, "redirect")
        self.wait_launcher_calls(7)
        self.server.wait_request(DASHBOARD_HOST, "/nav/redirect-out")

        # The same outside link again: handed over again.
        self.click_target(app, page, "out")
        calls = self.wait_launcher_calls(8)
        self.assertEqual(calls, [
            [f"https://{OUTSIDE}/path?q=1&r=%20x"],
            ["https://notcorp-example.test/x"],
            [f"https://{OUTSIDE}/blank"],
            [f"https://{OUTSIDE}/popup"],
            [f"https://{OUTSIDE}/submit"],
            [f"https://{OUTSIDE}/search?q=two+words"],
            [f"https://{OUTSIDE}/landing?from=inside"],
            [f"https://{OUTSIDE}/path?q=1&r=%20x"],
        ])

        # Still the same document, in the one window, and nothing outside was ever fetched by the window.
        self.assertEqual(self.ping(app, page, 2), token)
        self.assertEqual(len(self.server.reports("index")), 1)
        self.assertEqual(app.windows(), [app.window()])
        self.assert_nothing_from(OUTSIDE)
        self.assert_nothing_from("notcorp-example.test")
        # The in-domain _blank target and the in-domain window.open address were never loaded.
        self.assertEqual([r.path for r in self.server.requests(path="/nav/inside.html?blank")], [])
        self.assertEqual([r.path for r in self.server.requests(path="/nav/inside.html?popup")], [])


class Frames(NavigationTestCase):
    root_page = "nav/frames.html"

    def test_outside_frame_is_handed_over_and_inside_pages_load(self):
        app = self.launch()
        page = self.wait_report("frames")
        # The in-domain frame loads; the outside one is handed over once and never fetched.
        self.assertEqual(self.wait_report("framed"), "app.corp-example.test")
        self.assertEqual(self.wait_launcher_calls(1), [[f"https://{OUTSIDE}/framed"]])

        # A link inside the domain loads in the window; so does one to a sub-domain two levels down.
        self.click_target(app, page, "inside")
        inside = self.wait_report("inside")
        self.assertEqual(inside["host"], DASHBOARD_HOST)
        self.click_target(app, inside, "sub")
        deeper = self.wait_report("inside", count=2)
        self.assertEqual(deeper["host"], "deep.sub.corp-example.test")

        self.assertEqual(self.launcher_calls(), [[f"https://{OUTSIDE}/framed"]])
        self.assert_nothing_from(OUTSIDE)
        self.assertEqual(app.windows(), [app.window()])


class Downloads(NavigationTestCase):
    root_page = "nav/downloads.html"

    def downloaded_files(self):
        """Every file under HOME that a download could have left: by name, the engine's partial files
        (.wkdownload), Downloads. The cache directory is not looked at: the engine saves a download in
        the download directory or HOME, never there, and what is there belongs to the libraries the
        program runs with (GStreamer keeps its plugin registry there as a .bin file)."""
        cache = os.path.join(self.home, ".cache")
        found = []
        for root, dirs, files in os.walk(self.home):
            dirs[:] = [d for d in dirs if os.path.join(root, d) != cache]
            for name in files:
                path = os.path.join(root, name)
                if (name.endswith((".bin", ".wkdownload")) or "report" in name or "nested" in name
                        or "attachment" in name or os.sep + "Downloads" + os.sep in path):
                    found.append(path)
        return found

    def test_download_links_and_attachments_write_nothing_and_hand_nothing_over(self):
        self.server.add_route("/nav/attachment.bin", server.attachment("attachment.bin", b"ATTACHMENT-BODY"))
        for name in ("report-by-attribute", "nested-by-attribute", "detached"):
            self.server.add_route(f"/nav/{name}.bin", server.attachment(f"{name}.bin", name.encode()))
        app = self.launch()
        page = self.wait_report("downloads")
        token = page["token"]

        # Links marked for download: cancelled before any request, inside or outside the domain.
        self.click_target(app, page, "download")
        self.click_target(app, page, "download-nested")
        self.click_target(app, page, "download-outside")
        self.assertEqual(self.ping(app, page, 1), token)

        # A script clicking a link that is in no document escapes the click guard: its download starts
        # and is cancelled at once. The page is untouched either way.
        self.click_target(app, page, "detached")
        self.server.wait_request(DASHBOARD_HOST, "/nav/detached.bin")
        self.assertEqual(self.ping(app, page, 2), token)

        # An ordinary outside link: the first and only hand-off.
        self.click_target(app, page, "out")
        self.assertEqual(self.wait_launcher_calls(1), [[f"https://{OUTSIDE}/after-downloads"]])
        self.assertEqual(self.server.requests(path="/nav/report-by-attribute.bin"), [])
        self.assertEqual(self.server.requests(path="/nav/nested-by-attribute.bin"), [])
        self.assert_nothing_from(OUTSIDE)

        # A response the engine would save (Content-Disposition: attachment) is cancelled, never saved.
        self.click_target(app, page, "attachment")
        self.server.wait_request(DASHBOARD_HOST, "/nav/attachment.bin")
        self.assertEqual(self.close_and_wait(app), 0)
        self.assertEqual(self.downloaded_files(), [])
        self.assertEqual(self.launcher_calls(), [[f"https://{OUTSIDE}/after-downloads"]])


if __name__ == "__main__":
    harness.main()
