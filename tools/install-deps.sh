#!/usr/bin/env bash
# Installs what building, running and testing Vantrel need on Debian 12 or Ubuntu, and nothing when all
# of it is already there. Uses sudo when not run as root.
set -euo pipefail

packages=(
  # build
  g++ clang cmake ninja-build pkg-config make libwebkitgtk-6.0-dev libgtk-4-dev libgnutls28-dev
  # run (software GL is only a Recommends of the engine; spell checking needs the enchant providers and a
  # dictionary, US English being the fallback)
  libgl1-mesa-dri libenchant-2-2 hunspell-en-us
  # tests, sanitizers, fuzzing, benchmarks, style; the macOS workflow's check (its YAML, its shell)
  libgtest-dev libgmock-dev libbenchmark-dev libclang-rt-dev clang-format clang-tidy python3-yaml shellcheck
  # client certificates on a software token (softhsm2, imported with p11tool), registered through p11-kit
  softhsm2 gnutls-bin p11-kit p11-kit-modules
  xvfb xauth xdotool xclip imagemagick tesseract-ocr tesseract-ocr-eng python3 openssl ca-certificates iproute2 util-linux
  # the Debian package (make package) and its checks
  dpkg-dev fakeroot file lintian desktop-file-utils appstream
  # the macOS program built on Linux: lld's Mach-O linker, LLVM's archiver and Mach-O tools, GoogleTest's
  # sources (built for macOS there)
  lld llvm googletest
  # the start-up benchmark and the end-to-end tests: idle system calls, and a session bus as on a desktop
  # (dbus-send asks it what it offers)
  strace dbus-daemon dbus-bin
  # the accessibility bus a desktop session offers screen readers, and what the tests read it with as a
  # screen reader does (AT-SPI from Debian's python3)
  at-spi2-core python3-pyatspi
  # the end-to-end run on Wayland: a headless compositor, its screenshots and a virtual keyboard
  sway grim wtype
  # the package's AppArmor profile, parsed as the distribution's AppArmor reads it
  apparmor
  # company sign-in end to end: a Kerberos KDC, kinit and a server that checks the ticket; the proxy
  # auto-configuration plugin the package recommends
  krb5-kdc krb5-admin-server krb5-user python3-gssapi libproxy1-plugin-webkit
)
# With --bench, also the peer browser the start-up benchmark compares with (GTK 3, same engine). Only
# `make bench` asks for it: installed on a machine with no browser set, it becomes the system's default one.
if [ "${1:-}" = "--bench" ]; then
  packages+=(surf)
fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
if [ "$(id -u)" -ne 0 ]; then
  sudo="sudo"
fi
echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
