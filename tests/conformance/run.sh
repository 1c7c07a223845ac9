#!/usr/bin/env bash
# Runs the conformance files with node's test runner.
#   run.sh npm-ci <source dir> <npm dir>   install the pinned client into <npm dir>/node_modules
#   run.sh test <source dir> <npm dir>     run every *.test.js against the local backend
# Exits 77 (a skip for CTest) when node or the client cannot be had; everything else that goes wrong fails.
set -euo pipefail
mode="$1" src="$2" npm_dir="$3"

if ! command -v node >/dev/null 2>&1; then
  echo "conformance: skipped, node is not installed (scripts/setup installs nodejs)"
  exit 77
fi

case "$mode" in
  npm-ci)
    command -v npm >/dev/null 2>&1 || { echo "conformance: node is here but npm is not" >&2; exit 1; }
    mkdir -p "$npm_dir"
    # Reinstall only when the lock file changed since the last complete install.
    if [ -d "$npm_dir/node_modules" ] && cmp -s "$src/package-lock.json" "$npm_dir/installed.lock"; then
      echo "conformance: node_modules up to date"
      exit 0
    fi
    rm -f "$npm_dir/installed.lock"
    cp "$src/package.json" "$src/package-lock.json" "$npm_dir/"
    cd "$npm_dir"
    # A registry that cannot be reached is not the gateway's fault: skip rather than fail the run.
    if ! npm ci --prefer-offline --no-audit --no-fund --loglevel=error \
        && ! npm ci --prefer-offline --no-audit --no-fund --loglevel=error; then
      echo "conformance: skipped, the npm registry could not be reached to install the client"
      exit 77
    fi
    cp package-lock.json installed.lock
    ;;
  test)
    [ -d "$npm_dir/node_modules/@supabase/supabase-js" ] \
      || { echo "conformance: skipped, no client in $npm_dir/node_modules (conformance_npm_ci installs it)"; exit 77; }
    cd "$src"
    # The client library keeps timers (a 10 s one per disconnect) alive after the last case is done.
    NODE_PATH="$npm_dir/node_modules" exec node --test --test-force-exit --test-reporter=spec "$src"/*.test.js
    ;;
  *)
    echo "usage: run.sh npm-ci|test <source dir> <npm dir>" >&2
    exit 2
    ;;
esac
