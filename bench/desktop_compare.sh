#!/usr/bin/env bash
# Runs bench/desktop_bench.sh one round at a time, alternating between two builds, so that both
# see the same load of a shared machine; each round's figures are printed as they come.
#
#   bench/desktop_compare.sh BEFORE_BUILD_DIR AFTER_BUILD_DIR [ROUNDS]     (default 3 each)
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
[ $# -ge 2 ] || { echo "usage: bench/desktop_compare.sh BEFORE_BUILD_DIR AFTER_BUILD_DIR [ROUNDS]" >&2; exit 2; }
for ((round = 1; round <= ${3:-3}; round++)); do
  for build in "$1" "$2"; do
    echo "== $build, round $round"
    "$ROOT/bench/desktop_bench.sh" "$build" 1 | grep -v '^spread'
  done
done
