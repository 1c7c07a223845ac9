#!/usr/bin/env bash
# Runs one bench of two builds in turns, several rounds, so a busy machine weighs on both alike, and
# prints each round's figures under the build's name; then, for every line that names p50 and p99,
# the median of each over the rounds, old beside new. For the benches that take no --reference.
#   bench/side_by_side.sh [--rounds N] <old build folder> <new build folder> <bench> [bench arguments...]
# e.g. bench/side_by_side.sh --rounds 4 ../old/build/bench build/bench week_board_bench
set -euo pipefail
rounds=4
if [ "${1:-}" = "--rounds" ]; then
  rounds="$2"
  shift 2
fi
[ $# -ge 3 ] || { sed -n '2,6p' "$0"; exit 2; }
old="$1" new="$2" bench="$3"
shift 3
out="$(mktemp -d)"
trap 'rm -rf "$out"' EXIT
echo "$bench, $rounds rounds in turns; load $(cut -d' ' -f1-3 /proc/loadavg) on $(nproc) cores"
for i in $(seq 1 "$rounds"); do
  for side in old new; do
    dir="$old"
    [ "$side" = new ] && dir="$new"
    # The build's own App library, also for a copy of a build moved out of its folder.
    LD_LIBRARY_PATH="$dir/app${LD_LIBRARY_PATH:+:$LD_LIBRARY_PATH}" "$dir/bench/$bench" "$@" >"$out/$side.$i" 2>"$out/$side.$i.err" || echo "  ($side round $i failed: $(tail -1 "$out/$side.$i.err"))"
    echo "--- $side, round $i"
    cat "$out/$side.$i"
  done
done
# Medians: the figure before " ms" after each "p50", "p99" or "worst" of a line, by the line's label.
echo "=== medians of $rounds rounds (old -> new); load $(cut -d' ' -f1-3 /proc/loadavg)"
for side in old new; do cat "$out/$side".[0-9]* | sed "s/^/$side	/"; done | awk -F'\t' '
  {
    side = $1; line = $2
    if (line !~ /p50 [0-9.]+ ms/ && line !~ /: +[0-9.]+ ms/) next
    label = line; sub(/:.*/, "", label); sub(/ +$/, "", label)
    if (!(label in seen)) { seen[label] = 1; order[++n] = label }
    rest = line
    while (match(rest, /(p50|p99|worst|: ) *[0-9.]+ ms/)) {
      piece = substr(rest, RSTART, RLENGTH); rest = substr(rest, RSTART + RLENGTH)
      name = piece; sub(/ *[0-9.]+ ms$/, "", name); if (name ~ /^:/) name = "ms"
      value = piece; sub(/ ms$/, "", value); sub(/.* /, "", value); sub(/^:/, "", value)
      key = label SUBSEP name
      if (!(key in kinds)) { kinds[key] = 1; names[label] = names[label] " " name }
      count[side, key]++; v[side, key, count[side, key]] = value + 0
    }
  }
  function median(side, key,   k, i, j, t, a) {
    k = count[side, key]; if (!k) return "-"
    for (i = 1; i <= k; i++) a[i] = v[side, key, i]
    for (i = 1; i <= k; i++) for (j = i + 1; j <= k; j++) if (a[j] < a[i]) { t = a[i]; a[i] = a[j]; a[j] = t }
    return sprintf("%.2f", a[int((k + 1) / 2)])
  }
  END {
    for (i = 1; i <= n; i++) {
      label = order[i]; printf "%s:", label
      m = split(substr(names[label], 2), list, " ")
      for (j = 1; j <= m; j++) {
        key = label SUBSEP list[j]
        printf "  %s %s -> %s ms", list[j], median("old", key), median("new", key)
      }
      printf "\n"
    }
  }'
