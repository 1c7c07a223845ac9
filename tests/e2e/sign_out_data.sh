#!/usr/bin/env bash
# Usage: sign_out_data.sh <scripts/sign-out-data> <Pobi binary>
# Starting signed out forgets the session and the device's memory but keeps the window's frame and
# what the member saved in Downloads; with a Pobi open on the folder it refuses and deletes nothing.
set -euo pipefail
script="$(realpath "$1")"
pobi="$(realpath "$2")"
work="$(mktemp -d)"
app_pid=""
cleanup() {
  [ -n "$app_pid" ] && kill "$app_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# Its own home and temporary folder, so the program's door is this test's alone.
export HOME="$work/home" TMPDIR="$work/tmp"
mkdir -p "$HOME" "$TMPDIR"
data="$work/app"
for folder in settings Downloads support cache tmp documents share/one; do
  mkdir -p "$data/$folder"
  echo kept >"$data/$folder/file"
done
fill() { find "$data" -type f | sort; }
before="$(fill)"

# A Pobi open on the folder: nothing goes.
(cd "$work" && POBI_DATA_DIR="$data" QT_QPA_PLATFORM=offscreen exec "$pobi" >"$work/pobi.log" 2>&1) &
app_pid=$!
door=""
for _ in $(seq 300); do
  door="$(find "$TMPDIR" -maxdepth 1 -name 'pobi-*' -type s | head -n1)"
  [ -n "$door" ] && break
  kill -0 "$app_pid" 2>/dev/null || { echo "Pobi ended"; cat "$work/pobi.log"; exit 1; }
  sleep 0.1
done
[ -n "$door" ] || { echo "Pobi opened no door"; cat "$work/pobi.log"; exit 1; }
if bash "$script" "$data" 2>"$work/refusal"; then
  echo "signed out under a running Pobi"
  exit 1
fi
grep -q "A Pobi is open on $data" "$work/refusal" || { cat "$work/refusal"; exit 1; }
[ "$(fill)" = "$before" ] || { echo "files went under a running Pobi:"; fill; exit 1; }

# Closed (its socket file may stay behind): the session goes, the frame and Downloads stay.
kill "$app_pid"
wait "$app_pid" 2>/dev/null || true
app_pid=""
bash "$script" "$data"
expected="$(printf '%s\n' "$data/Downloads/file" "$data/settings/file")"
[ "$(fill)" = "$expected" ] || { echo "left after signing out:"; fill; exit 1; }
[ "$(ls -A "$data")" = "$(printf 'Downloads\nsettings')" ] || { ls -A "$data"; exit 1; }

# A folder never used: nothing to do.
bash "$script" "$work/never"
[ ! -e "$work/never" ]
echo ok
