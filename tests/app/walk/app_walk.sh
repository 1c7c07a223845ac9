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
  # Added to what is preloaded already (libfaketime, a profiler), never in its place.
  [ -n "$debug" ] && heap=(LD_PRELOAD="$debug${LD_PRELOAD:+:$LD_PRELOAD}")
  heap+=(MALLOC_CHECK_=3 MALLOC_PERTURB_=165)
fi
# Frames as backtrace prints them ("lib.so(symbol+0x1f) [0x7f..]" or "lib.so(+0x1234) [..]"): a frame
# without an exported name gets the one the library's symbol table holds, and every name is demangled.
name_frames() {
  while IFS= read -r line; do
    if [[ "$line" =~ ^([^\ \(]+)\(\+(0x[0-9a-f]+)\) ]] && command -v addr2line >/dev/null; then
      echo "$line  $(addr2line -f -C -e "${BASH_REMATCH[1]}" "${BASH_REMATCH[2]}" 2>/dev/null | head -1)"
    else
      echo "$line"
    fi
  done | c++filt 2>/dev/null || cat
}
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
    if grep -q '^crash: signal' "$out/$role.log"; then
      # The last steps before it, then the stack with its frames named.
      grep '^walk: ' "$out/$role.log" | tail -5
      sed -n '/^crash: signal/,$p' "$out/$role.log" | name_frames | head -400
    else
      tail -60 "$out/$role.log"
    fi
    status=1
  else
    grep -E '^\[  (PASSED|FAILED) ' "$out/$role.log" | sed "s/^/$role: /"
  fi
done
exit $status
