#!/usr/bin/env bash
# Clean builds of the whole tree side by side: the build graph as it is, and the old one (moc on every
# target, so each target's moc waits for all it links, and the gateway in unity batches of 16), each
# from nothing, without ccache, with the same number of jobs. Prints the wall time, the compile and
# link time summed over all steps, and how many jobs ran on average (from ninja's log); then, for
# each, the rebuild after a change to the theme's colour header (aim: under 60 s on 8 cores).
#   bench/build_graph_bench.sh [-j N] [preset]      (defaults: -j 3, ci)
set -euo pipefail
jobs=3
if [ "${1:-}" = "-j" ]; then jobs="$2"; shift 2; fi
preset="${1:-ci}"
src="$(cd "$(dirname "$0")/.." && pwd)"
work="$(mktemp -d)"
header="$src/app/core/theme/app_theme.h"
saved="$work/app_theme.h.saved"
# The colour header goes back as it was (its time too), however the run ends.
trap '[ -f "$saved" ] && cp -p "$saved" "$header"; rm -rf "$work"' EXIT

# Summed step time and average jobs in flight, from a finished .ninja_log.
summary() {
  awk 'NR > 1 && $1 ~ /^[0-9]+$/ { if (!seen[$4]++) { sum += $2 - $1; if ($2 > end) end = $2; if (start == "" || $1 < start) start = $1 } }
       END { printf "%.0f s of steps, %.1f jobs on average", sum / 1000, sum / (end - start) }' "$1/.ninja_log"
}

build() {  # label, extra cmake arguments...
  local label="$1"; shift
  local dir="$work/$label"
  cmake --preset "$preset" -S "$src" -B "$dir" -DCMAKE_CXX_COMPILER_LAUNCHER= "$@" >"$dir.configure.log" 2>&1
  local t0 t1
  t0=$(date +%s.%N)
  CCACHE_DISABLE=1 ninja -C "$dir" -j "$jobs" >"$dir.build.log" 2>&1 || { tail -20 "$dir.build.log"; exit 1; }
  t1=$(date +%s.%N)
  printf "  %-10s %6.0f s wall, %s\n" "$label" "$(echo "$t1 - $t0" | bc)" "$(summary "$dir")"
  # A change to the colour header: a comment line, so the tree builds the same.
  cp -p "$header" "$saved"
  echo "// rebuild probe" >>"$header"
  t0=$(date +%s.%N)
  CCACHE_DISABLE=1 ninja -C "$dir" -j "$jobs" >"$dir.rebuild.log" 2>&1 || { tail -20 "$dir.rebuild.log"; exit 1; }
  t1=$(date +%s.%N)
  cp -p "$saved" "$header"
  rm -f "$saved"
  printf "  %-10s %6.0f s wall to rebuild after a change to the colour header, %s steps\n" "$label" \
    "$(echo "$t1 - $t0" | bc)" "$(grep -c '^\[' "$dir.rebuild.log" || true)"
  rm -rf "$dir"
}

echo "clean builds, preset $preset, -j $jobs, load before: $(cut -d' ' -f1-3 /proc/loadavg)"
build old -DPOBI_OLD_BUILD_GRAPH=ON
build now
echo "load after: $(cut -d' ' -f1-3 /proc/loadavg)"
