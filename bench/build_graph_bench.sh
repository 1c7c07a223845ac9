#!/usr/bin/env bash
# Clean builds of this tree and of a previous commit side by side, each from nothing, without ccache,
# with the same number of jobs. For each: the wall time, the CPU time of every compiler and linker
# run together (user + system, from the kernel's accounting, so a busy machine does not inflate it),
# and that CPU time per 1,000 lines of C++ source, the figure to hold as the code grows. Then, for
# this tree, what one change rebuilds: a feature's source, and a test's source.
# With --ci2, also `.ci/run` on a clean clone of this tree on two cores (taskset -c 0,1).
#   bench/build_graph_bench.sh [-j N] [--base <commit>] [--ci2] [preset]   (defaults: -j 3, ci)
set -euo pipefail
jobs=3
# The last commit built by g++ at -O1 before the build was halved; pass --base to compare with another.
base=957bda4
ci2=0
while [ $# -gt 0 ]; do
  case "$1" in
    -j) jobs="$2"; shift 2 ;;
    --base) base="$2"; shift 2 ;;
    --ci2) ci2=1; shift ;;
    *) break ;;
  esac
done
preset="${1:-ci}"
src="$(cd "$(dirname "$0")/.." && pwd)"
work="$(mktemp -d)"
cleanup() {
  git -C "$src" worktree remove --force "$work/base-src" >/dev/null 2>&1 || true
  rm -rf "$work"
}
trap cleanup EXIT

lines() {  # C++ lines under git in a tree
  (cd "$1" && git ls-files -z -- '*.cpp' '*.h' '*.inc' | xargs -0 cat | wc -l)
}

build() {  # label, source tree
  local label="$1" tree="$2" dir="$work/$1"
  cmake --preset "$preset" -S "$tree" -B "$dir" -DCMAKE_CXX_COMPILER_LAUNCHER= >"$dir.configure.log" 2>&1 \
    || { tail -20 "$dir.configure.log"; exit 1; }
  CCACHE_DISABLE=1 /usr/bin/time -f "%e %U %S" -o "$dir.time" ninja -C "$dir" -j "$jobs" >"$dir.build.log" 2>&1 \
    || { tail -20 "$dir.build.log"; exit 1; }
  local n
  n=$(lines "$tree")
  read -r wall user sys <"$dir.time"
  awk -v l="$label" -v w="$wall" -v u="$user" -v s="$sys" -v n="$n" 'BEGIN {
    cpu = u + s
    printf "  %-8s %6.0f s wall, %6.0f CPU-seconds, %5.1f CPU-seconds per 1,000 lines (%d lines)\n", l, w, cpu, cpu * 1000 / n, n }'
}

# What a change to one file rebuilds: the steps ninja runs after the file's time moves on.
probe() {  # label, file relative to the tree
  local dir="$work/now" file="$src/$2"
  touch "$file"
  CCACHE_DISABLE=1 ninja -C "$dir" -j "$jobs" >"$work/probe.log" 2>&1 || { tail -20 "$work/probe.log"; exit 1; }
  # Compiles and links only, each as the object or program it makes.
  local steps
  steps=$(grep -oE '(Building|Linking) CXX [a-z ]*[^ ]+' "$work/probe.log" | awk '{print $NF}' \
    | sed -E 's#CMakeFiles/[^/]+\.dir/(Unity/)?##' | tr '\n' ' ')
  printf "  a change to %s: compiles and links %s\n" "$2" "$steps"
}

echo "clean builds, preset $preset, -j $jobs, load before: $(cut -d' ' -f1-3 /proc/loadavg)"
git -C "$src" worktree add --detach "$work/base-src" "$base" >/dev/null 2>&1
build "base" "$work/base-src"
build "now" "$src"
echo "load after: $(cut -d' ' -f1-3 /proc/loadavg)"
probe feature app/features/day_list/ui/day_list_view.cpp
probe test tests/app/features/day_list/day_list_rules_test.cpp

if [ "$ci2" = 1 ]; then
  clone="$work/ci2"
  git clone -q "$src" "$clone/main"
  cp -r "$src/../shared" "$clone/shared" 2>/dev/null || true
  t0=$(date +%s)
  if (cd "$clone/main" && CI=true taskset -c 0,1 bash .ci/run >"$work/ci2.log" 2>&1); then result=passed; else result=failed; fi
  t1=$(date +%s)
  printf "  .ci/run on 2 cores: %s in %d min %d s\n" "$result" $(((t1 - t0) / 60)) $(((t1 - t0) % 60))
fi
