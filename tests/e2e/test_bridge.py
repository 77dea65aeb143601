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

    def test_a_forged_key_is_never_answered_and_named_on_stderr_without_keys(self):
        self.server.set_root("bridge/forged.html")
        app = self.launch()
        seen = self.wait_report("forged")
        self.assertEqual(seen, {"fetchSettled": False, "messageCallbackRan": False,
                                "controlSettled": refusal("app_name")})
        lines = harness.poll(lambda: [l for l in app.stderr.splitlines() if "page bridge" in l]
                             if app.stderr.count("page bridge") >= 2 else None, what="two diagnostic lines")
        # One line per forged call, each exactly the fixed text: it names the mismatch and carries no key.
        self.assertEqual(sorted(lines), sorted(WRONG_KEY_LINES))
        self.assertNotIn("forgedKey0123456789z", app.stderr)


if __name__ == "__main__":
    harness.main()
