#!/usr/bin/env bash
# Writes host/app_module_order.txt: the app module's functions that a signed-out start runs up to the
# settled sign-in page, by their linker names, which the shipped build lays side by side, then the
# data those functions name and the constants the tables among it point to, which it lays at the
# head of their sections likewise. Runs the bench build's Pobi under callgrind on a private X
# display (Xvfb) with a fresh device store; needs the app's configuration as the start-up bench does
# (POBI_ENV_FILE, else the one scripts/backend start wrote). Run it again after large changes to the
# start-up's path:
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
# The data those functions name, read from the module's code: the profile sees no data.
python3 - "$root/host/app_module_order.txt" "$build/app/libPobiApp.so" <<'EOF'
import bisect, re, subprocess, sys
order, module = sys.argv[1], sys.argv[2]
functions = [l.strip() for l in open(order) if l.strip()]
def run(*cmd):
    return subprocess.run(cmd, capture_output=True, text=True, check=True).stdout
sections = {}
for line in run("readelf", "-SW", module).splitlines():
    m = re.match(r"\s*\[\s*\d+\]\s+(\S+)\s+\S+\s+([0-9a-f]+)\s+[0-9a-f]+\s+([0-9a-f]+)", line)
    if m:
        sections[m.group(1)] = (int(m.group(2), 16), int(m.group(3), 16))
def within(name, a):
    start, size = sections.get(name, (0, 0))
    return start <= a < start + size
symbols = []
for line in run("nm", "-S", "--defined-only", module).splitlines():
    f = line.split()
    if len(f) == 4 and int(f[1], 16) > 0:
        symbols.append((int(f[0], 16), int(f[1], 16), f[3]))
symbols.sort()
starts = [s[0] for s in symbols]
def symbol_at(a):
    # Symbols may overlap (aliases): look back a little for one that holds the address.
    i = bisect.bisect_right(starts, a) - 1
    for j in range(i, max(i - 8, -1), -1):
        if symbols[j][0] <= a < symbols[j][0] + symbols[j][1]:
            return symbols[j]
    return None
listed = set(functions)
code = lambda a: within(".text", a) or within(".text.startup", a)
ranges = sorted((a, a + n) for a, n, name in symbols if code(a) and (name in listed or within(".text.startup", a)))
range_starts = [r[0] for r in ranges]
def listed_function(a):
    i = bisect.bisect_right(range_starts, a) - 1
    return i >= 0 and a < ranges[i][1]
# The addresses the listed functions' code names (objdump gives each after a '#').
named, inside = [], False
# The start-up constructors too: each file's runs at load.
dump = subprocess.Popen(["objdump", "-d", "--no-show-raw-insn", "-j", ".text", "-j", ".text.startup", module],
                        stdout=subprocess.PIPE, text=True)
for line in dump.stdout:
    if line.endswith(">:\n"):
        inside = listed_function(int(line.split()[0], 16))
    elif inside:
        m = re.search(r"# ([0-9a-f]+) <", line)
        if m:
            named.append(int(m.group(1), 16))
dump.wait()
# What a named table points to, from the loader's relocations.
points = {}
for line in run("readelf", "-rW", module).splitlines():
    f = line.split()
    if len(f) >= 4 and f[2] == "R_X86_64_RELATIVE":
        points[int(f[0], 16)] = int(f[3], 16)
places = sorted(points)
data, seen = [], set(listed)
def take(a):
    s = symbol_at(a)
    if s and s[2] not in seen and not code(a):
        seen.add(s[2])
        data.append(s[2])
        return s
    return None
for a in named:
    s = take(a)
    if s and (within(".data.rel.ro", s[0]) or within(".data", s[0])):
        i = bisect.bisect_left(places, s[0])
        while i < len(places) and places[i] < s[0] + s[1]:
            if within(".rodata", points[places[i]]):
                take(points[places[i]])
            i += 1
# What is larger than the 64 KiB a read keeps goes last, so the small pieces share pages.
size = {name: n for _, n, name in symbols}
data.sort(key=lambda name: size[name] >= 65536)
with open(order, "a") as out:
    out.write("".join(n + "\n" for n in data))
print(f"{len(data)} data symbols added to {order}")
EOF
