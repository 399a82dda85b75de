#!/usr/bin/env bash
# Runs every fuzz target of the fuzz preset (build-fuzz/) for SECONDS each, from its seed
# corpus in fuzz/corpus/ (new inputs go to a temporary folder, never into the repository).
# A finding fails the run; its input is left in the working folder printed with it.
#   tools/fuzz.sh SECONDS
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
SECONDS_EACH="${1:-20}"
cd "$ROOT"
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz
WORK="$(mktemp -d)"
export LSAN_OPTIONS="suppressions=$ROOT/tools/sanitize/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS=print_stacktrace=1 TMPDIR="$WORK"
for t in ini_text:ini script:script save_start:ini; do
  name="${t%%:*}" dict="${t##*:}"
  mkdir -p "$WORK/$name"
  if ! (cd "$WORK" && "$ROOT/build-fuzz/fuzz_$name" -max_total_time="$SECONDS_EACH" -timeout=60 \
        -rss_limit_mb=4096 -dict="$ROOT/fuzz/$dict.dict" "$WORK/$name" "$ROOT/fuzz/corpus/$name" \
        >"$WORK/$name.log" 2>&1); then
    tail -n 60 "$WORK/$name.log" >&2
    echo "fuzz_$name found a fault; its input is in $WORK" >&2
    exit 1
  fi
  echo "fuzz_$name: $(grep -o 'Done [0-9]* runs in [0-9]* second(s)' "$WORK/$name.log")"
done
rm -rf "$WORK"
