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
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
seconds=${1:-60}
shift || true
fast=(script_walk command save_slot picture sound read_record convert)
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

# The harnesses change into a scratch folder: every path given them is absolute.
for h in "${harnesses[@]}"; do
  work="$root/build-fuzz/corpus/$h"
  artifacts="$root/build-fuzz/artifacts/$h/"
  mkdir -p "$work" "$artifacts"
  limit=()
  [ "$seconds" -gt 0 ] && limit=(-max_total_time="$seconds")
  # Pictures need room for a real header and some scan data; the rest stay small.
  max_len=8192
  [ "$h" = picture ] && max_len=32768
  [ "$h" = script_walk ] && max_len=2048  # four pages' worth
  echo "== fuzz_$h ${seconds}s"
  # -close_fd_mask=2: the engine's own lines on stderr stay quiet; the
  # sanitizers' and libFuzzer's reports still come through.
  # shellcheck disable=SC2086
  "$root/build-fuzz/fuzz_$h" "${limit[@]}" -timeout=10 -rss_limit_mb=1024 -max_len="$max_len" \
    -close_fd_mask=2 -print_final_stats=1 -artifact_prefix="$artifacts" ${FUZZ_EXTRA:-} \
    "$work" "$root/fuzz/corpus/$h" "$root/fuzz/regressions/$h"
done
