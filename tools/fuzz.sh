#!/usr/bin/env bash
# Builds the fuzzing harnesses with clang and libFuzzer in build-fuzz/ and runs
# each fast harness for a while; a crash, a sanitizer's finding, an input that
# runs over 10 s or a process over 1 GB fails the run, and the input is left
# in build-fuzz/artifacts/<harness>/.
#   bash tools/fuzz.sh                 each fast harness for 60 s
#   bash tools/fuzz.sh 600 picture     one harness for 10 minutes
#   FUZZ_EXTRA="-runs=10000000" bash tools/fuzz.sh 0 sound
#   bash tools/fuzz.sh 300 engine      the (slow) whole-engine harness
# New inputs the runs find go to build-fuzz/corpus/<harness>/, not to the
# committed seeds: copy the interesting ones to fuzz/corpus or fuzz/regressions.
# The terminal gets one line a harness (executions, speed, crashes); the
# whole log is in build-fuzz/logs/<harness>.log, and printed when a run fails.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
seconds=${1:-60}
shift || true
fast=(script_walk command save_slot picture sound read_record convert settings websocket)
harnesses=("$@")
[ "${#harnesses[@]}" -gt 0 ] || harnesses=("${fast[@]}")

bash tools/install-deps.sh
# A small quarantine keeps the memory the engine makes and frees at every
# page warm: several times fewer page faults, a third more executions.
export ASAN_OPTIONS=detect_leaks=0:abort_on_error=1:quarantine_size_mb=16
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
cmake -S . -B build-fuzz -DCMAKE_CXX_COMPILER=clang++ -DVELMORA_FUZZ=ON -DVELMORA_BENCH=OFF \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build-fuzz -j"$(nproc)" --target fuzz_harnesses

# One line per harness from libFuzzer's final figures in its log: the
# executions, their rate and the crashes (inputs written as artifacts).
summary() {  # harness log status
  awk -v h="$1" -v status="$3" '
    # A run cut short by a crash prints no final figures: its last
    # progress line ("#N ... exec/s: S ...") stands in for them.
    /^#[0-9]+\t/ {last_runs = substr($1, 2); for (i = 1; i < NF; i++) if ($i == "exec/s:") last_speed = $(i + 1)}
    /^stat::number_of_executed_units:/ {runs = $2}
    /^stat::average_exec_per_sec:/ {speed = $2}
    /Test unit written to/ {crashes++}
    END {
      if (runs == "") runs = last_runs == "" ? "?" : last_runs
      if (speed == "") speed = last_speed == "" ? "?" : last_speed
      printf "fuzz_%s: %s executions, %s/s, %d crashes%s\n", h, runs, speed, crashes,
             status == 0 ? "" : ", status " status
    }' "$2"
}

# The harnesses change into a scratch folder: every path given them is absolute.
# Each run's whole log stays in build-fuzz/logs/<harness>.log; the terminal
# gets one summary line a harness, and a failed run's log after its line.
mkdir -p "$root/build-fuzz/logs"
failed=()
for h in "${harnesses[@]}"; do
  work="$root/build-fuzz/corpus/$h"
  artifacts="$root/build-fuzz/artifacts/$h/"
  log="$root/build-fuzz/logs/$h.log"
  mkdir -p "$work" "$artifacts"
  limit=()
  [ "$seconds" -gt 0 ] && limit=(-max_total_time="$seconds")
  # Pictures need room for a real header and some scan data; the rest stay small.
  max_len=8192
  [ "$h" = picture ] && max_len=32768
  [ "$h" = script_walk ] && max_len=2048  # four pages' worth
  # -close_fd_mask=2: the engine's own lines on stderr stay quiet; the
  # sanitizers' and libFuzzer's reports still come through.
  status=0
  # shellcheck disable=SC2086
  "$root/build-fuzz/fuzz_$h" "${limit[@]}" -timeout=10 -rss_limit_mb=1024 -max_len="$max_len" \
    -close_fd_mask=2 -print_final_stats=1 -artifact_prefix="$artifacts" ${FUZZ_EXTRA:-} \
    "$work" "$root/fuzz/corpus/$h" "$root/fuzz/regressions/$h" >"$log" 2>&1 || status=$?
  summary "$h" "$log" "$status"
  if [ "$status" != 0 ]; then
    echo "---- $log" >&2
    cat "$log" >&2
    failed+=("$h")
  fi
done
if [ "${#failed[@]}" -gt 0 ]; then
  echo "fuzzing failed: ${failed[*]} (inputs in build-fuzz/artifacts/)" >&2
  exit 1
fi
