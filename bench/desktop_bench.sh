#!/usr/bin/env bash
# Times the windowed game in a 540x960 window under Xvfb with the renderer SDL picks there
# (Mesa's software OpenGL without a GPU): one frame's update, draw and present during fast
# tapping, the CPU share idle and while the ore is tapped five times a second, and memory.
#
#   bench/desktop_bench.sh [BUILD_DIR]     (default: build; use a Release build)
#
# Extra environment is passed to the game, so SDL_RENDER_DRIVER=software compares SDL's
# software renderer. The game writes its frame rows with PEBBLERAGE_FRAME_STATS (docs/desktop.md).
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
BIN="${1:-$ROOT/build}/pebblerage"
if ! command -v xvfb-run >/dev/null; then
  echo "xvfb-run is missing (apt-get install xvfb xauth)" >&2
  exit 1
fi
[ -x "$BIN" ] || { echo "no game binary at $BIN" >&2; exit 1; }

WORK="$(mktemp -d)"
trap 'rm -rf "$WORK"' EXIT
WARM=60  # two seconds first: pictures are rasterized, the pacing settles

# session NAME SCRIPT-BODY [DATA-DIR]: runs the game on the script after the warm-up frames.
session() {
  { echo "frames $WARM"; printf '%s\n' "$2"; echo quit; } >"$WORK/$1.script"
  xvfb-run -a -s "-screen 0 1080x1920x24" env SDL_AUDIODRIVER=dummy \
    PEBBLERAGE_FRAME_STATS="$WORK/$1.tsv" "$BIN" --script "$WORK/$1.script" \
    --data-dir "${3:-$WORK/data}" --display 540x960 --seed 1 >"$WORK/$1.out" 2>"$WORK/$1.err" ||
    { echo "the $1 session failed:" >&2; cat "$WORK/$1.err" >&2; exit 1; }
}

# figures NAME: frame times (median, p95 by nearest rank, max), the median of each part, the
# CPU share and the frame rate over the frames after the warm-up, and the largest PSS sample.
figures() {
  local tsv="$WORK/$1.tsv"
  local n
  n=$(awk -v w=$WARM '!/^#/ && $1 > w' "$tsv" | wc -l)
  pick() {  # pick COLUMN-EXPRESSION RANK-FRACTION
    awk -v w=$WARM '!/^#/ && $1 > w {print '"$1"'}' "$tsv" | sort -g |
      awk -v n="$n" -v p="$2" '
        BEGIN { r = int(n * p); if (r < n * p) r++; if (r < 1) r = 1 }
        NR == r { printf "%.2f", $1 }'
  }
  printf '%-12s frames %4d  frame ms: median %s  p95 %s  max %s' \
    "$1" "$n" "$(pick '$3+$4+$5' 0.5)" "$(pick '$3+$4+$5' 0.95)" "$(pick '$3+$4+$5' 1)"
  printf '  (update %s, draw %s, present %s)\n' \
    "$(pick '$3' 0.5)" "$(pick '$4' 0.5)" "$(pick '$5' 0.5)"
  awk -v w=$WARM '!/^#/ {
      if ($1 == w) { t0 = $2; c0 = $6 }
      if ($1 > w) { t1 = $2; c1 = $6; k++ }
      if ($7 > pss) pss = $7 }
    END { printf "%-12s cpu share %.1f%% of one core over %.1f s at %.1f fps; PSS max %.1f MiB\n",
          "", 100 * (c1 - c0) / (t1 - t0), t1 - t0, k / (t1 - t0), pss }' "$tsv"
}

taps() {  # taps N GAP: N taps on the ore, GAP frames after each (a tap itself is two frames)
  local i
  for ((i = 0; i < $1; i++)); do
    echo "tap-on ore"
    [ "$2" -gt 0 ] && echo "frames $2"
  done
}

session fast "$(taps 300 0)"    # 15 taps a second for 20 seconds
session idle "frames 300"       # 10 seconds
session five "$(taps 50 4)"     # 5 taps a second for 10 seconds
# A boost: the house advertisement over the game for five seconds, then 15 taps a second for
# 20 seconds while the gnomes swing (a game that owns the first boost level). A build from
# before the boost (measured for a comparison) has no --settings and skips it.
if "$BIN" --help | grep -q -- --settings; then
  mkdir -p "$WORK/boost"
  printf '[obj_controller]\nboost_mode_perc_num=1\n[obj_upgrade_tab_main]\n101=2\n' \
    >"$WORK/boost/Save.sav"
  session boost "$(printf 'tap-on bonus_button\nframes 12\ntap-on boost_popup\nframes 170\n'; taps 300 0)" \
    "$WORK/boost"
fi

grep -h '^# renderer' "$WORK/fast.tsv" | sed 's/^# //'
figures fast
figures idle
figures five
[ -f "$WORK/boost.tsv" ] && figures boost
