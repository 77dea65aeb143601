#!/usr/bin/env bash
# Builds the Debian package of a product build: configure (with the build settings given as CMake
# arguments), build with the distribution's hardening flags, strip, and make the package with CPack.
# Prints the path of the package on its last line.
#
# Usage: tools/build-package.sh BUILD_DIR [-DVANTREL_ORG_LABEL=... and other CMake arguments]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
[ $# -ge 1 ] || { echo "usage: $0 BUILD_DIR [cmake arguments...]" >&2; exit 2; }
build="$1"
shift

# The flags Debian builds its own packages with: hardening (PIE, RELRO, BIND_NOW, fortified functions,
# stack protector). -s strips the program at link time; install(PROGRAMS) would not strip it.
export DEB_BUILD_MAINT_OPTIONS="hardening=+all"
cxxflags="$(dpkg-buildflags --get CXXFLAGS) $(dpkg-buildflags --get CPPFLAGS)"
cflags="$(dpkg-buildflags --get CFLAGS) $(dpkg-buildflags --get CPPFLAGS)"
ldflags="$(dpkg-buildflags --get LDFLAGS) -s"

cmake -S "$root" -B "$build" -G Ninja \
  -DCMAKE_BUILD_TYPE=Release \
  -DVANTREL_BUILD_TESTS=OFF \
  -DCMAKE_INSTALL_PREFIX=/usr \
  -DVANTREL_APPARMOR_PROFILE=ON \
  "-DCMAKE_C_FLAGS=$cflags" "-DCMAKE_CXX_FLAGS=$cxxflags" "-DCMAKE_EXE_LINKER_FLAGS=$ldflags" \
  "$@"
cmake --build "$build" -j "${VANTREL_JOBS:-$(nproc)}"
rm -f "$build"/*.deb
(cd "$build" && cpack -G DEB)
ls "$build"/*.deb
