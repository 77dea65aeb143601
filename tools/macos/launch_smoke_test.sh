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

# Notifications: the product's dashboard host is pointed at a local HTTPS server (a throw-away CA trusted
# for this run) whose page asks for permission and shows one notification, and reports what it got. An
# ad-hoc-signed build may be refused by the system ("Notifications are not allowed for this
# application"); the block then passes on the page's "denied" or "error", which still proves the page's
# API reached UNUserNotificationCenter and came back. Only with VANTREL_SMOKE_NOTIFICATION=1 (it needs
# sudo for /etc/hosts, port 443 and the system keychain, as CI runners have; the host is the product
# default's, or VANTREL_SMOKE_DASHBOARD_HOST).
notification_smoke() {
  local dir host log server_pid outcome
  dir=$(mktemp -d)
  host=${VANTREL_SMOKE_DASHBOARD_HOST:-dashboard.meridianwork.example}
  openssl req -x509 -newkey rsa:2048 -nodes -days 1 -subj "/CN=$host" -addext "subjectAltName=DNS:$host" \
    -keyout "$dir/key.pem" -out "$dir/cert.pem" 2>/dev/null
  sudo security add-trusted-cert -d -r trustRoot -k /Library/Keychains/System.keychain "$dir/cert.pem"
  echo "127.0.0.1 $host" | sudo tee -a /etc/hosts >/dev/null
  cp "$(dirname "$0")/notification_smoke_page.html" "$dir/index.html"
  log="$dir/requests.log"
  sudo python3 -c '
import http.server, ssl, sys
class H(http.server.SimpleHTTPRequestHandler):
    def log_message(self, *a): open(sys.argv[2], "a").write(self.path + "\n")
s = http.server.ThreadingHTTPServer(("127.0.0.1", 443), lambda *a: H(*a, directory=sys.argv[1]))
c = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER); c.load_cert_chain(sys.argv[1] + "/cert.pem", sys.argv[1] + "/key.pem")
s.socket = c.wrap_socket(s.socket, server_side=True); s.serve_forever()' "$dir" "$log" &
  server_pid=$!
  "$executable" &
  local app_pid=$! deadline=$((SECONDS + timeout))
  until outcome=$(grep -Eo '(outcome=[a-z]+|permission=denied)' "$log" 2>/dev/null | head -1) && [ -n "$outcome" ]; do
    if ((SECONDS >= deadline)); then
      echo "FAIL: the page's notification got no answer in $timeout s; requests: $(tr '\n' ' ' <"$log" 2>/dev/null)" >&2
      kill -KILL "$app_pid" 2>/dev/null || true
      sudo kill "$server_pid" 2>/dev/null || true
      return 1
    fi
    sleep 1
  done
  echo "notification: $outcome (requests: $(tr '\n' ' ' <"$log"))"
  "$probe_bin" quit "$app_pid" || kill "$app_pid"
  wait "$app_pid" || true
  sudo kill "$server_pid" 2>/dev/null || true
  sudo security remove-trusted-cert -d "$dir/cert.pem" || true
}
if [ "${VANTREL_SMOKE_NOTIFICATION:-}" = "1" ]; then
  notification_smoke
fi
