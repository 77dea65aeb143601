"""Reads a program's windows as a screen reader does, through AT-SPI on the accessibility bus that the
session bus (DBUS_SESSION_BUS_ADDRESS) and the display (DISPLAY) name. Run with the Python that has
pyatspi (Debian's python3-pyatspi).

    atspi_reader.py tree PID      prints the accessible tree of the program PID as one JSON object
    atspi_reader.py events FILE   appends every event of EVENTS below to FILE as a JSON line, and prints
                                  "ready" once it listens; runs until it is ended

A node is {"role", "name", "description", "states", "labelled_by", "pid", "children"}; an event is
{"type", "detail1", "any_data", "source": a node without children, "ancestors": [[role, name], ...]}, or
with "source": null and "error" when its source could not be read (it went away, or its program has not
published it yet)."""

import json
import signal
import sys

import pyatspi

# Deep enough for a page's tree below the window (frame, panel, filler, scroll pane, document, its
# landmarks and their content); the limit only keeps a runaway tree from running forever.
MAX_DEPTH = 40
MAX_NODES = 5000
EVENTS = ("object:announcement", "object:state-changed:focused", "object:state-changed:showing",
          "object:state-changed:visible", "object:children-changed", "object:property-change:accessible-name",
          "window:activate", "window:create")


def text(value):
    return value if isinstance(value, str) else ""


def node(accessible, with_children=True, depth=0, budget=None):
    if budget is None:
        budget = [MAX_NODES]
    budget[0] -= 1
    try:
        states = sorted(pyatspi.stateToString(s) for s in accessible.getState().getStates())
    except Exception:  # an object that went away while being read
        states = []
    labelled_by = []
    try:
        for relation in accessible.getRelationSet():
            if relation.getRelationType() == pyatspi.RELATION_LABELLED_BY:
                labelled_by += [text(relation.getTarget(i).name) for i in range(relation.getNTargets())]
    except Exception:
        pass
    result = {"role": accessible.getRoleName(), "name": text(accessible.name),
              "description": text(accessible.description), "states": states, "labelled_by": labelled_by,
              "pid": accessible.get_process_id()}
    if with_children:
        children = []
        if depth < MAX_DEPTH:
            for i in range(accessible.childCount):
                if budget[0] <= 0:
                    break
                child = accessible.getChildAtIndex(i)
                if child is not None:
                    children.append(node(child, True, depth + 1, budget))
        result["children"] = children
    return result


def tree(pid):
    desktop = pyatspi.Registry.getDesktop(0)
    for i in range(desktop.childCount):
        app = desktop.getChildAtIndex(i)
        try:
            if app is not None and app.get_process_id() == pid:
                return node(app)
        except Exception:
            continue
    return None


def ancestors(accessible):
    found = []
    parent = accessible.parent
    while parent is not None and len(found) < MAX_DEPTH:
        found.append([parent.getRoleName(), text(parent.name)])
        parent = parent.parent
    return found


def listen(path):
    out = open(path, "a", encoding="utf-8")

    def on_event(event):
        record = {"type": event.type, "detail1": event.detail1,
                  "any_data": event.any_data if isinstance(event.any_data, (str, int, bool)) else None}
        try:
            record["source"] = node(event.source, with_children=False)
            record["ancestors"] = ancestors(event.source)
        except Exception as e:  # the source ended before it could be read
            record["source"] = None
            record["error"] = repr(e)
        out.write(json.dumps(record) + "\n")
        out.flush()

    pyatspi.Registry.registerEventListener(on_event, *EVENTS)
    signal.signal(signal.SIGTERM, lambda *_: pyatspi.Registry.stop())
    print("ready", flush=True)
    pyatspi.Registry.start()


def main():
    if len(sys.argv) == 3 and sys.argv[1] == "tree":
        print(json.dumps(tree(int(sys.argv[2]))))
    elif len(sys.argv) == 3 and sys.argv[1] == "events":
        listen(sys.argv[2])
    else:
        sys.exit(__doc__)


if __name__ == "__main__":
    main()
