#!/usr/bin/env bash
# Runs every libFuzzer program of the "fuzz" preset (build-fuzz/) for a fixed time (and at most
# OT2_FUZZ_RUNS inputs, default 40000) from its seed corpus (and the seeds the build writes for
# the game loaders), all in parallel across the cores.
# Fails on any crash, sanitizer report, timeout or leak, keeping the input under
# build-fuzz/fuzz-findings/. Prints per target the executions per second (and per second of
# processor time) and the coverage the run added over the seed corpus.
#   scripts/fuzz.sh [SECONDS_PER_TARGET]
# The default shares the processor time of about two minutes of every core, at most 540 seconds,
# among the targets (at least 5 s each): the step costs the same as targets are added, and on a
# small machine it still ends in about two minutes.
set -euo pipefail
cd "$(dirname "$0")/.."
root="$(pwd)"
runs="${OT2_FUZZ_RUNS:-40000}"
bin="$root/build-fuzz/tests/fuzz"
seeds="$root/tests/fuzz/corpus"
out="$root/build-fuzz/fuzz-findings"
targets=()
for f in "$bin"/fuzz_*; do
  name="${f##*/fuzz_}"
  [[ -x "$f" && "$name" != *_replay ]] && targets+=("$name")
done
if [ ${#targets[@]} -eq 0 ]; then
  echo "fuzz: no libFuzzer programs in $bin (build the \"fuzz\" preset)" >&2
  exit 1
fi
cores=$(nproc)
budget=$(( cores * 120 < 540 ? cores * 120 : 540 ))
share=$(( budget / ${#targets[@]} ))
seconds="${1:-$(( share < 5 ? 5 : share ))}"
rm -rf "$out" && mkdir -p "$out"
export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy
# A smaller quarantine than the default 256 MB keeps freed memory warm: the loaders that build
# large tables per input run about a third faster; a use after free within an input is still caught.
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0:quarantine_size_mb=64}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"

run_one() {
  local name="$1" seconds="$2" bin="$3" seeds="$4" out="$5" runs="$6"
  local work="$out/$name.corpus" written="$bin/seeds/$name"
  mkdir -p "$work"
  local corpora=("$work" "$seeds/$name")
  [ -d "$written" ] && corpora+=("$written")
  # New inputs go to the work folder; the seed corpus in the tree stays as it is. A fixed
  # random seed and a bound on the runs: a fast machine tries no input a slower one did not,
  # so what one run finds, the next finds again.
  # The processor time it took besides the wall time: on a busy machine the executions per
  # processor second say what a target costs, the executions per second only what it got.
  local TIMEFORMAT='%U %S' status=0
  { time "$bin/fuzz_$name" -seed=1 -runs="$runs" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
      -print_final_stats=1 -artifact_prefix="$out/$name-" "${corpora[@]}" >"$out/$name.log" 2>&1 || status=$?; } \
    2>"$out/$name.cpu"
  echo $status >"$out/$name.status"
}
export -f run_one
printf '%s\n' "${targets[@]}" |
  xargs -P "$cores" -I{} bash -c 'run_one "$@"' _ {} "$seconds" "$bin" "$seeds" "$out" "$runs"

failed=0
printf '%-22s %8s %10s %8s %8s %8s %s\n' target exec/s exec/cpu_s cov_seed cov_end new_cov result
for name in "${targets[@]}"; do
  log="$out/$name.log"
  status=$(cat "$out/$name.status" 2>/dev/null || echo 1)
  execs=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log" | tail -1)
  units=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
  # libFuzzer divides by whole seconds: a target that used up its runs within one shows 0.
  [ "${execs:-}" = 0 ] && [ "${units:-0}" -gt 0 ] && execs=">$units"
  cpu_rate=$(awk -v n="${units:-0}" '{ t = $1 + $2 } END { if (t > 0 && n > 0) printf "%d", n / t; else print "?" }' \
    "$out/$name.cpu" 2>/dev/null || echo "?")
  seed_cov=$(sed -n 's/.*INITED cov: \([0-9]*\).*/\1/p' "$log" | head -1)
  end_cov=$(sed -n 's/.*\(DONE\|pulse\|NEW\|REDUCE\|INITED\) *cov: \([0-9]*\).*/\2/p' "$log" | tail -1)
  result=ok
  if [ "$status" != 0 ] || grep -qE "ERROR: (AddressSanitizer|LeakSanitizer|libFuzzer)|runtime error:|SUMMARY: " "$log"; then
    result="FAILED (exit $status, log $log)"
    failed=1
  fi
  new_cov=$(( ${end_cov:-0} - ${seed_cov:-0} ))
  printf '%-22s %8s %10s %8s %8s %8s %s\n' "$name" "${execs:-?}" "$cpu_rate" "${seed_cov:-?}" "${end_cov:-?}" "$new_cov" \
    "$result"
done
if [ "$failed" != 0 ]; then
  for f in "$out"/*.log; do
    status=$(cat "${f%.log}.status" 2>/dev/null || echo 1)
    [ "$status" = 0 ] && continue
    echo "---- ${f##*/} (last lines)"
    tail -40 "$f"
  done
  ls "$out"/*-crash-* "$out"/*-timeout-* "$out"/*-leak-* "$out"/*-oom-* 2>/dev/null | sed 's/^/finding: /' || true
  echo "fuzz: FAILED" >&2
  exit 1
fi
echo "fuzz: every target ran ${seconds}s clean (${#targets[@]} targets, $(( seconds * ${#targets[@]} ))s in all)"
