#!/usr/bin/env bash
# The page's cost beside the web floor and the desktop build (bench/web_bench.mjs), under Xvfb.
#
#   bench/web_bench.sh [ROUNDS [SECONDS]]     (the web build in build-web/site, Release build/)
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
command -v xvfb-run >/dev/null || { echo "xvfb-run is missing (apt-get install xvfb xauth)" >&2; exit 1; }
exec xvfb-run -a -s "-screen 0 1080x1920x24" node "$ROOT/bench/web_bench.mjs" "$@"
