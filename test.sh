#!/usr/bin/env bash
# Sets up (packages, build, sample data) and runs every test through CTest; then the
# readers of untrusted input once more under AddressSanitizer and UBSan.
set -euo pipefail
root="$(cd "$(dirname "$0")" && pwd)"
cd "$root"
jobs=$(nproc)
./scripts/setup.sh default
ctest --preset default -j "$jobs"
./scripts/setup.sh asan
ctest --preset asan -j "$jobs" -L robust
# Every fuzz target under libFuzzer with ASan and UBSan for a short, fixed time (clang only).
if command -v clang++ >/dev/null && command -v ld.lld >/dev/null; then
  ./scripts/setup.sh fuzz
  ./scripts/fuzz.sh 20
else
  echo "test.sh: no clang or lld: the fuzz step is skipped"
fi
