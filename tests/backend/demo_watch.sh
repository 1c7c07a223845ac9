#!/usr/bin/env bash
# Usage: demo_watch.sh before|after <folder>
# Before the test run's backend starts, notes how the demo backend of scripts/run (the checkout's
# .local/) stands; after the test run's backend stopped, checks that the run left it as it was: the
# demo data (organisations, accounts, profiles), its PostgreSQL and gateway still the same processes,
# the app's configuration (env/dev.json) unchanged, and no demo backend made or started where there
# was none. Also checks that the test run's backend kept its state elsewhere, on ports of its own.
set -euo pipefail
step="$1"
out="$2"
root="${POBI_SOURCE_DIR:?}"
run_dir="$root/.local"
test_dir="${POBI_LOCAL_DIR:?the test run has no backend state folder of its own}"
pg_bin="${POBI_PG_BIN:-/usr/lib/postgresql/15/bin}"

fail() { echo "demo_watch: $*" >&2; exit 1; }

[ "$(realpath -m "$test_dir")" != "$(realpath -m "$run_dir")" ] \
  || fail "the test run's backend keeps its state in the demo backend's folder $run_dir"

# A process whose pid is the first line of the file is alive: prints the file's first and third
# lines (for PostgreSQL's postmaster.pid, its pid and start time), or "not running".
alive() {
  local file="$1" pid="" start=""
  if [ -f "$file" ]; then
    { read -r pid; read -r _; read -r start; } <"$file" || true
  fi
  if [ -n "$pid" ] && kill -0 "$pid" 2>/dev/null; then echo "pid $pid $start"; else echo "not running"; fi
}

# How the demo backend stands, one line a fact.
look() {
  echo "state folder: $([ -d "$run_dir" ] && echo present || echo absent)"
  echo "app configuration: $(cd "$root" && cksum env/dev.json 2>/dev/null || echo none)"
  local postgres
  postgres="$(alive "$run_dir/pg/data/postmaster.pid")"
  echo "postgres: $postgres"
  echo "gateway: $(alive "$run_dir/backend/pid")"
  if [ "$postgres" != "not running" ]; then
    echo "organisations, accounts, profiles: $("$pg_bin/psql" -X -tA -F ' ' -h "$run_dir/pg/run" \
      -p "$(<"$run_dir/pg/port")" -U postgres -d pobi -c "select (select count(*) from public.organizations),
        (select count(*) from auth.users), (select count(*) from public.profiles)")"
  fi
}

case "$step" in
  before)
    mkdir -p "$out"
    look >"$out/before"
    cat "$out/before"
    ;;
  after)
    [ -f "$out/before" ] || fail "nothing noted before the test run"
    look >"$out/after"
    cat "$out/after"
    diff "$out/before" "$out/after" >&2 || fail "the test run changed the demo backend (or something else did meanwhile)"
    # The test run's backend ran on ports of its own.
    for kind in pg/port backend/port; do
      [ -s "$test_dir/$kind" ] || fail "the test run's backend left no $kind in $test_dir"
      if [ -s "$run_dir/$kind" ] && [ "$(<"$test_dir/$kind")" = "$(<"$run_dir/$kind")" ]; then
        fail "the test run's backend used the demo backend's $kind $(<"$run_dir/$kind")"
      fi
    done
    ;;
  *) fail "usage: demo_watch.sh before|after <folder>" ;;
esac
