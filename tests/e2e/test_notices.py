"""What the window refuses stays refused, and the user is told: a notice across the top of the web view,
read here from the screen, whose one button alone acts. The context menu offers nothing that leads nowhere,
and a misspelt word gets suggestions."""

import os
import re
import subprocess

import harness
import server
from harness import DASHBOARD_HOST, VantrelTestCase

DASHBOARD = f"https://{DASHBOARD_HOST}"
FILE_NOTICE = r"doesn.t save files\. Open it in your browser to download it"


def report_page(key):
    return server.html(f'<!doctype html><script src="/report.js"></script><script>report("{key}", '
                       f'location.pathname)</script>')


class Notices(VantrelTestCase):
    root_page = "nav/refusals.html"

    def setUp(self):
        super().setUp()
        self.shots = 0
        self.fail_launches = False
        self.server.add_route("/files/export.csv", server.attachment("export.csv", b"a,b\n1,2\n", "text/csv"))
        for path in ("/reports/q3", "/reports/q4", "/reports/linked"):
            self.server.add_route(path, report_page("opened"))

    def environment(self):
        env = super().environment()
        if self.fail_launches:
            env["VANTREL_E2E_LAUNCH_EXIT"] = "3"
        return env

    # ---- the screen, read back ----

    def words(self, app, whole_screen=False):
        """The words on the window (or the whole screen, for menus), with their screen positions."""
        self.shots += 1
        shot = os.path.join(self.tmp, f"shot{self.shots}.png")
        big = os.path.join(self.tmp, f"shot{self.shots}-big.png")
        target = "root" if whole_screen else str(app.window())
        subprocess.run(["import", "-window", target, shot], env=app.env, check=True, capture_output=True,
                       timeout=60)
        # Menus: dark text on light, read as it is. The window: the notice's light text on grey reads best
        # in black and white.
        # Notices are read from the window's top edge only (the menu bar and the notice).
        scale, filters = (2, []) if whole_screen else (3, ["-crop", "10000x140+0+0", "+repage", "-colorspace", "gray"])
        filters += ["-resize", f"{scale}00%"] + ([] if whole_screen else ["-threshold", "60%"])
        subprocess.run(["convert", shot, *filters, big], check=True, capture_output=True, timeout=60)
        tsv = subprocess.run(["tesseract", big, "-", "tsv"], check=True, capture_output=True, text=True,
                             timeout=120).stdout
        origin = (0, 0) if whole_screen else app.geometry()[:2]
        words = []
        for line in tsv.splitlines()[1:]:
            cols = line.split("\t")
            if len(cols) == 12 and cols[11].strip():
                left, top, width, height = (int(v) // scale for v in cols[6:10])
                words.append((cols[11].strip(), origin[0] + left + width // 2, origin[1] + top + height // 2))
        return words

    @staticmethod
    def text_of(words):
        return " ".join(w for w, _, _ in words)

    def wait_text(self, app, pattern, whole_screen=False):
        """Polls the screen until `pattern` (a regular expression, case-insensitive) is on it."""
        return harness.poll(
            lambda: (lambda words: words if re.search(pattern, self.text_of(words), re.I) else None)(
                self.words(app, whole_screen)),
            what=f"{pattern!r} on the screen")

    def click_word(self, app, words, word):
        matches = [(x, y) for w, x, y in words if w == word]
        self.assertTrue(matches, f"{word!r} not among {self.text_of(words)!r}")
        x, y = matches[-1]  # the button's, right of the message
        app._xdotool("mousemove", x, y)
        app._xdotool("click", 1)

    def click_target(self, app, page, name, button=1):
        x, y = page["targets"][name]
        app.click(x, y + app.size()[1] - page["innerHeight"], button)

    def same_page(self, app, page, count):
        self.click_target(app, page, "ping")
        self.assertEqual(self.wait_report("ping", count=count), page["token"])
        self.assertEqual(len(self.server.reports("refusals")), 1)

    # ---- each refusal ----

    def test_a_file_is_refused_and_open_in_browser_hands_it_on(self):
        app = self.launch()
        page = self.wait_report("refusals")
        self.click_target(app, page, "csv")
        self.server.wait_request(DASHBOARD_HOST, "/files/export.csv")
        self.same_page(app, page, 1)
        # Read and clicked straight after: the notice is up for 8 s, and reading it is slow.
        words = self.wait_text(app, FILE_NOTICE)
        self.assertEqual(self.launcher_calls(), [])
        self.click_word(app, words, "Browser")
        self.assertEqual(self.wait_launcher_calls(), [[f"{DASHBOARD}/files/export.csv"]])
        self.same_page(app, page, 2)
        self.assertEqual(len(self.server.requests(DASHBOARD_HOST, "/files/export.csv")), 1)
        self.assertEqual(self.close_and_wait(app), 0)

    def notice_on_screen(self, app, page):
        """Whether the notice covers the top of the web view, where the page itself is white: read from one
        row of pixels, quick enough to follow notices that come and go."""
        shot = app.screenshot(os.path.join(self.tmp, "band.png"))
        top = app.size()[1] - page["innerHeight"]
        row = subprocess.run(["convert", shot, "-crop", f"600x1+0+{top + 6}", "+repage", "-colorspace", "gray",
                              "-depth", "8", "gray:-"], check=True, capture_output=True, timeout=60).stdout
        return bool(row) and sum(row) / len(row) < 200

    def test_every_refused_file_is_told(self):
        # A user who dismisses the notice and clicks the attachment again at once is told every time.
        app = self.launch()
        page = self.wait_report("refusals")

        def read_notice():
            # Clicked before each reading, so that the notice is up however long the reading takes.
            self.click_target(app, page, "csv")
            words = self.words(app)
            return words if re.search(FILE_NOTICE, self.text_of(words), re.I) else None
        words = harness.poll(read_notice, what="the file notice")
        dismiss = [(x, y) for w, x, y in words if w == "Dismiss"][-1]

        def dismiss_notice():
            app._xdotool("mousemove", *dismiss)
            app._xdotool("click", 1)
        dismiss_notice()
        harness.poll(lambda: not self.notice_on_screen(app, page), what="the notice dismissed")
        clicks = len(self.server.requests(DASHBOARD_HOST, "/files/export.csv"))
        # Each round: the click, the notice, Dismiss, and the next click straight after, well inside the
        # least time between two new notices.
        for attempt in range(1, 7):
            self.click_target(app, page, "csv")
            self.server.wait_request(DASHBOARD_HOST, "/files/export.csv", count=clicks + attempt)
            harness.poll(lambda: self.notice_on_screen(app, page), what=f"the notice of click {attempt}")
            dismiss_notice()
        self.same_page(app, page, 1)
        self.assertEqual(self.launcher_calls(), [])
        self.assertEqual(self.close_and_wait(app), 0)

    def test_a_new_window_is_refused_and_open_here_loads_it(self):
        app = self.launch()
        page = self.wait_report("refusals")
        self.click_target(app, page, "blank")
        self.same_page(app, page, 1)
        # Read and clicked straight after: the notice is up for 8 s, and reading it is slow.
        words = self.wait_text(app, r"shows the dashboard in one window")
        self.assertEqual(self.server.requests(DASHBOARD_HOST, "/reports/q3"), [])
        self.click_word(app, words, "Here")
        self.assertEqual(self.wait_report("opened"), "/reports/q3")
        self.assertEqual(self.launcher_calls(), [])
        self.assertEqual(self.close_and_wait(app), 0)

    def test_printing_is_refused_and_open_in_browser_hands_on_the_page(self):
        # From a frame (the engine's own print) and from the page (the page bridge's), one run each.
        for run, target in enumerate(("frame-print", "print"), start=1):
            with self.subTest(target):
                app = self.launch()
                page = self.wait_report("refusals", count=run)
                page = self.server.reports("refusals")[-1].value
                self.click_target(app, page, target)
                words = self.wait_text(app, r"Printing isn.t available in Vantrel\. Open this page in your browser")
                self.assertEqual(len(self.launcher_calls()), run - 1)
                self.click_word(app, words, "Browser")
                self.assertEqual(self.wait_launcher_calls(run)[-1], [f"{DASHBOARD}/"])
                self.click_target(app, page, "ping")
                self.assertEqual(self.wait_report("ping", count=run), page["token"])
                self.assertEqual(self.close_and_wait(app), 0)

    def test_a_failed_launch_shows_the_host_and_copy_link_copies_it(self):
        self.fail_launches = True
        app = self.launch()
        page = self.wait_report("refusals")
        self.click_target(app, page, "outside")
        self.assertEqual(self.wait_launcher_calls(), [["https://outside.example.test/a?b=1"]])
        words = self.wait_text(app, r"couldn.t open this link in your browser\. outside\.example\.test")
        self.same_page(app, page, 1)
        self.click_word(app, words, "Link")
        clip = harness.poll(lambda: subprocess.run(["xclip", "-o", "-selection", "clipboard"], env=app.env,
                                                   capture_output=True, text=True, timeout=30).stdout or None,
                            what="the clipboard")
        self.assertEqual(clip, "https://outside.example.test/a?b=1")
        self.assertEqual(len(self.launcher_calls()), 1)
        self.assertEqual(self.close_and_wait(app), 0)

    def test_a_loop_of_new_windows_leaves_one_notice_and_the_window_answers(self):
        app = self.launch()
        page = self.wait_report("refusals")
        self.click_target(app, page, "loop")
        self.assertEqual(self.wait_report("looped"), 200)
        words = self.wait_text(app, r"one window")
        self.assertEqual(len(re.findall(r"one window", self.text_of(words), re.I)), 1)
        self.assertEqual(len(re.findall(r"Dismiss", self.text_of(words))), 1)
        self.assertEqual([r for r in self.server.requests(DASHBOARD_HOST) if r.path.startswith("/reports/")], [])
        app.key("ctrl+q")
        self.assertEqual(app.wait_exit(timeout=10), 0)

    # ---- the context menu and spelling ----

    def menu_words(self, app, page, target):
        self.click_target(app, page, target, button=3)
        words = self.wait_text(app, r"Copy", whole_screen=True)
        app.key("Escape")
        return self.text_of(words)

    def test_the_context_menu_offers_nothing_that_leads_nowhere(self):
        app = self.launch()
        page = self.wait_report("refusals")
        link = self.menu_words(app, page, "link")
        self.assertRegex(link, r"Open Link")
        self.assertRegex(link, r"Copy Link")
        image = self.menu_words(app, page, "image")
        self.assertRegex(image, r"Copy Image")
        for text in (link, image):
            self.assertNotRegex(text, r"(?i)new window|download|save|inspect")
        self.assertEqual(self.close_and_wait(app), 0)

    def type_into_field(self, app, page, text):
        """Types `text` into the page's text field as a user would. A busy machine can lose a click or keys on
        the way, so the field is clicked and typed into again until it holds the text."""
        def last_typed():
            reports = self.server.reports("typed")
            return reports[-1].value if reports else None

        def typed():
            self.click_target(app, page, "text")
            app.key("ctrl+a", "BackSpace")
            app._xdotool("type", "--delay", 150, text)
            # The page may still be taking the keys in when the last one has been sent.
            try:
                return harness.poll(lambda: last_typed() == text, timeout=15, what="the field's text")
            except TimeoutError:
                return None

        harness.poll(typed, what=f"{text!r} in the field")

    def red_pixels_in_field(self, app, page):
        """How many pixels of the text field (as the window shows it) are the spelling mark's red."""
        self.shots += 1
        shot = app.screenshot(os.path.join(self.tmp, f"field{self.shots}.png"))
        x, y = page["targets"]["text"]
        y += app.size()[1] - page["innerHeight"]
        # The field is 400 x 80 around its centre; its border is left out.
        crop = f"392x72+{x - 196}+{y - 36}"
        data = subprocess.run(["convert", shot, "-crop", crop, "+repage", "-depth", "8", "rgb:-"],
                              check=True, capture_output=True, timeout=60).stdout
        return sum(1 for i in range(0, len(data) - 2, 3)
                   if data[i] >= 180 and data[i + 1] <= 110 and data[i + 2] <= 110)

    @staticmethod
    def spelling_modules(app):
        """The spell checker's provider modules (enchant's, which load the dictionaries) mapped by the program."""
        with open(f"/proc/{app.pid}/maps") as maps:
            return {line.split()[-1] for line in maps if "/enchant-2/" in line}

    def test_the_first_word_typed_is_underlined(self):
        # The checker is switched on, and its dictionaries loaded, when a field first gets the focus; the
        # first word typed there is checked with it already, and marked.
        app = self.launch()
        page = self.wait_report("refusals")
        self.assertEqual(self.red_pixels_in_field(app, page), 0)
        self.assertEqual(self.spelling_modules(app), set())
        self.type_into_field(app, page, "recieve ")
        harness.poll(lambda: self.red_pixels_in_field(app, page) >= 10 or None,
                     what="the misspelt word underlined")
        self.assertNotEqual(self.spelling_modules(app), set())
        self.assertEqual(self.close_and_wait(app), 0)

    def test_a_misspelt_word_gets_suggestions(self):
        app = self.launch()
        page = self.wait_report("refusals")
        self.type_into_field(app, page, "recieve ")
        # Right-click on the word, at the start of the field, until the checker has marked it (it works
        # after the word is typed, and on its own time).
        x, y = page["targets"]["text"]
        word_x, word_y = x - 170, y + app.size()[1] - page["innerHeight"] - 24

        def suggestions():
            app.click(word_x, word_y, 3)
            found = None
            try:
                found = harness.poll(
                    lambda: (lambda w: w if re.search(r"Select All", self.text_of(w)) else None)(
                        self.words(app, whole_screen=True)), what="the context menu")
            finally:
                app.key("Escape")
            return found if re.search(r"\breceive\b", self.text_of(found)) else None

        harness.poll(suggestions, what="a suggestion for the misspelt word")
        self.assertEqual(self.close_and_wait(app), 0)


if __name__ == "__main__":
    harness.main()
