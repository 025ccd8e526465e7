#!/usr/bin/env bash
# Where the program stands against its performance goals. Builds the
# benchmarks in Release (build-release/), runs each figure together with its
# peer in one run of the same executable (these machines are noisy, so only a
# ratio from one run means much), takes the medians of the repetitions and
# prints one table: figure, ours, peer, ratio, goal, met.
#
#   bash tools/bench.sh                every figure, 5 repetitions
#   bash tools/bench.sh -r 9           more repetitions
#   bash tools/bench.sh --all          also every other benchmark, medians listed
#   bash tools/bench.sh --no-build     use build-release/ as it is
#
# A hand tool, not part of CI. The desktop figures need an X server: without
# DISPLAY the script starts its own Xvfb, or notes the row when there is none.
set -euo pipefail
cd "$(dirname "$0")/.."

# One line a figure: name | executable | our benchmark | its peer, or "-" when
# the goal is absolute | goal (a ratio to the peer, else milliseconds).
# Times are CPU times; a benchmark that measures its own time (manual_time)
# gives that one.
figures=(
  "blur (32, 1500)|bench_raster_bench|BM_Blur32_1500|BM_Peer_Gaussian61|0.08"
  "draw with no blend set|bench_raster_bench|BM_DrawNoBlend|BM_Peer_Memcpy|3"
  "alpha draw of a layer|bench_raster_bench|BM_DrawAlphaLayer|BM_Peer_PixmanOver|1"
  "background JPEG load|bench_pictures_bench|BM_KitLoadImage_Background|BM_Peer_TurboJpegDecode|1.5"
  "save screen, 3 thumbnails|bench_system_bench|BM_SaveScreenBuildWithThreeThumbnails|-|10"
  "load screen, 3 thumbnails|bench_system_bench|BM_LoadScreenBuildWithThreeThumbnails|-|10"
  "desktop present at 2x|bench_sdl_present_bench|BM_FadeStepDesktopScaled2x|-|1"
  "text page, render scale 2|bench_render_scale_bench|BM_TextPage/2|BM_TextPage/1|4"
  "text page, render scale 3|bench_render_scale_bench|BM_TextPage/3|BM_TextPage/1|9"
  "fade-in, render scale 2|bench_render_scale_bench|BM_FadeInScene/2|BM_FadeInScene/1|4"
  "fade-in, render scale 3|bench_render_scale_bench|BM_FadeInScene/3|BM_FadeInScene/1|9"
  "cross-fade, render scale 2|bench_render_scale_bench|BM_CrossFade/2|BM_CrossFade/1|4"
  "cross-fade, render scale 3|bench_render_scale_bench|BM_CrossFade/3|BM_CrossFade/1|9"
  "cross-fade shown, scale 2|bench_sdl_present_bench|BM_CrossFadePresented/2/2|BM_CrossFadePresented/1/2|4"
  "cross-fade shown, scale 3|bench_sdl_present_bench|BM_CrossFadePresented/3/3|BM_CrossFadePresented/1/3|9"
)
# Figures that are a benchmark's counter: name | executable | benchmark |
# counter | goal as "<= value" or ">= value".
counter_figures=(
  "idle page wait, scale 3 (% core)|bench_sdl_present_bench|BM_IdlePageWaitRenderScale3|cpu_percent|<= 0.1"
  "text edge, 1600x1200, k 2/1|bench_render_scale_bench|BM_Sharpness/2/1600/1200|ratio|>= 1.8"
  "text edge, 1920x1080 full, k 2/1|bench_render_scale_bench|BM_Sharpness/2/1920/1080|ratio|>= 1.8"
  "text edge, 3840x2160 full, k 3/1|bench_render_scale_bench|BM_Sharpness/3/2880/2160|ratio|>= 1.8"
)

repetitions=5 all=0 build=1
while [ $# -gt 0 ]; do
  case "$1" in
    -r) repetitions="$2"; shift 2 ;;
    --all) all=1; shift ;;
    --no-build) build=0; shift ;;
    *) echo "usage: bash tools/bench.sh [-r repetitions] [--all] [--no-build]" >&2; exit 2 ;;
  esac
done

dir=build-release
if [ "$build" = 1 ]; then
  bash tools/install-deps.sh
  cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=Release -DVELMORA_BENCH=ON -DVELMORA_SANITIZE=OFF >/dev/null
  targets=()
  for source in bench/*.cpp; do targets+=("bench_$(basename "$source" .cpp)"); done
  cmake --build "$dir" -j"$(nproc)" --target "${targets[@]}" >/dev/null
fi
command -v jq >/dev/null || { echo "bench.sh: jq is missing (bash tools/install-deps.sh installs it)" >&2; exit 1; }

work=$(mktemp -d)
xvfb=""
cleanup() {
  [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

# An X server for the desktop benchmarks, once: prints nothing, sets DISPLAY.
x_note=""
need_display() {
  [ -n "${DISPLAY:-}" ] && return 0
  [ -n "$x_note" ] && return 1
  if ! command -v Xvfb >/dev/null; then x_note="no X server (DISPLAY unset, Xvfb missing)"; return 1; fi
  source tests/window/x_server.sh
  if ! start_x_server 2560x1920x24; then x_note="Xvfb did not start"; xvfb=""; return 1; fi
  export DISPLAY=$display
}

# Runs one executable (filtered to `pattern` unless empty) and leaves its
# medians in $work/<exe>.tsv: run name, milliseconds (or "error: ...").
run() {
  local exe=$1 pattern=$2
  local args=(--benchmark_repetitions="$repetitions" --benchmark_report_aggregates_only=true
              --benchmark_out="$work/$exe.json" --benchmark_out_format=json)
  [ -n "$pattern" ] && args+=(--benchmark_filter="$pattern")
  if [[ "$exe" == bench_sdl_* ]] && ! need_display; then return 1; fi
  echo "running $exe ..." >&2
  "$dir/$exe" "${args[@]}" >"$work/$exe.log" 2>&1 || true
  [ -s "$work/$exe.json" ] || return 1
  jq -r '.benchmarks[]
    | if .error_occurred then [(.run_name // .name), "error: " + (.error_message // "")]
      elif .aggregate_name == "median" then
        [.run_name, ((if (.run_name | test("/manual_time")) then .real_time else .cpu_time end)
                     * ({"ns": 1e-6, "us": 1e-3, "ms": 1, "s": 1000}[.time_unit]) | tostring)]
      else empty end
    | @tsv' "$work/$exe.json" >"$work/$exe.tsv"
}

# The median of one benchmark in ms, "missing", or the error text.
median() {
  local exe=$1 name=$2 file="$work/$1.tsv"
  [ -f "$file" ] || { echo missing; return; }
  awk -F'\t' -v n="$name" '$1 == n || index($1, n "/") == 1 { print $2; found = 1; exit }
                           END { if (!found) print "missing" }' "$file"
}

load="load average $(uptime | sed 's/.*load average: //') on $(nproc) cores at the start; medians of $repetitions repetitions"
executables=()
for line in "${figures[@]}" "${counter_figures[@]}"; do
  IFS='|' read -r _ exe _ _ _ <<<"$line"
  [[ " ${executables[*]} " == *" $exe "* ]] || executables+=("$exe")
done
if [ "$all" = 1 ]; then
  for source in bench/*.cpp; do
    exe="bench_$(basename "$source" .cpp)"
    [[ " ${executables[*]} " == *" $exe "* ]] || executables+=("$exe")
  done
fi
for exe in "${executables[@]}"; do
  [ -x "$dir/$exe" ] || continue
  pattern=""
  if [ "$all" = 0 ]; then
    names=()
    for line in "${figures[@]}"; do
      IFS='|' read -r _ e ours peer _ <<<"$line"
      [ "$e" = "$exe" ] || continue
      names+=("$ours")
      [ "$peer" = "-" ] || names+=("$peer")
    done
    for line in "${counter_figures[@]}"; do
      IFS='|' read -r _ e bench _ _ <<<"$line"
      [ "$e" = "$exe" ] && names+=("$bench")
    done
    pattern="^($(IFS='|'; echo "${names[*]}"))(/.*)?\$"
  fi
  run "$exe" "$pattern" || true
  if [ "$all" = 1 ] && [ -f "$work/$exe.tsv" ]; then
    echo "== $exe (median ms)"
    awk -F'\t' '{ printf "  %-60s %s\n", $1, $2 }' "$work/$exe.tsv"
  fi
done

# Milliseconds with three significant digits.
fmt() { awk -v v="$1" 'BEGIN { if (v >= 100) printf "%.0f ms", v; else if (v >= 10) printf "%.1f ms", v;
                               else if (v >= 1) printf "%.2f ms", v; else printf "%.3f ms", v }'; }

printf '\n%-28s %12s %12s %9s %9s  %s\n' figure ours peer ratio goal met
for line in "${figures[@]}"; do
  IFS='|' read -r figure exe ours peer goal <<<"$line"
  if [ ! -x "$dir/$exe" ]; then
    printf '%-28s %s\n' "$figure" "not built ($exe)"
    continue
  fi
  if [[ "$exe" == bench_sdl_* ]] && [ -n "$x_note" ] && [ -z "${DISPLAY:-}" ]; then
    printf '%-28s %s\n' "$figure" "skipped: $x_note"
    continue
  fi
  a=$(median "$exe" "$ours")
  b="-"
  [ "$peer" = "-" ] || b=$(median "$exe" "$peer")
  for pair in "$ours=$a" "$peer=$b"; do
    case "${pair#*=}" in
      missing) printf '%-28s %s\n' "$figure" "not built (no ${pair%%=*} in $exe)"; continue 2 ;;
      error:*) printf '%-28s %s\n' "$figure" "not run (${pair%%=*}: ${pair#*=})"; continue 2 ;;
    esac
  done
  if [ "$peer" = "-" ]; then
    met=$(awk -v a="$a" -v g="$goal" 'BEGIN { print (a <= g) ? "yes" : "NO" }')
    printf '%-28s %12s %12s %9s %9s  %s\n' "$figure" "$(fmt "$a")" - - "<= ${goal} ms" "$met"
  else
    ratio=$(awk -v a="$a" -v b="$b" 'BEGIN { printf "%.3f", a / b }')
    met=$(awk -v r="$ratio" -v g="$goal" 'BEGIN { print (r <= g) ? "yes" : "NO" }')
    printf '%-28s %12s %12s %9s %9s  %s\n' "$figure" "$(fmt "$a")" "$(fmt "$b")" "${ratio}x" "<= ${goal}x" "$met"
  fi
done
# Counter figures: the median repetition's counter.
counter() {
  local exe=$1 name=$2 key=$3
  [ -f "$work/$exe.json" ] || { echo missing; return; }
  jq -r --arg n "$name" --arg k "$key" '[.benchmarks[] | select((.run_name == $n or (.run_name | startswith($n + "/")))
      and (.aggregate_name // "median") == "median") | .[$k]] | first // "missing"' "$work/$exe.json"
}
for line in "${counter_figures[@]}"; do
  IFS='|' read -r figure exe bench key goal <<<"$line"
  if [ ! -x "$dir/$exe" ]; then printf '%-28s %s\n' "$figure" "not built ($exe)"; continue; fi
  v=$(counter "$exe" "$bench" "$key")
  if [ "$v" = missing ] || [ "$v" = null ]; then printf '%-28s %s\n' "$figure" "not run"; continue; fi
  met=$(awk -v v="$v" -v g="${goal#* }" -v op="${goal%% *}" 'BEGIN { ok = (op == "<=") ? v <= g : v >= g; print ok ? "yes" : "NO" }')
  printf '%-28s %12.3f %12s %9s %9s  %s\n' "$figure" "$v" - - "$goal" "$met"
done

# Peak memory of the proof tool playing the whole demo game at render scale 3.
if [ -x "$dir/velmora-proof" ] || cmake --build "$dir" --target velmora-proof >/dev/null 2>&1; then
  peak_kb=$( (cd game && /usr/bin/time -f '%M' "../$dir/velmora-proof" -o "$work/proof" --render-scale 3 \
              >/dev/null 2>"$work/proof.time") ; tail -1 "$work/proof.time")
  met=$(awk -v k="$peak_kb" 'BEGIN { print (k / 1024 < 300) ? "yes" : "NO" }')
  printf '%-28s %9.0f MB %12s %9s %9s  %s\n' "peak memory, scale 3" "$(awk -v k="$peak_kb" 'BEGIN { print k / 1024 }')" \
    - - "< 300 MB" "$met"
fi
echo "($load)"
