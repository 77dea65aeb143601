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
    # The page's inputs, where they are across the window, and the file each is given: one file on the left
    # half, several on the right.
    INPUTS = {"one": (0.25, "report.csv", "a,b\n1,2\n"), "many": (0.75, "notes.txt", "several\n")}

    def open_chooser(self, app, input_id):
        """Clicks the input; returns the chooser's window once it has the keyboard. (The input's tooltip is
        a window of the program too, but never takes the focus.)"""
        width, height = app.size()
        app.click(int(width * self.INPUTS[input_id][0]), height // 2)

        def chooser():
            focused = app.focused_window()
            return focused if focused != app.window() and focused in app.windows() else None
        return harness.poll(chooser, what="the file chooser")

    def open_location(self, app, chooser, path):
        """Opens `path` from the chooser's location entry; returns when the chooser has closed."""
        app._xdotool("key", "ctrl+l")
        app._xdotool("type", "--delay", "20", path)
        # Whenever a folder on the way finishes loading, GTK's inline completion adds the rest of the name typed
        # so far (other tests' folders in /tmp share this one's prefix). GTK 4.18 leaves that text behind the
        # cursor, where the keys typed next do not replace it: all that was typed is before the cursor, and
        # whatever follows it is cut off.
        app._xdotool("key", "shift+End", "Delete")

        # Return opens the path only once the chooser has caught up with what was typed (it looks the folders
        # up as they are typed, and shows no sign when it is done): until the chooser closes, Return is pressed
        # again, each time only while the chooser has the keyboard.
        def closed():
            if chooser not in app.windows():
                return True
            if app.focused_window() == chooser:
                app._xdotool("key", "Return")
            return False
        harness.poll(closed, interval=1, what="the chooser to open the path")

    def test_cancel_gives_no_files_and_a_choice_gives_the_file(self):
        app = self.launch()
        self.wait_report("ready")

        chooser = self.open_chooser(app, "many")
        app._xdotool("key", "Escape")
        harness.poll(lambda: chooser not in app.windows(), what="the chooser to close")
        self.assertEqual(self.wait_report("cancel-many"), [])

        for input_id, (_, name, content) in self.INPUTS.items():
            with self.subTest(input=input_id):
                chosen = os.path.join(self.tmp, name)
                with open(chosen, "w") as f:
                    f.write(content)
                self.open_location(app, self.open_chooser(app, input_id), chosen)
                self.assertEqual(self.wait_report("change-" + input_id), [{"name": name, "size": len(content)}])


if __name__ == "__main__":
    harness.main()
