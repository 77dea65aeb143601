#!/bin/sh
# The end-to-end build's launcher for outside addresses: instead of opening a browser it appends its
# arguments, as one JSON array per line, to the file named by VANTREL_E2E_LAUNCH_LOG (set by the test
# harness; the program passes its environment on unchanged and reads nothing itself). With
# VANTREL_E2E_LAUNCH_FAIL set it records, then fails, as a launcher with no browser to hand over to does.
exec python3 -c '
import json, os, sys
path = os.environ.get("VANTREL_E2E_LAUNCH_LOG")
if path:
    with open(path, "a", encoding="utf-8") as log:
        log.write(json.dumps(sys.argv[1:]) + "\n")
sys.exit(3 if os.environ.get("VANTREL_E2E_LAUNCH_FAIL") else 0)
' "$@"
