#!/usr/bin/env bash
# Runs one end-to-end test file in a private mount and network namespace:
#   - loopback up, with a second address (GLib resolves with AI_ADDRCONFIG, which finds no IPv4 address
#     while 127.0.0.1 is the only one);
#   - a hosts file mapping every name of hosts.txt to 127.0.0.1, bind-mounted over /etc/hosts;
#   - a throw-away certificate authority, made for this run, bind-mounted over the system CA bundle, and a
#     server certificate it signed for all those names (and a second one that names only
#     portal.corp-example.test, for a server whose certificate does not name the host it is reached by).
# The program under test is the real one: it trusts what it would trust in the field, and nothing leaves
# the machine. Everything made here lives in a temporary directory removed at the end, and the X servers'
# sockets in a directory of this run's own.
#
# Usage: run_isolated.sh <python3> <test file> [unittest arguments...]
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"

if [ -z "${VANTREL_E2E_ISOLATED:-}" ]; then
  export VANTREL_E2E_ISOLATED=1
  if [ "$(id -u)" -eq 0 ]; then
    exec unshare --mount --net --propagation private -- "$0" "$@"
  fi
  # A developer who is not root: a user namespace maps them to root inside, which is enough for the
  # namespaces, the loopback address and the bind mounts.
  exec unshare --user --map-root-user --mount --net --propagation private -- "$0" "$@"
fi

python="$1"
shift

ip link set lo up
ip addr add 127.0.0.2/8 dev lo

tmp="$(mktemp -d "${TMPDIR:-/tmp}/vantrel-e2e.XXXXXX")"
cleanup() { rm -rf "$tmp"; }
trap cleanup EXIT

mapfile -t names < <(grep -v -e '^#' -e '^[[:space:]]*$' "$here/hosts.txt")
{
  echo "127.0.0.1 localhost"
  echo "::1 localhost"
  for n in "${names[@]}"; do echo "127.0.0.1 $n"; done
} >"$tmp/hosts"

san=""
for n in "${names[@]}"; do san="${san:+$san,}DNS:$n"; done
san="$san,IP:127.0.0.1"
other_name="portal.corp-example.test"
(
  cd "$tmp"
  openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj "/CN=Vantrel end-to-end test CA" \
    -keyout ca.key -out ca.crt -addext "basicConstraints=critical,CA:TRUE" \
    -addext "keyUsage=critical,keyCertSign,cRLSign" 2>/dev/null
  openssl req -newkey rsa:2048 -nodes -subj "/CN=dashboard.corp-example.test" \
    -keyout server.key -out server.csr 2>/dev/null
  printf 'subjectAltName=%s\nbasicConstraints=CA:FALSE\nextendedKeyUsage=serverAuth\nkeyUsage=digitalSignature,keyEncipherment\n' \
    "$san" >server.ext
  openssl x509 -req -in server.csr -CA ca.crt -CAkey ca.key -CAcreateserial -days 2 \
    -extfile server.ext -out server.crt 2>/dev/null
  # A second certificate from the same authority that names one host of the domain alone, as a catch-all
  # server would present for a retired sub-domain: trusted, but not for any name a test links to.
  openssl req -newkey rsa:2048 -nodes -subj "/CN=$other_name" -keyout other.key -out other.csr 2>/dev/null
  printf 'subjectAltName=DNS:%s\nbasicConstraints=CA:FALSE\nextendedKeyUsage=serverAuth\nkeyUsage=digitalSignature,keyEncipherment\n' \
    "$other_name" >other.ext
  openssl x509 -req -in other.csr -CA ca.crt -CAkey ca.key -CAcreateserial -days 2 \
    -extfile other.ext -out other.crt 2>/dev/null
)

mount --bind "$tmp/hosts" /etc/hosts
mount --bind "$tmp/ca.crt" /etc/ssl/certs/ca-certificates.crt
# The X servers of this run keep their sockets in a directory of their own: an X server of another run that
# ends while this one starts on the same display number would otherwise unlink this run's socket file, and
# the engine's sandboxed web process (which has no network namespace of ours, so no abstract socket) could
# then not reach the display. Lock files stay in the shared /tmp, so display numbers remain unique.
mkdir -p /tmp/.X11-unix
mount -t tmpfs -o mode=1777 tmpfs /tmp/.X11-unix

export VANTREL_E2E_TLS_CERT="$tmp/server.crt"
export VANTREL_E2E_TLS_KEY="$tmp/server.key"
export VANTREL_E2E_OTHER_NAME_CERT="$tmp/other.crt"
export VANTREL_E2E_OTHER_NAME_KEY="$tmp/other.key"
export VANTREL_E2E_TMP="$tmp"
export PYTHONPATH="$here${PYTHONPATH:+:$PYTHONPATH}"
export PYTHONDONTWRITEBYTECODE=1
status=0
"$python" "$@" || status=$?
exit "$status"
