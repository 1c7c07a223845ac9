#!/usr/bin/env bash
# "Open with Pobi": the entry lists the types a chat sends and hands the files over with %F; running
# it again changes nothing, and it never fails, without update-desktop-database or a writable folder.
set -euo pipefail
script="$1"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
bare="$work/bin"
mkdir -p "$bare"
for tool in bash dirname mkdir mktemp cat cmp rm mv chmod; do ln -s "$(command -v "$tool")" "$bare/$tool"; done

XDG_DATA_HOME="$work/data" PATH="$bare" bash "$script" ci
entry="$work/data/applications/pobi.desktop"
grep -q '^Exec=env "POBI_DATA_DIR=.*/.local/app" ".*/build/ci/host/Pobi" %F$' "$entry" || { cat "$entry"; exit 1; }
grep -q '^MimeType=.*image/jpeg;.*video/mp4;.*application/pdf;' "$entry" || { cat "$entry"; exit 1; }
[ "$(stat -c %a "$entry")" = 644 ] || { echo "entry not readable by the desktop"; exit 1; }
before="$(stat -c %Y.%s "$entry")"
sleep 1
XDG_DATA_HOME="$work/data" PATH="$bare" bash "$script" ci
[ "$(stat -c %Y.%s "$entry")" = "$before" ] || { echo "a second run rewrote the entry"; exit 1; }
[ "$(ls -A "$work/data/applications" | wc -l)" = 1 ] || { ls -A "$work/data/applications"; exit 1; }

# A place it cannot write: still no failure.
touch "$work/blocked"
XDG_DATA_HOME="$work/blocked" PATH="$bare" bash "$script" ci
echo ok
