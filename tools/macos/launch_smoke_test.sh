#!/usr/bin/env bash
# Starts Vantrel.app, waits for its window to be on screen, asks it to quit as the Dock's Quit does, and
# passes when it ends by itself with status 0. macOS only (the CI's macOS workflow runs it).
#
#   tools/macos/launch_smoke_test.sh path/to/Vantrel.app [seconds to wait, default 60]
#   tools/macos/launch_smoke_test.sh --pages path/to/Vantrel.app [seconds] [screenshot.png]
#
# With --pages the bundle must be a build whose dashboard is http://localhost:8765/ (the demo settings:
# VANTREL_DEMO=ON, VANTREL_ALLOWED_DOMAIN=localhost). The test then serves a page there and, between the
# start and the quit, checks through the accessibility interface what a user meets:
# - a link to a second window shows the notice, and the notice lies inside the window below the title bar;
# - a picture of the screen is saved: the menu bar, the window, the notice below its title bar and the page
#   (screenshot.png, default vantrel-window.png);
# - the menu bar holds the application's menus in order;
# - a click on an outside link hands it to the browser while the window keeps answering, each answer
#   within 0.2 s (a window that waited for open(1) would answer nothing for as long as it runs).
set -euo pipefail

pages=0
if [ "${1:-}" = "--pages" ]; then
  pages=1
  shift
fi
app=${1:?usage: launch_smoke_test.sh [--pages] path/to/Vantrel.app [timeout] [screenshot.png]}
timeout=${2:-60}
screenshot=${3:-vantrel-window.png}
probe="$(cd "$(dirname "$0")" && pwd)/app_probe.swift"
executable="$app/Contents/MacOS/$(/usr/libexec/PlistBuddy -c 'Print :CFBundleExecutable' "$app/Contents/Info.plist")"
work=$(mktemp -d)
server=""
cleanup() {
  if [ -n "$server" ]; then kill "$server" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT

# Compiled once, so that each probe below is quick.
probe_bin=$work/app_probe
xcrun swiftc -O -o "$probe_bin" "$probe"

if ((pages)); then
  if ! "$probe_bin" trusted; then
    echo "FAIL: the probe has no accessibility access on this machine, so the window cannot be examined" >&2
    exit 1
  fi
  mkdir "$work/site"
  cat >"$work/site/index.html" <<'HTML'
<!doctype html>
<html lang="en"><head><meta charset="utf-8"><title>Smoke test</title></head>
<body>
<h1>Smoke test</h1>
<p><a href="https://outside.example/">Outside link</a></p>
<p><a href="/second.html" target="_blank">Second window</a></p>
</body></html>
HTML
  printf '<!doctype html><title>Second</title><p>Second page</p>\n' >"$work/site/second.html"
  python3 -m http.server 8765 --bind 127.0.0.1 --directory "$work/site" >"$work/server.log" 2>&1 &
  server=$!
fi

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

if ((pages)); then
  fail_pages() {
    echo "FAIL: $1" >&2
    kill -KILL "$pid" 2>/dev/null || true
    exit 1
  }
  "$probe_bin" press "$pid" "Second window" "$timeout" || fail_pages "the second-window link could not be clicked"
  "$probe_bin" notice "$pid" 10 || fail_pages "the notice is not where it belongs"
  echo "notice: inside the window, below the title bar"
  # The main screen, so that the picture shows the menu bar above the window too.
  if screencapture -x -m "$screenshot"; then
    echo "saved $screenshot"
  else
    echo "::warning::no picture of the screen could be taken"
  fi
  menus=$("$probe_bin" menus "$pid" | tr '\n' ' ')
  expected="Vantrel File Edit View Window Help "
  # The system's own Apple menu comes first.
  [ "${menus#* }" = "$expected" ] || fail_pages "the menu bar holds \"$menus\", not Apple's menu and \"$expected\""
  echo "menus: $menus"
  # Last: the browser that opens may come to the front, over the window.
  "$probe_bin" press "$pid" "Outside link" 10 || fail_pages "the outside link could not be clicked"
  # open(1) hands the address over while the window goes on; the browser may take seconds to start.
  "$probe_bin" answers "$pid" 3 0.2 || fail_pages "the window stopped answering after an outside link"
  echo "outside link: the window kept answering within 0.2 s"
fi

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
# API reached UNUserNotificationCenter and came back. The first request shows the system's Allow prompt,
# which nobody answers on a runner: a page that got no answer within the wait is a skip, said as such,
# not a failure (the page itself must have loaded and asked). Only with VANTREL_SMOKE_NOTIFICATION=1 (it
# needs sudo for /etc/hosts, port 443 and the system keychain, as CI runners have; the host is the product
# default's, or VANTREL_SMOKE_DASHBOARD_HOST).
notification_smoke() {
  local dir host log server_pid outcome trust_rule
  dir=$(mktemp -d)
  host=${VANTREL_SMOKE_DASHBOARD_HOST:-dashboard.meridianwork.example}
  openssl req -x509 -newkey rsa:2048 -nodes -days 1 -subj "/CN=$host" -addext "subjectAltName=DNS:$host" \
    -keyout "$dir/key.pem" -out "$dir/cert.pem" 2>/dev/null
  # Since macOS 11 even root may change the admin trust settings only where the authorization database
  # allows it; the rule is put back afterwards.
  trust_rule="$dir/trust-settings-admin.plist"
  security authorizationdb read com.apple.trust-settings.admin >"$trust_rule" 2>/dev/null || true
  sudo security authorizationdb write com.apple.trust-settings.admin allow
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
  local status=0
  until outcome=$(grep -Eo '(outcome=[a-z]+|permission=denied)' "$log" 2>/dev/null | head -1) && [ -n "$outcome" ]; do
    if ((SECONDS >= deadline)); then
      outcome=""
      break
    fi
    sleep 1
  done
  local requests
  requests=$(tr '\n' ' ' <"$log" 2>/dev/null || true)
  if [ -n "$outcome" ]; then
    echo "notification: $outcome (requests: $requests)"
  elif grep -q '^/report?start=' "$log" 2>/dev/null && ! grep -q '^/report?permission=' "$log"; then
    # The page asked and the system's prompt is still waiting for someone to click Allow.
    echo "SKIP notification: the system's Allow prompt got no answer within $timeout s, so no notification" \
      "could be shown (requests: $requests)"
    if [ -n "${GITHUB_ACTIONS:-}" ]; then
      echo "::warning::notification smoke test skipped: the Allow prompt got no answer within $timeout s"
    fi
  else
    echo "FAIL: the page's notification got no answer in $timeout s; requests: $requests" >&2
    status=1
  fi
  "$probe_bin" quit "$app_pid" 2>/dev/null || kill -KILL "$app_pid" 2>/dev/null || true
  wait "$app_pid" || true
  sudo kill "$server_pid" 2>/dev/null || true
  sudo security remove-trusted-cert -d "$dir/cert.pem" || true
  if [ -s "$trust_rule" ]; then
    # The saved rule is this script's own file: only the write needs root.
    # shellcheck disable=SC2024
    sudo security authorizationdb write com.apple.trust-settings.admin <"$trust_rule" || true
  fi
  return "$status"
}
if [ "${VANTREL_SMOKE_NOTIFICATION:-}" = "1" ]; then
  notification_smoke
fi
