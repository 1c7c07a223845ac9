#!/usr/bin/env bash
# Writes host/app_module_order.txt: the app module's functions that a signed-out start runs up to the
# settled sign-in page, by their linker names, which the shipped build lays side by side. Runs the
# bench build's Pobi under callgrind on a private X display (Xvfb) with a fresh device store; needs
# the app's configuration as the start-up bench does (POBI_ENV_FILE, else the one scripts/backend
# start wrote). Run it again after large changes to the start-up's path:
#   host/order_app_module.sh [build folder, default build/bench] [seconds, default 45]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$(cd "${1:-$root/build/bench}" && pwd)"
seconds="${2:-45}"
config="${POBI_ENV_FILE:-}"
if [ -z "$config" ]; then
  config="$root/env/dev.json"
  [ -n "${POBI_LOCAL_DIR:-}" ] && config="$POBI_LOCAL_DIR/backend/dev.json"
fi
[ -f "$config" ] || { echo "no app configuration at $config: start a backend or name one in POBI_ENV_FILE" >&2; exit 1; }
work="$(mktemp -d)"
trap 'kill "${xvfb:-}" 2>/dev/null || true; rm -rf "$work"' EXIT
exec 3>"$work/display"
Xvfb -displayfd 3 -screen 0 1600x1000x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
display="$(cat "$work/display")"
mkdir "$work/prefs"
# The intro runs slowly under callgrind: the page is left the time given, then the profile is written.
DISPLAY=":$display" QT_QPA_PLATFORM=xcb POBI_PREFS_DIR="$work/prefs" POBI_ENV_FILE="$config" \
  valgrind --tool=callgrind --demangle=no --callgrind-out-file="$work/profile" "$build/host/Pobi" \
  >"$work/log" 2>&1 &
app=$!
sleep "$seconds"
callgrind_control -d "$app" >/dev/null
sleep 3
kill "$app"
wait "$app" || true
python3 - "$root/host/app_module_order.txt" "$work"/profile.* <<'EOF'
import re, sys
names = set()
for path in sys.argv[2:]:
    objects, functions, current = {}, {}, None
    for line in open(path, errors="replace"):
        m = re.match(r"^(c?ob|c?fn)=\((\d+)\)(?: (.*))?$", line.rstrip("\n"))
        if not m:
            continue
        kind, key, name = m.groups()
        table = objects if kind.endswith("ob") else functions
        if name:
            table[key] = name
        if kind == "ob":
            current = objects.get(key, "")
        elif kind == "fn" and current.endswith("/libPobiApp.so"):
            # A recursive call's cycle mark ("'2") is not part of the name; bare addresses have none.
            name = re.sub(r"'\d+$", "", functions[key])
            if not name.startswith("0x"):
                names.add(name)
if not names:
    sys.exit("the profile holds no function of the app module")
with open(sys.argv[1], "w") as out:
    out.write("".join(n + "\n" for n in sorted(names)))
print(f"{len(names)} functions written to {sys.argv[1]}")
EOF
