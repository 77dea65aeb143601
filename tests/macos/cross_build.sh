#!/usr/bin/env bash
# The macOS program built on Linux with the macos-cross preset (cmake/toolchains/macos-cross.cmake).
#
#   cross_build.sh build  SOURCE_DIR BUILD_DIR SDK   configure and build Vantrel.app and the unit tests;
#                                                    any compiler or linker warning fails
#   cross_build.sh faults SOURCE_DIR BUILD_DIR SDK   the link faults of tests/macos/faulty/link are caught
#
# Without the SDK sysroot it prints "macOS cross-build skipped: ..." (ctest reports the test as skipped).
set -euo pipefail
mode=$1 source_dir=$2 build_dir=$3 sdk=$4

if [ ! -f "$sdk/SDKSettings.json" ] || [ ! -d "$sdk/usr/lib" ]; then
  echo "macOS cross-build skipped: no linkable macOS SDK sysroot at $sdk" \
       "(set VANTREL_MACOS_SDK to one, for example ../shared/macos-sdk/MacOSX14.2.sdk beside the source tree)"
  exit 0
fi
for tool in clang++ ld64.lld llvm-ar llvm-ranlib llvm-install-name-tool llvm-objdump llvm-readobj llvm-nm; do
  if ! command -v "$tool" >/dev/null && ! ls /usr/lib/llvm-*/bin/"$tool" >/dev/null 2>&1; then
    echo "FAIL: $tool is missing (tools/install-deps.sh installs clang, lld and llvm)"
    exit 1
  fi
done
jobs=$(nproc)

case "$mode" in
build)
  start=$(date +%s)
  log="$build_dir.log"
  cmake -S "$source_dir" --preset macos-cross -B "$build_dir" -DVANTREL_MACOS_SDK="$sdk" >"$log" 2>&1 ||
    { cat "$log"; echo "FAIL: the macOS configure step"; exit 1; }
  grep -E "^-- (Not as on a Mac|Vantrel.app: not signed|macOS SDK)" "$log" || true
  cmake --build "$build_dir" -j "$jobs" >>"$log" 2>&1 || { cat "$log"; echo "FAIL: the macOS build"; exit 1; }
  if grep -iE "warning[: ]" "$log"; then
    echo "FAIL: the macOS build reported warnings (above); the full log is $log"
    exit 1
  fi
  echo "ok   configured, compiled, linked and bundled $build_dir/src/platform/Vantrel.app" \
       "and the unit tests in $(($(date +%s) - start)) s, without a warning"
  ;;
faults)
  here=$(cd "$(dirname "$0")" && pwd)
  cmake -S "$here/faulty/link" -B "$build_dir" -G Ninja \
        --toolchain "$source_dir/cmake/toolchains/macos-cross.cmake" \
        -DCMAKE_OSX_ARCHITECTURES=arm64 -DCMAKE_OSX_DEPLOYMENT_TARGET=12.0 -DVANTREL_MACOS_SDK="$sdk" >/dev/null
  failed=0
  if cmake --build "$build_dir" --target webkit_linked >/dev/null; then
    echo "ok   webkit_linked links (the control)"
  else
    echo "FAIL webkit_linked: the control does not link, so the faults below prove nothing"
    exit 1
  fi
  if output=$(cmake --build "$build_dir" --target webkit_not_linked 2>&1); then
    echo "FAIL webkit_not_linked: linked without WebKit on the link line"
    failed=1
  elif grep -q 'undefined symbol: _OBJC_CLASS_$_WKWebViewConfiguration' <<<"$output"; then
    echo "ok   webkit_not_linked: $(grep -m1 'undefined symbol' <<<"$output")"
  else
    echo "FAIL webkit_not_linked: failed, but not for the missing framework:"
    echo "$output"
    failed=1
  fi
  cmake --build "$build_dir" --target webkit_looked_up_late >/dev/null
  if output=$(python3 "$here/check_macos_build.py" program "$build_dir/webkit_looked_up_late" --minimum 12.0); then
    echo "FAIL webkit_looked_up_late: the program check passed a symbol left to run time"
    failed=1
  elif grep -q "^FAIL webkit_looked_up_late: no undefined symbol" <<<"$output"; then
    echo "ok   webkit_looked_up_late: $(grep -m1 '^FAIL' <<<"$output")"
  else
    echo "FAIL webkit_looked_up_late: rejected, but not for its undefined symbol:"
    echo "$output"
    failed=1
  fi
  exit $failed
  ;;
*)
  echo "cross_build.sh: unknown mode $mode" >&2
  exit 2
  ;;
esac
