#!/usr/bin/env bash
# Starts Vantrel.app, waits for its window to be on screen, asks it to quit as the Dock's Quit does, and
# passes when it ends by itself with status 0. macOS only (the CI's macOS workflow runs it).
#
#   tools/macos/launch_smoke_test.sh path/to/Vantrel.app [seconds to wait, default 60]
set -euo pipefail

app=${1:?usage: launch_smoke_test.sh path/to/Vantrel.app [timeout]}
timeout=${2:-60}
probe="$(cd "$(dirname "$0")" && pwd)/app_probe.swift"
executable="$app/Contents/MacOS/$(/usr/libexec/PlistBuddy -c 'Print :CFBundleExecutable' "$app/Contents/Info.plist")"

# Compiled once, so that each probe below is quick.
probe_bin=$(mktemp -d)/app_probe
xcrun swiftc -O -o "$probe_bin" "$probe"

# Started directly (not through open(1)) so that this shell is its parent and sees its exit status.
"$executable" &
pid=$!
echo "started $executable as $pid"

deadline=$((SECONDS + timeout))
until "$probe_bin" window "$pid"; do
  if ! kill -0 "$pid" 2>/dev/null; then
    wait "$pid" && status=0 || status=$?
    echo "FAIL: Vantrel ended (status $status) before showing a window" >&2
    exit 1
  fi
  if ((SECONDS >= deadline)); then
    echo "FAIL: no window of Vantrel after $timeout s" >&2
    kill -KILL "$pid" 2>/dev/null || true
    exit 1
  fi
  sleep 1
done
echo "window on screen"

"$probe_bin" quit "$pid"
deadline=$((SECONDS + timeout))
while kill -0 "$pid" 2>/dev/null; do
  if ((SECONDS >= deadline)); then
    echo "FAIL: Vantrel still running $timeout s after Quit" >&2
    kill -KILL "$pid" 2>/dev/null || true
    exit 1
  fi
  sleep 1
done
wait "$pid" && status=0 || status=$?
if [ "$status" -ne 0 ]; then
  echo "FAIL: Vantrel quit with status $status" >&2
  exit 1
fi
echo "quit with status 0"
