"""The page bridge as the dashboard sees it: what every call is answered, which globals it finds, what
window.print does, and how drag regions take mouse presses."""

import harness
from harness import VantrelTestCase

# Every command the test pages send, and the text each must be refused with.
COMMANDS = ["app_name", "", "odd name/?#%&+=\"'<>\\", "n\u00e4me \u2014 \u6f22\u5b57 \U0001F600", "x" * 4000, "print"]
WRONG_KEY_LINES = {
    "vantrel: page bridge: dropped a call through the ipc scheme: its key does not match this process's bridge key",
    "vantrel: page bridge: dropped a call through the ipc message handler: its key does not match this "
    "process's bridge key",
}


def refusal(command):
    return "Command " + command + " not allowed by ACL"


class Calls(VantrelTestCase):
    def assert_all_refused(self, report):
        results = report["results"]
        by_command = {r["command"]: r for r in results}
        for command in COMMANDS + ["image_from_bytes"]:
            with self.subTest(command=command[:40]):
                self.assertEqual(by_command[command],
                                 {"command": command, "fulfilled": False, "type": "string",
                                  "value": refusal(command)})
        # The transport's own fetch command is not checked against the grants, and fails: nothing is stored.
        stored = by_command["fetch_stored_answer"]
        self.assertFalse(stored["fulfilled"])
        self.assertNotEqual(stored["value"], refusal("fetch_stored_answer"))

    def bridge_requests(self):
        return [r for r in self.server.requests() if r.path.startswith("/bridge/")]

    def test_every_call_is_refused_on_the_first_path(self):
        self.server.set_root("bridge/first_path.html")
        app = self.launch()
        calls = self.wait_report("calls")
        self.assert_all_refused(calls)
        self.assertEqual(calls["messageAnswers"], 0)
        self.assertNotIn("dropped a call", app.stderr)

    def test_every_call_is_refused_on_the_second_path_when_the_first_is_blocked(self):
        self.server.set_root("bridge/second_path.html")
        app = self.launch()
        self.assertEqual(self.wait_report("direct_fetch"), "TypeError")
        calls = self.wait_report("calls")
        self.assert_all_refused(calls)
        self.assertEqual(calls["messageAnswers"], len(COMMANDS) + 1)
        self.assertNotIn("dropped a call", app.stderr)

    def test_a_forged_key_gets_no_answer_and_is_named_on_stderr_without_keys(self):
        self.server.set_root("bridge/forged.html")
        app = self.launch()
        seen = self.wait_report("forged")
        # The request itself fails, so none stays open for a page to pile up, and it carries no answer:
        # the page sees what a blocked request gives it.
        self.assertTrue(str(seen.pop("fetchSettled")).startswith("rejected TypeError"))
        self.assertEqual(seen, {"messageCallbackRan": False, "controlSettled": refusal("app_name")})
        lines = harness.poll(lambda: [l for l in app.stderr.splitlines() if "page bridge" in l]
                             if app.stderr.count("page bridge") >= 2 else None, what="two diagnostic lines")
        # One line per forged call, each exactly the fixed text: it names the mismatch and carries no key.
        self.assertEqual(sorted(lines), sorted(WRONG_KEY_LINES))
        self.assertNotIn("forgedKey0123456789z", app.stderr)


class Globals(VantrelTestCase):
    def test_globals_are_read_only_and_frames_get_none(self):
        self.server.set_root("bridge/globals.html")
        app = self.launch()
        seen = self.wait_report("globals")
        self.assertEqual(seen["present"], {"ipc": "object", "flag": True, "bridge": "object",
                                           "postMessage": "function", "ipcFrozen": True})
        self.assertEqual(seen["unchanged"], {"ipc": True, "flag": True, "bridge": True, "postMessage": True})
        # The page runs in strict mode, where a write to a read-only property throws.
        for attempt, outcome in seen["attempts"].items():
            with self.subTest(attempt=attempt):
                self.assertEqual(outcome, "TypeError")
        self.assertEqual(seen["labels"], {"currentWindow": {"label": "main"},
                                          "currentWebview": {"windowLabel": "main", "label": "main"}})
        self.assertEqual(seen["path"], {"sep": "/", "delimiter": ":"})
        self.assertEqual(seen["listenerHook"], "function")
        self.assertEqual(seen["call"], "function")
        self.assertFalse(seen["printIsNative"])
        self.assertNotIn("key", " ".join(seen["ownNames"]).lower())

        # Embedded frames, of the dashboard's own origin or another, get none of the scripts.
        nothing = {"ipc": "undefined", "flag": "undefined", "bridge": "undefined", "printIsNative": True}
        self.assertEqual(self.wait_report("frame same-origin"), nothing)
        self.assertEqual(self.wait_report("frame other-origin"), nothing)
        self.assertEqual([r.host for r in self.server.reports("frame other-origin")], ["app.corp-example.test"])
        self.assertTrue(app.running())


class Print(VantrelTestCase):
    def test_print_returns_a_rejected_promise_and_prints_nothing(self):
        self.server.set_root("bridge/print.html")
        app = self.launch()
        self.assertEqual(self.wait_report("print"),
                         {"isPromise": True, "fulfilled": False, "value": refusal("print")})
        # No print dialog, no second window: the program still shows its one window only.
        self.assertEqual(app.windows(), [app.window()])


class DragRegions(VantrelTestCase):
    # Each case: the element pressed, and whether the walk finds a drag region there. A drag across the
    # text of a case outside a region selects it, except in a button, whose label the engine never selects.
    CASES = [
        ("deep", True),
        ("empty-self", True),
        ("empty-child", False),
        ("true-self", True),
        ("true-child", False),
        ("false", False),
        ("button", False),
        ("tabindex", False),
        ("role", False),
        ("other", True),
        ("plain", False),
    ]
    UNSELECTABLE = {"button"}

    def test_a_press_on_a_drag_region_reaches_no_listener_and_selects_nothing(self):
        self.server.set_root("bridge/drag.html")
        app = self.launch()
        targets = self.wait_report("targets")
        # Where the page's (0, 0) is in the window: below the menu bar, if any.
        app.move_mouse(400, 300)
        pointer = self.wait_report("pointer")
        dx, dy = 400 - pointer["x"], 300 - pointer["y"]
        geometry = app.geometry()
        for number, (target, is_region) in enumerate(self.CASES, start=1):
            with self.subTest(target=target):
                x, y = targets[target]["x"] + dx, targets[target]["y"] + dy
                # Press, drag across the text and release: outside a drag region that selects text.
                app.move_mouse(x, y)
                app.press(1)
                app.move_mouse(x + 250, y)
                app.release(1)
                press = self.wait_report("press", count=number)
                if is_region:
                    self.assertEqual(press["heard"], [])
                    self.assertEqual(press["selection"], "")
                else:
                    self.assertEqual(press["heard"], ["window capture", "body", "document"])
                    if target not in self.UNSELECTABLE:
                        self.assertNotEqual(press["selection"], "")
        # The refused drag calls moved nothing.
        self.assertEqual(app.geometry(), geometry)


if __name__ == "__main__":
    harness.main()
