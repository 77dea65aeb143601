#!/usr/bin/env bash
# `make run`: builds the demo configuration, serves the bundled demo dashboard (demo/) on
# http://localhost:8765/ and starts Vantrel on it. With a display it runs until the window is closed.
# Without one it runs under Xvfb, waits for the dashboard to load, saves a screenshot of the window to
# build/demo/screenshot.png, prints its path, ends the program and the server and exits 0.
set -euo pipefail
cd "$(dirname "$0")/.."
root="$PWD"
port=8765
out="$root/build/demo"
program="$root/build/demo-build/src/platform/vantrel"
headless=1
[ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ] && headless=0

# Headless, and where possible, in a mount namespace of its own with a private X socket directory: the
# engine's sandboxed web process reaches the display through the socket file, which another X server on
# the same display number elsewhere on the machine could replace. The network stays the machine's.
if [ "$headless" = 1 ] && [ -z "${VANTREL_DEMO_NAMESPACE:-}" ]; then
  flags=(--mount --propagation private)
  [ "$(id -u)" -eq 0 ] || flags=(--user --map-root-user "${flags[@]}")
  if unshare "${flags[@]}" true 2>/dev/null; then
    VANTREL_DEMO_NAMESPACE=1 exec unshare "${flags[@]}" -- "$0" "$@"
  fi
fi
if [ "${VANTREL_DEMO_NAMESPACE:-}" = 1 ]; then
  mkdir -p -m 1777 /tmp/.X11-unix
  mount -t tmpfs -o mode=1777 tmpfs /tmp/.X11-unix
fi

mkdir -p "$out"
cmake --preset demo >/dev/null
cmake --build --preset demo -j "$(( $(nproc) < 2 ? $(nproc) : 2 ))"

pids=()
cleanup() {
  # Only what this script started, newest first, by PID.
  for (( i=${#pids[@]}-1; i>=0; i-- )); do
    kill "${pids[i]}" 2>/dev/null || true
    wait "${pids[i]}" 2>/dev/null || true
  done
}
trap cleanup EXIT

: >"$out/server.log"
python3 -u -m http.server --bind 127.0.0.1 --directory "$root/demo" "$port" >>"$out/server.log" 2>&1 &
pids+=($!)
server_ready() { python3 -c "import socket; socket.create_connection(('127.0.0.1', $port), 1)" 2>/dev/null; }
for _ in $(seq 100); do server_ready && break; sleep 0.1; done
server_ready || { echo "the demo server did not start on port $port (see $out/server.log)" >&2; exit 1; }

if [ "$headless" = 0 ]; then
  echo "Vantrel on the demo dashboard at http://localhost:$port/ (close the window to end)"
  status=0
  "$program" || status=$?
  exit "$status"
fi

# A virtual display, and a screenshot of the window once the dashboard has drawn its data.
xvfb_fifo="$(mktemp -u)"
mkfifo "$xvfb_fifo"
Xvfb -displayfd 3 -screen 0 1600x1000x24 -nolisten tcp 3>"$xvfb_fifo" >/dev/null 2>&1 &
pids+=($!)
read -r display_number <"$xvfb_fifo"
rm -f "$xvfb_fifo"
export DISPLAY=":$display_number"
# Software rendering: GTK's GL renderer only costs time and memory without a GPU.
GSK_RENDERER=cairo WEBKIT_DISABLE_MEMORY_PRESSURE_MONITOR=1 "$program" >"$out/vantrel.log" 2>&1 &
app=$!
pids+=("$app")

window=""
for _ in $(seq 900); do
  kill -0 "$app" 2>/dev/null || { echo "Vantrel ended early (see $out/vantrel.log)" >&2; exit 1; }
  if [ -z "$window" ]; then
    window="$(xdotool search --onlyvisible --pid "$app" 2>/dev/null | head -n1 || true)"
  fi
  # The page fetches its data last; once that has been served, it only has to draw.
  if [ -n "$window" ] && grep -q 'GET /data.json' "$out/server.log"; then
    break
  fi
  sleep 0.1
done
if [ -z "$window" ] || ! grep -q 'GET /data.json' "$out/server.log"; then
  echo "the demo dashboard did not load in time (see $out/vantrel.log)" >&2
  exit 1
fi
sleep 2
import -window "$window" "$out/screenshot.png"
echo "$out/screenshot.png"
