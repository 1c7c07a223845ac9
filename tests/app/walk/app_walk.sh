#!/usr/bin/env bash
# Usage: app_walk.sh <walk binary>
# Seeds the demo team on the test backend once, then walks every role at once, each in a process of
# its own under glibc's heap checks (none when the binary carries AddressSanitizer, which checks the
# heap itself). A crash, a heap complaint or a failed case fails the walk.
set -uo pipefail
bin="$1"
out="$(dirname "$bin")/walk-logs"
mkdir -p "$out"
bash "$POBI_SOURCE_DIR/scripts/backend" seed >"$out/seed.log" 2>&1 || { cat "$out/seed.log"; exit 1; }
heap=()
if ! nm -D "$bin" 2>/dev/null | grep -q __asan_init; then
  debug="$(ldconfig -p | awk '/libc_malloc_debug\.so\.0/ { print $NF; exit }')"
  [ -n "$debug" ] && heap=(LD_PRELOAD="$debug")
  heap+=(MALLOC_CHECK_=3 MALLOC_PERTURB_=165)
fi
pids=()
roles=(Owner Manager Housekeeper Handyman)
for role in "${roles[@]}"; do
  env "${heap[@]}" POBI_WALK_SEEDED=1 "$bin" --gtest_filter="AppWalk.$role" >"$out/$role.log" 2>&1 &
  pids+=($!)
done
status=0
for i in "${!roles[@]}"; do
  role="${roles[$i]}"
  wait "${pids[$i]}"
  rc=$?
  # A heap complaint from glibc or the sanitizer, even one that did not end the process.
  if [ $rc -ne 0 ] || grep -qE 'malloc\(\)|free\(\)|corrupted|double free|ERROR: AddressSanitizer' "$out/$role.log"; then
    echo "walk: $role failed (exit $rc), log $out/$role.log"
    tail -60 "$out/$role.log"
    status=1
  else
    grep -E '^\[  (PASSED|FAILED) ' "$out/$role.log" | sed "s/^/$role: /"
  fi
done
exit $status
