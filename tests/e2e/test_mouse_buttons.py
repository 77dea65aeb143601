"""The mouse's back and forward buttons (X11 buttons 8 and 9) reach the page as synthetic events and move
in its history unless the page prevents it; zoom shortcuts do nothing."""

import harness
from harness import VantrelTestCase
from server import redirect

CENTRE = (640, 400)


class BackAndForward(VantrelTestCase):
    root_page = "buttons.html"

    def events(self, since=0):
        return [r.value for r in self.server.reports("event")][since:]

    def test_back_and_forward_buttons_dispatch_events_and_move_in_history(self):
        app = self.launch()
        self.assertEqual(self.wait_report("page", count=2)["step"], "2")

        app.focus()
        app.move_mouse(*CENTRE)
        app._xdotool("keydown", "shift")
        app._xdotool("click", 8)
        app._xdotool("keyup", "shift")
        back = self.wait_report("page", count=3)
        self.assertEqual(back["step"], "1")

        down, up = [e for e in self.events() if e["step"] == "2"][:2]
        offset = 820 - down["innerHeight"]  # the strip above the page (the menu bar)
        x, y = CENTRE[0], CENTRE[1] - offset
        expected = {"button": 3, "detail": 1, "x": x, "y": y, "clientX": x, "clientY": y, "layerX": x,
                    "layerY": y, "pageX": x, "pageY": y, "screenX": CENTRE[0], "screenY": CENTRE[1],
                    "ctrlKey": False, "altKey": False, "shiftKey": True, "metaKey": False, "bubbles": True,
                    "cancelable": True, "composed": True, "isTrusted": False, "target": "target"}
        self.assertEqual(down, {**down, **expected, "type": "mousedown", "buttons": 8})
        self.assertEqual(up, {**up, **expected, "type": "mouseup", "buttons": 0})
        # The engine saw nothing of it: no trusted event of its own for these presses.
        self.assertEqual([e for e in self.events() if e["isTrusted"]], [])

        app.click(*CENTRE, button=9)
        forward = self.wait_report("page", count=4)
        self.assertEqual(forward["step"], "2")
        forward_events = [e for e in self.events() if e["step"] == "1"]
        self.assertEqual([(e["type"], e["button"]) for e in forward_events], [("mousedown", 4), ("mouseup", 4)])

    def test_a_page_that_prevents_the_mouseup_keeps_its_place(self):
        self.server.add_route("/", redirect("/buttons.html?prevent"))
        app = self.launch()
        self.assertEqual(self.wait_report("page", count=2)["step"], "2")
        app.click(*CENTRE, button=8)
        ups = harness.poll(lambda: [e for e in self.events() if e["type"] == "mouseup"], what="the mouseup")
        self.assertEqual(ups[0]["button"], 3)
        # A primary click afterwards reaches the page still on step 2, and no page was shown since.
        app.click(*CENTRE, button=1)
        click = harness.poll(lambda: [e for e in self.events() if e["type"] == "click"], what="the click")[0]
        self.assertEqual(click["step"], "2")
        self.assertEqual(len(self.server.reports("page")), 2)


class Zoom(VantrelTestCase):
    root_page = "zoom.html"

    def test_zoom_keys_and_control_scroll_do_not_zoom(self):
        app = self.launch()
        start = self.wait_report("zoom-start")
        app.move_mouse(*CENTRE)
        app.key("ctrl+plus", "ctrl+equal", "ctrl+minus", "ctrl+plus", "ctrl+KP_Add")
        app._xdotool("keydown", "ctrl")
        app._xdotool("click", "--repeat", 3, 4)
        app._xdotool("keyup", "ctrl")
        app.click(*CENTRE)
        after = self.wait_report("zoom-after")
        self.assertEqual(after, start)
        self.assertEqual(self.server.reports("resized"), [])


if __name__ == "__main__":
    harness.main()
