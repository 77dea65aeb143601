#!/usr/bin/env bash
# Everything `make test` runs: the g++ build with every test (unit, end-to-end, checks, and the macOS
# program compiled, linked and bundled against a macOS SDK with the macos-cross preset, then checked), then a clang build with AddressSanitizer and UndefinedBehaviorSanitizer for
# the unit tests and a short fuzzing run.
# Exits non-zero on the first failure.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)

echo "== g++ build and all tests"
cmake --preset default
cmake --build --preset default -j "$jobs"
ctest --preset default -j "$jobs" --timeout 600

echo "== clang build with sanitizers: unit tests and fuzzing"
cmake --preset clang-sanitize
cmake --build --preset clang-sanitize -j "$jobs"
# The format and macOS checks do not depend on the build's compiler; the first run covered them (the
# cross-build has its own label, macos, and is not selected here).
ctest --preset clang-sanitize -j "$jobs" -L 'unit|fuzz|check' -E 'format_check|macos_sdk_check' --timeout 900
