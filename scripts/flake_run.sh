#!/usr/bin/env bash
# Looks for flaky tests (not run by CI): runs the default suite N times on a busy machine, each
# time beside another checkout's suite, and reports every test that failed in any run.
#
#   scripts/flake_run.sh N [LOAD] [OTHER]
#
# N      runs of the default CTest suite of this checkout (built by scripts/setup.sh default).
# LOAD   busy background processes for the whole time (default: three per core; with CTest's
#        own job per core the machine is then some four times as busy as it has cores).
# OTHER  another checkout whose default suite runs at the same time in each run (its build/
#        must be built; default: none). It uses the same fixed ports, as another suite on
#        the machine would.
# FLAKE_CTEST_ARGS  more CTest options for both suites (e.g. "-L net|e2e": a part of them).
# Logs and the report go to flake-runs/ in the build folder; the report also to stdout.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
runs="${1:?usage: scripts/flake_run.sh N [LOAD] [OTHER]}"
cores=$(nproc)
load="${2:-$((3 * cores))}"
other="${3:-}"
out="$root/build/flake-runs"
[ -f "$root/build/CTestTestfile.cmake" ] || { echo "flake_run: build this checkout first (scripts/setup.sh default)"; exit 2; }
if [ -n "$other" ] && [ ! -f "$other/build/CTestTestfile.cmake" ]; then
  echo "flake_run: $other/build has no built suite"
  exit 2
fi
rm -rf "$out"
mkdir -p "$out"

busy=()
stop_load() {
  for pid in "${busy[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${busy[@]}"; do wait "$pid" 2>/dev/null || true; done
  busy=()
}
trap stop_load EXIT
trap 'exit 130' INT TERM
for ((i = 0; i < load; ++i)); do
  sh -c 'while :; do :; done' &
  busy+=($!)
done

# The names of the tests a CTest log lists as failed.
failed_in() { sed -n '/The following tests FAILED:/,$p' "$1" | sed -En 's/^[[:space:]]*[0-9]+ - ([^ ]+) \(.*$/\1/p'; }

export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy OT2_RASTER_THREADS=1
for ((run = 1; run <= runs; ++run)); do
  started=$(date +%s)
  other_pid=
  if [ -n "$other" ]; then
    # shellcheck disable=SC2086
    (cd "$other" && ctest --test-dir build -j "$cores" ${FLAKE_CTEST_ARGS:-} >"$out/other.$run.log" 2>&1) &
    other_pid=$!
  fi
  # shellcheck disable=SC2086
  (cd "$root" && ctest --test-dir build -j "$cores" ${FLAKE_CTEST_ARGS:-} >"$out/run.$run.log" 2>&1) || true
  [ -n "$other_pid" ] && { wait "$other_pid" || true; }
  failed_in "$out/run.$run.log" >"$out/failed.$run" || true
  [ -n "$other" ] && { failed_in "$out/other.$run.log" >"$out/other_failed.$run" || true; }
  echo "run $run of $runs: $(wc -l <"$out/failed.$run") failed, $(($(date +%s) - started)) s," \
       "load average $(cut -d' ' -f1-3 /proc/loadavg)"
done
stop_load

{
  echo "flake_run: $runs run(s) of the default suite${FLAKE_CTEST_ARGS:+ ($FLAKE_CTEST_ARGS)}, $load busy processes on $cores cores${other:+, beside the suite of $other}"
  if cat "$out"/failed.* | grep -q .; then
    echo "tests that failed (runs failed of $runs):"
    cat "$out"/failed.* | sort | uniq -c | sort -rn
  else
    echo "no test failed in any run"
  fi
  if [ -n "$other" ] && cat "$out"/other_failed.* | grep -q .; then
    echo "tests of the other checkout that failed (runs failed of $runs):"
    cat "$out"/other_failed.* | sort | uniq -c | sort -rn
  fi
  echo "logs: $out"
} | tee "$out/report.txt"
