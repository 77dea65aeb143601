"""An in-domain link answered with a file never replaces the page: the load is cancelled, the page keeps its
script state, nothing is saved and nothing goes to the browser."""

import os

import harness
import server
from harness import DASHBOARD_HOST, VantrelTestCase


class FileResponses(VantrelTestCase):
    root_page = "nav/files.html"

    def click_target(self, app, page, name):
        x, y = page["targets"][name]
        app.click(x, y + app.size()[1] - page["innerHeight"])

    def files_under_home(self):
        names = ("export", "data.unknown", ".download")
        return [os.path.join(root, name) for root, _dirs, files in os.walk(self.home) for name in files
                if any(part in name for part in names) or os.sep + "Downloads" + os.sep in root + os.sep]

    def test_attachments_and_unknown_types_leave_the_page_as_it_was(self):
        self.server.add_route("/files/export.bin", server.attachment("export.bin", b"\x00\x01BINARY-EXPORT"))
        self.server.add_route("/files/export.csv", server.attachment("export.csv", b"a,b\n1,2\n", "text/csv"))
        self.server.add_route("/files/data.unknown",
                              server.Response(200, [("Content-Type", "application/x-vantrel-unknown")], b"RAW"))
        app = self.launch()
        page = self.wait_report("files")
        self.assertEqual(self.wait_report("framed"), DASHBOARD_HOST)

        # Into the frame first, then the main frame three times; each answer arrives and is cancelled.
        self.click_target(app, page, "in-frame")
        self.server.wait_request(DASHBOARD_HOST, "/files/export.csv?frame")
        for name, path in (("octet", "/files/export.bin"), ("csv", "/files/export.csv"),
                           ("unknown", "/files/data.unknown")):
            self.click_target(app, page, name)
            self.server.wait_request(DASHBOARD_HOST, path)
            self.click_target(app, page, "ping")

        # The same document all along (one load, the same token), and the frame kept its page.
        for count in (1, 2, 3):
            self.assertEqual(self.wait_report("ping", count=count), page["token"])
        self.assertEqual(self.wait_report("frame", count=3), "/nav/framed.html")
        self.assertEqual(len(self.server.reports("files")), 1)
        self.assertEqual(self.close_and_wait(app), 0)
        self.assertEqual(self.files_under_home(), [])
        self.assertEqual(self.launcher_calls(), [])


if __name__ == "__main__":
    harness.main()
