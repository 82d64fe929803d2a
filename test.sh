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
