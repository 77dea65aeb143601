#!/bin/sh
# The end-to-end build's launcher for outside addresses: instead of opening a browser it appends its
# arguments, as one JSON array per line, to the file named by VANTREL_E2E_LAUNCH_LOG (set by the test
# harness; the program passes its environment on unchanged and reads nothing itself). A test can make it
# behave like a launcher that runs the browser in the foreground: VANTREL_E2E_LAUNCH_SECONDS keeps it
# running that long, VANTREL_E2E_LAUNCH_EXIT is its exit status, and VANTREL_E2E_LAUNCH_EVENTS names a
# file that gets "start <pid>" and "end <pid>" lines around its run.
exec python3 -c '
import json, os, sys, time
path = os.environ.get("VANTREL_E2E_LAUNCH_LOG")
events = os.environ.get("VANTREL_E2E_LAUNCH_EVENTS")
def event(what):
    if events:
        with open(events, "a", encoding="utf-8") as log:
            log.write(f"{what} {os.getpid()}\n")
event("start")
if path:
    with open(path, "a", encoding="utf-8") as log:
        log.write(json.dumps(sys.argv[1:]) + "\n")
time.sleep(float(os.environ.get("VANTREL_E2E_LAUNCH_SECONDS", "0")))
event("end")
sys.exit(int(os.environ.get("VANTREL_E2E_LAUNCH_EXIT", "0")))
' "$@"
