#!/usr/bin/env bash
# `make run`: builds the demo configuration and shows Vantrel on the bundled demo dashboard (demo/), served
# on http://localhost:8765/, with a sign-in round trip through a sample identity provider on a host of its
# own, https://login.demo-idp.test:8766/ (tools/demo-server.py serves both).
#
# The provider needs a name and a certificate the engine trusts, and the demo must not change the machine
# for either: the run happens in a private mount namespace (a user namespace as well when not root), where
# a throw-away certificate authority, made for this run and whose key is deleted once it has signed the
# provider's certificate, is added to a copy of the system CA bundle mounted over the original, and the name
# is added to a copy of /etc/hosts mounted over the original. Nothing outside the namespace sees either.
# Where no namespace can be made, the dashboard is shown without the sign-in step.
#
# With a display it runs until the window is closed. Without one it runs under Xvfb with fresh website data,
# signs in by pressing Enter on the provider's form, saves screenshots of the sign-in page and of the
# dashboard to build/demo/, prints their paths, ends the program and the servers and exits 0.
set -euo pipefail
cd "$(dirname "$0")/.."
root="$PWD"
port=8765
provider_host=login.demo-idp.test
provider_port=8766
out="$root/build/demo"
program="$root/build/demo-build/src/platform/vantrel"
headless=1
[ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ] && headless=0

if [ -z "${VANTREL_DEMO_NAMESPACE:-}" ]; then
  mkdir -p "$out"
  cmake --preset demo >/dev/null
  cmake --build --preset demo -j "$(( $(nproc) < 2 ? $(nproc) : 2 ))"
  flags=(--mount --propagation private)
  # Headless, the network is private too: the demo's ports cannot clash with anything else on the machine.
  # With a display it stays the machine's, where the session's display and bus sockets may live.
  [ "$headless" = 0 ] || flags+=(--net)
  [ "$(id -u)" -eq 0 ] || flags=(--user --map-root-user "${flags[@]}")
  if unshare "${flags[@]}" true 2>/dev/null; then
    VANTREL_DEMO_NAMESPACE=1 VANTREL_DEMO_UID="$(id -u)" VANTREL_DEMO_GID="$(id -g)" \
      exec unshare "${flags[@]}" -- "$0" "$@"
  fi
  echo "note: no private mount namespace can be made here (run as root, or allow unprivileged user" \
    "namespaces), so the demo shows the dashboard without the sign-in step" >&2
  VANTREL_DEMO_NAMESPACE=0
fi

pids=()
tmp="$(mktemp -d "${TMPDIR:-/tmp}/vantrel-demo.XXXXXX")"
cleanup() {
  # Only what this script started, newest first, by PID.
  for (( i=${#pids[@]}-1; i>=0; i-- )); do
    kill "${pids[i]}" 2>/dev/null || true
    wait "${pids[i]}" 2>/dev/null || true
  done
  rm -rf "$tmp"
}
trap cleanup EXIT

sign_in=0
bundle=/etc/ssl/certs/ca-certificates.crt
if [ "$VANTREL_DEMO_NAMESPACE" = 1 ] && [ -f "$bundle" ]; then
  (
    umask 077
    cd "$tmp"
    openssl req -x509 -newkey rsa:2048 -nodes -days 1 -subj "/CN=Vantrel demo CA (throw-away)" \
      -keyout ca.key -out ca.crt -addext "basicConstraints=critical,CA:TRUE" \
      -addext "keyUsage=critical,keyCertSign,cRLSign" 2>/dev/null
    openssl req -newkey rsa:2048 -nodes -subj "/CN=$provider_host" -keyout provider.key -out provider.csr 2>/dev/null
    printf 'subjectAltName=DNS:%s\nbasicConstraints=CA:FALSE\nextendedKeyUsage=serverAuth\nkeyUsage=digitalSignature,keyEncipherment\n' \
      "$provider_host" >provider.ext
    openssl x509 -req -in provider.csr -CA ca.crt -CAkey ca.key -CAcreateserial -days 1 \
      -extfile provider.ext -out provider.crt 2>/dev/null
    rm -f ca.key
  )
  cat "$bundle" "$tmp/ca.crt" >"$tmp/ca-bundle.crt"
  { cat /etc/hosts; echo "127.0.0.1 $provider_host"; } >"$tmp/hosts"
  chmod 644 "$tmp/ca-bundle.crt" "$tmp/hosts"
  chmod 755 "$tmp"
  mount --bind "$tmp/ca-bundle.crt" "$bundle"
  mount --bind "$tmp/hosts" /etc/hosts
  sign_in=1
fi
if [ "$VANTREL_DEMO_NAMESPACE" = 1 ] && [ "$headless" = 1 ]; then
  # A network of this run's own: loopback up, with a second address (GLib resolves with AI_ADDRCONFIG,
  # which finds no IPv4 address while 127.0.0.1 is the only one).
  ip link set lo up
  ip addr add 127.0.0.2/8 dev lo
  # The engine's sandboxed web process reaches the display through the socket file, which another X
  # server on the same display number elsewhere on the machine could replace: keep this run's apart.
  mkdir -p -m 1777 /tmp/.X11-unix
  mount -t tmpfs -o mode=1777 tmpfs /tmp/.X11-unix
fi

server_args=(--root "$root/demo" --port "$port")
if [ "$sign_in" = 1 ]; then
  server_args+=(--provider-port "$provider_port" --provider-host "$provider_host" --cert "$tmp/provider.crt"
                --key "$tmp/provider.key" --session-key "$out/session.key")
fi
: >"$out/server.log"
python3 -u "$root/tools/demo-server.py" "${server_args[@]}" >>"$out/server.log" 2>&1 &
pids+=($!)
for _ in $(seq 100); do grep -q '^ready$' "$out/server.log" && break; sleep 0.1; done
grep -q '^ready$' "$out/server.log" || { echo "the demo servers did not start (see $out/server.log)" >&2; exit 1; }

# In a user namespace this script is "root"; the program, and the browser it may start for an outside link,
# run as the user again, in a user namespace nested in this one (same mounts). Where unshare cannot map a
# user (util-linux before 2.38), they stay "root" of the namespace, which is still the user outside.
as_user=()
if [ "$(id -u)" -eq 0 ] && [ "${VANTREL_DEMO_UID:-0}" != 0 ] &&
   unshare --map-user="$VANTREL_DEMO_UID" --map-group="$VANTREL_DEMO_GID" true 2>/dev/null; then
  as_user=(unshare --map-user="$VANTREL_DEMO_UID" --map-group="$VANTREL_DEMO_GID" --)
fi

if [ "$headless" = 0 ]; then
  echo "Vantrel on the demo dashboard at http://localhost:$port/ (close the window to end)"
  [ "$sign_in" = 0 ] || echo "It signs in through the sample provider at https://$provider_host:$provider_port/"
  status=0
  "${as_user[@]}" "$program" || status=$?
  exit "$status"
fi

# A virtual display, and fresh website data so that every run shows the whole sign-in.
xvfb_fifo="$tmp/xvfb-display"
mkfifo "$xvfb_fifo"
Xvfb -displayfd 3 -screen 0 1600x1000x24 -nolisten tcp 3>"$xvfb_fifo" >/dev/null 2>&1 &
pids+=($!)
read -r display_number <"$xvfb_fifo"
export DISPLAY=":$display_number"
export XDG_DATA_HOME="$tmp/data" XDG_CACHE_HOME="$tmp/cache"
"${as_user[@]}" "$program" >"$out/vantrel.log" 2>&1 &
app=$!
pids+=("$app")

# wait_for PATTERN: until the window is up and the server log has a line matching PATTERN.
window=""
wait_for() {
  for _ in $(seq 900); do
    kill -0 "$app" 2>/dev/null || { echo "Vantrel ended early (see $out/vantrel.log)" >&2; exit 1; }
    [ -n "$window" ] || window="$(xdotool search --onlyvisible --pid "$app" 2>/dev/null | head -n1 || true)"
    if [ -n "$window" ] && grep -qE "$1" "$out/server.log"; then
      return 0
    fi
    sleep 0.1
  done
  echo "the demo did not get to \"$1\" in time (see $out/vantrel.log and $out/server.log)" >&2
  exit 1
}

shots=()
if [ "$sign_in" = 1 ]; then
  wait_for "^https://$provider_host:$provider_port POST /drawn 204$"
  sleep 1
  import -window "$window" "$out/sign-in.png"
  shots+=("$out/sign-in.png")
  # The form's password field has the focus: Enter sends it, as a user would.
  xdotool windowfocus --sync "$window"
  xdotool key Return
fi
# Each page tells its server once it has drawn (demo/app.js, demo/provider/sign-in.html).
wait_for '^http://localhost:[0-9]+ POST /drawn 204$'
sleep 1
import -window "$window" "$out/screenshot.png"
shots+=("$out/screenshot.png")
printf '%s\n' "${shots[@]}"
