#!/usr/bin/env bash
# Sets up (packages, build, sample data) and runs every test through CTest, warnings as
# errors; then every test once more under AddressSanitizer and UBSan.
set -euo pipefail
root="$(cd "$(dirname "$0")" && pwd)"
cd "$root"
jobs=$(nproc)
export OT2_CMAKE_ARGS="-DOT2_WERROR=ON"
./scripts/setup.sh default
ctest --preset default -j "$jobs"
./scripts/setup.sh asan
ctest --preset asan -j "$jobs"
# Every fuzz target under libFuzzer with ASan and UBSan for a short, fixed time (clang only).
if command -v clang++ >/dev/null && command -v ld.lld >/dev/null; then
  OT2_CMAKE_ARGS= ./scripts/setup.sh fuzz
  ./scripts/fuzz.sh
else
  echo "test.sh: no clang or lld: the fuzz step is skipped"
fi
