#!/usr/bin/env bash
# Usage: pobi_window.sh <Pobi binary> <output folder>
# Runs Pobi under Xvfb, checks the main window's size and minimum size, saves
# pobi_window.png in the output folder, then closes the window with the quit key.
set -euo pipefail
pobi="$1"
out="$2"
shot="$out/pobi_window.png"
mkdir -p "$out"
rm -f "$shot"

for tool in Xvfb xdotool xprop import identify; do
  command -v "$tool" >/dev/null || { echo "missing $tool (see scripts/packages.txt)"; exit 1; }
done

work="$(mktemp -d)"
xvfb_pid=""
app_pid=""
cleanup() {
  [ -n "$app_pid" ] && kill "$app_pid" 2>/dev/null || true
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# Xvfb picks a free display itself and writes its number to the fifo once it is ready.
mkfifo "$work/displayfd"
Xvfb -displayfd 3 -screen 0 1600x1000x24 -nolisten tcp 3>"$work/displayfd" 2>"$work/xvfb.log" &
xvfb_pid=$!
display=""
read -r -t 20 display <"$work/displayfd" || { echo "Xvfb did not start"; cat "$work/xvfb.log"; exit 1; }
export DISPLAY=":$display"

# A private data folder (preferences, window frame); no env/dev.json is needed (the configuration
# screen shows then).
export POBI_DATA_DIR="$work/data"
QT_QPA_PLATFORM=xcb "$pobi" >"$work/pobi.log" 2>&1 &
app_pid=$!

wid="$(timeout 30 xdotool search --sync --onlyvisible --pid "$app_pid" 2>/dev/null | head -n1 || true)"
if [ -z "$wid" ]; then
  echo "no window from Pobi"; cat "$work/pobi.log"; exit 1
fi

eval "$(xdotool getwindowgeometry --shell "$wid")"
echo "window $wid: ${WIDTH}x${HEIGHT}"
if [ "$WIDTH" -lt 390 ] || [ "$HEIGHT" -lt 700 ]; then
  echo "window smaller than 390x700"; exit 1
fi
hints="$(xprop -id "$wid" WM_NORMAL_HINTS)"
echo "$hints" | grep -q "minimum size: 390 by 700" || { echo "no 390x700 minimum: $hints"; exit 1; }

# The first frames may still be blank: take shots, a bounded number of times, until
# the corner shows the app's page colour.
page="srgb(250,248,243)"
corner=""
for _ in $(seq 1 40); do
  import -window "$wid" "$shot" 2>/dev/null || continue
  corner="$(identify -format '%[pixel:p{4,4}]' "$shot")"
  [ "$corner" = "$page" ] && break
done
[ "$corner" = "$page" ] || { echo "window never painted its page (corner $corner)"; exit 1; }
echo "screenshot: $shot"

# Close it the way a person would and expect the program to end by itself.
xdotool windowfocus --sync "$wid" key --clearmodifiers ctrl+q
if ! timeout 10 tail --pid="$app_pid" -f /dev/null; then
  echo "Pobi did not quit"; exit 1
fi
wait "$app_pid" || { echo "Pobi exited with an error"; cat "$work/pobi.log"; exit 1; }
app_pid=""
