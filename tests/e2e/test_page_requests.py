"""What the page asks of the shell: script dialogs, camera and other permissions, file inputs."""

import os

import harness
from harness import VantrelTestCase


class ScriptDialogs(VantrelTestCase):
    root_page = "dialogs.html"

    def test_alert_confirm_and_prompt_show_nothing_and_return(self):
        app = self.launch()
        self.assertEqual(self.wait_report("dialogs"), {"alertReturned": True, "confirm": False, "prompt": None})
        self.assertEqual(len(app.windows()), 1)


class Permissions(VantrelTestCase):
    root_page = "media.html"

    def test_camera_and_microphone_granted_to_the_dashboard_other_permissions_refused(self):
        self.launch()
        self.assertEqual(self.wait_report("camera"), {"ok": True, "value": ["audio", "video"]})
        # Notifications are the dashboard's to ask for (the desktop's notification server has no prompt of
        # its own, so asking grants them); they have tests of their own.
        self.assertEqual(self.wait_report("notification"), "granted")
        geolocation = self.wait_report("geolocation")
        self.assertFalse(geolocation["ok"])
        self.assertEqual(geolocation["code"], 1)  # PERMISSION_DENIED


class FileInput(VantrelTestCase):
    root_page = "file_input.html"

    def open_chooser(self, app):
        app.click(640, 400)
        return harness.poll(lambda: [w for w in app.windows() if w != app.window()], what="the file chooser")[0]

    def test_cancel_gives_no_files_and_a_choice_gives_the_file(self):
        chosen = os.path.join(self.tmp, "report.csv")
        with open(chosen, "w") as f:
            f.write("a,b\n1,2\n")
        app = self.launch()
        self.wait_report("ready")

        self.open_chooser(app)
        app._xdotool("key", "Escape")
        harness.poll(lambda: len(app.windows()) == 1, what="the chooser to close")
        self.assertEqual(self.wait_report("cancel"), [])

        self.open_chooser(app)
        # The chooser's location entry takes a typed path.
        app._xdotool("key", "ctrl+l")
        app._xdotool("type", "--delay", "20", chosen)
        app._xdotool("key", "Return")
        self.assertEqual(self.wait_report("change"), [{"name": "report.csv", "size": 8}])


if __name__ == "__main__":
    harness.main()
