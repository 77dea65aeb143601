"""The menu bar in the real program: its shortcuts while the page has the focus, and its About dialog."""

import os

import harness
import x11
from harness import VantrelTestCase


class MenuShortcuts(VantrelTestCase):
    root_page = "menu_edit.html"

    def test_close_window_ends_the_program_with_zero(self):
        app = self.launch()
        self.wait_report("ready")
        app.key("ctrl+w")
        self.assertEqual(app.wait_exit(), 0)

    def test_quit_ends_the_program_with_zero_and_reports_nothing(self):
        app = self.launch()
        self.wait_report("ready")
        app.key("ctrl+q")
        self.assertEqual(app.wait_exit(), 0)
        # Quit ends the program without a close request for its window; from outside that shows only as a
        # clean end. The program reported nothing (its reports start with "vantrel:").
        self.assertNotIn("vantrel:", app.stderr)

    def test_select_all_copy_and_paste_into_another_field(self):
        app = self.launch()
        self.assertEqual(self.wait_report("ready"), "source")
        app.key("ctrl+a", "ctrl+c")
        self.assertEqual(self.wait_report("copied"), "target")  # the page moved the focus on
        # The window has the focus already: focusing it again could hand the page's focus back to the field
        # that had it when the window was last focused.
        app._xdotool("key", "ctrl+v")
        self.assertEqual(self.wait_report("target"), "copied through the menu")
        # The menu's shortcuts did the work, not the engine's own key bindings: the page never saw those keys,
        # while Ctrl+G, which is no shortcut, reaches it.
        app.key("ctrl+g")
        self.assertEqual(self.wait_report("controlKeys"), ["g"])

    def test_undo_and_redo_typing(self):
        app = self.launch()
        self.wait_report("ready")
        app.key("ctrl+a")
        app.type_text("xyz")  # replaces the selected text
        self.assertEqual(self.wait_report("source", count=3), "xyz")
        app.key("ctrl+z")
        self.assertEqual(self.wait_report("source", count=4), "copied through the menu")
        app.key("ctrl+shift+z")
        self.assertEqual(self.wait_report("source", count=5), "xyz")
        app.key("ctrl+g")
        self.assertEqual(self.wait_report("controlKeys"), ["g"])


class AboutDialog(VantrelTestCase):
    root_page = "menu_edit.html"

    @staticmethod
    def open_about(app):
        """Chooses About in the menu bar; returns the About dialog's window."""
        main_window = app.window()
        # The application submenu is the menu bar's first entry, at the window's top left; it opens (a window
        # of its own) with its first item, About, selected.
        app.focus()
        app.click(30, 12)
        submenu = harness.poll(lambda: [w for w in app.windows() if w != main_window],
                               what="the application submenu to open")[0]
        app._xdotool("key", "Return")
        return harness.poll(lambda: [w for w in app.windows() if w not in (main_window, submenu)],
                            what="the About dialog")[0]

    def test_about_names_vantrel_and_leaves_the_window_alone(self):
        app = self.launch()
        main_window = app.window()
        self.wait_report("ready")
        dialog = self.open_about(app)
        # The dialog's title is made from the program name it was given.
        self.assertEqual(app._xdotool("getwindowname", dialog).strip(), "About Vantrel")
        shots = os.environ.get("VANTREL_E2E_SHOTS")
        if shots:  # for a look at the name and version: "Vantrel", "0.1.0", nothing else
            app._window = dialog
            app.screenshot(os.path.join(shots, "about.png"))
            app._window = main_window

        # Close Window closes the window the user works in: first the dialog, which ends nothing, then the
        # dashboard window, which ends the program.
        app._xdotool("windowfocus", "--sync", dialog)
        app._xdotool("key", "ctrl+w")
        harness.poll(lambda: app.windows() == [main_window], what="the About dialog to close")
        self.assertTrue(app.running())
        app.key("ctrl+w")
        self.assertEqual(app.wait_exit(), 0)

    def test_the_dialogs_close_button_ends_nothing(self):
        app = self.launch()
        main_window = app.window()
        self.wait_report("ready")
        dialog = self.open_about(app)
        x11.send_delete_window(app.display, dialog)
        harness.poll(lambda: app.windows() == [main_window], what="the About dialog to close")
        self.assertTrue(app.running())


if __name__ == "__main__":
    harness.main()
