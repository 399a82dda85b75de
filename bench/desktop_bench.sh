#!/usr/bin/env bash
# Times the windowed game in a 540x960 window under Xvfb with the renderer SDL picks there
# (Mesa's software OpenGL without a GPU), side by side with the floor: a bare SDL program that
# opens the same window and clears and presents it 30 times a second. Each round measures
#   floor   the bare program's CPU share
#   main    the game at rest on its main screen (CPU share)
#   shop    at rest on the shop list (CPU share)
#   five    the ore tapped five times a second (CPU share)
#   fast    the ore tapped 15 times a second: frame times (median, p95, p99, max), the frames
#           that missed their slot (late: longer than a 30th of a second) and CPU share
#   hidden  at rest with the window unmapped (xdotool), where nothing is drawn (CPU share)
#   boost   the house advertisement, then fast taps while the gnomes swing: CPU share, the
#           frame times' p99 and max, the frames that missed their slot; and the longest frame
#           while the offer opens and the advertisement plays (open_max)
#   still   the same boost with nobody touching the game once the gnomes swing (CPU share)
#   cold    the boost session from an empty picture cache: the longest frame and the frames
#           that missed their slot from the offer's opening to ten seconds into the boost
#   memory  the window's memory read from /proc/PID/smaps_rollup: at the end of a session that
#           visited every screen (main, shop, upgrades, statistics, main again) and during the
#           boost: PSS, RSS and anonymous memory in MiB (the highest of the samples taken)
# and the rounds end with each figure's spread (lowest to highest).
#
#   bench/desktop_bench.sh [BUILD_DIR [ROUNDS]]     (default: build 3; use a Release build)
#
# Extra environment is passed to the game, so LP_NUM_THREADS=4 or SDL_RENDER_DRIVER=software
# compare other settings. The game writes its frame rows with PEBBLERAGE_FRAME_STATS
# (docs/desktop.md).
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
BUILD="${1:-$ROOT/build}"
ROUNDS="${2:-3}"
BIN="$BUILD/pebblerage"
FLOOR="$BUILD/pebblerage_floor"
if ! command -v xvfb-run >/dev/null; then
  echo "xvfb-run is missing (apt-get install xvfb xauth)" >&2
  exit 1
fi
if ! command -v xdotool >/dev/null; then
  echo "xdotool is missing (apt-get install xdotool; ./check installs it)" >&2
  exit 1
fi
[ -x "$BIN" ] || { echo "no game binary at $BIN" >&2; exit 1; }
[ -x "$FLOOR" ] || { echo "no floor program at $FLOOR" >&2; exit 1; }

WORK="$(mktemp -d)"
trap 'rm -rf "$WORK"' EXIT
WARM=60  # two seconds first: pictures are rasterized, the pacing settles
XVFB=(xvfb-run -a -s "-screen 0 1080x1920x24")

# session NAME SETUP BODY [HIDE_AFTER_S [DATA_DIR]]: runs the game on the script: SETUP, the
# warm-up frames, BODY; with HIDE_AFTER_S the window is unmapped that many seconds after the
# start. A fresh data directory unless DATA_DIR is given.
session() {
  { [ -n "$2" ] && printf '%s\n' "$2"; echo "frames $WARM"; printf '%s\n' "$3"; echo quit; } \
    >"$WORK/$1.script"
  local data="${5:-$WORK/data}"
  if [ -z "${5:-}" ]; then
    rm -rf "$data"
    # Every session but the priming one starts with the raster cache warm, as every start after
    # the first does: a cold one rasterizes each gnome frame as it first shows, seconds into
    # the rest measured, and that is start-up work, not what an idle game costs for hours.
    if [ -d "$WORK/prime/cache" ]; then mkdir -p "$data" && cp -r "$WORK/prime/cache" "$data/"; fi
  fi
  local game=(env SDL_AUDIODRIVER=dummy PEBBLERAGE_FRAME_STATS="$WORK/$1.tsv" "$BIN"
    --script "$WORK/$1.script" --data-dir "$data" --display 540x960 --seed 1)
  if [ -n "${MEM_AFTER:-}" ]; then
    # Samples the game's smaps_rollup once a second from MEM_AFTER seconds after its start, and
    # with MEM_MARK only once the script has written that file (a dump marks where it stands).
    # shellcheck disable=SC2016
    "${XVFB[@]}" bash -c '"${@:4}" & pid=$!; t0=$(date +%s.%N)
      while kill -0 "$pid" 2>/dev/null; do
        if awk -v a="$(date +%s.%N)" -v b="$t0" -v s="$1" "BEGIN { exit !(a - b >= s) }" &&
          { [ -z "$2" ] || [ -e "$2" ]; }; then
          awk -v f="$(date +%s.%N)" "/^(Rss|Pss|Anonymous):/ { v[\$1] = \$2 }
            END { if (length(v) == 3) print v[\"Pss:\"], v[\"Rss:\"], v[\"Anonymous:\"] }" \
            "/proc/$pid/smaps_rollup" >>"$3" 2>/dev/null || true
        fi
        sleep 1
      done; wait "$pid"' memory "$MEM_AFTER" "${MEM_MARK:-}" "$WORK/$1.mem" "${game[@]}" \
      >"$WORK/$1.out" 2>"$WORK/$1.err" ||
      { echo "the $1 session failed:" >&2; cat "$WORK/$1.err" >&2; exit 1; }
    return
  fi
  if [ -n "${4:-}" ]; then
    # shellcheck disable=SC2016
    "${XVFB[@]}" bash -c '"${@:2}" & sleep "$1"
      xdotool search --sync --name "^Pebblerage$" windowunmap >/dev/null; wait $!' \
      hide "$4" "${game[@]}" >"$WORK/$1.out" 2>"$WORK/$1.err" ||
      { echo "the $1 session failed:" >&2; cat "$WORK/$1.err" >&2; exit 1; }
    return
  fi
  "${XVFB[@]}" "${game[@]}" >"$WORK/$1.out" 2>"$WORK/$1.err" ||
    { echo "the $1 session failed:" >&2; cat "$WORK/$1.err" >&2; exit 1; }
}

# mem NAME COLUMN: the highest of a session's memory samples in MiB (1 PSS, 2 RSS, 3 anonymous).
mem() {
  awk -v c="$2" '$c > m { m = $c } END { if (NR) printf "%.1f", m / 1024; else print "none" }' \
    "$WORK/$1.mem"
}

# late NAME FIRST-FRAME: the frames after FIRST-FRAME longer than a 30th of a second.
late() { rows "$1" "$2" | awk '$3 + $4 + $5 > 1000 / 30 { n++ } END { print n + 0 }'; }

# The frame rows after the warm-up frames and after the setup's own frames.
rows() { awk -v w="$2" '!/^#/ && $1 > w' "$WORK/$1.tsv"; }

# span_max NAME FIRST-FRAME LAST-FRAME: the longest frame after FIRST-FRAME up to LAST-FRAME.
span_max() {
  awk -v a="$2" -v b="$3" '!/^#/ && $1 > a && $1 <= b && $3 + $4 + $5 > m { m = $3 + $4 + $5 }
    END { printf "%.2f", m }' "$WORK/$1.tsv"
}

# pick NAME FIRST-FRAME COLUMN-EXPRESSION RANK-FRACTION: a percentile by nearest rank.
pick() {
  local n
  n=$(rows "$1" "$2" | wc -l)
  rows "$1" "$2" | awk '{print '"$3"'}' | sort -g |
    awk -v n="$n" -v p="$4" '
      BEGIN { r = int(n * p); if (r < n * p) r++; if (r < 1) r = 1 }
      NR == r { printf "%.2f", $1 }'
}

# share NAME FIRST-FRAME: the CPU share in % of one core over the frames after FIRST-FRAME.
share() {
  awk -v w="$2" '!/^#/ {
      if ($1 == w) { t0 = $2; c0 = $6 }
      if ($1 > w) { t1 = $2; c1 = $6 } }
    END { printf "%.1f", 100 * (c1 - c0) / (t1 - t0) }' "$WORK/$1.tsv"
}

taps() {  # taps N GAP: N taps on the ore, GAP frames after each (a tap itself is two frames)
  local i
  for ((i = 0; i < $1; i++)); do
    echo "tap-on ore"
    [ "$2" -gt 0 ] && echo "frames $2"
  done
}

SHOP_SETUP=$'tap-on button_shop\nframes 30'
SHOP_FIRST=$((WARM + 32))  # the tap (two frames) and the list gliding in come first
HIDDEN_FIRST=$((WARM + 210))  # seven seconds after the warm-up: well after the unmapping
BOOST_FIRST=$((WARM + 184))   # the offer opened and the advertisement watched come first
RESULTS="$WORK/results"
: >"$RESULTS"
# The priming session fills the raster cache the others copy: the main screen at rest while
# the gnomes' idle animations play through, then the shop list.
session prime "" $'frames 300\ntap-on button_shop\nframes 60' "" "$WORK/prime"
for ((round = 1; round <= ROUNDS; round++)); do
  floor=$("${XVFB[@]}" "$FLOOR" 540 960 10 | sed -n 's/^cpu share \([0-9.]*\)%.*/\1/p')
  [ -n "$floor" ] || { echo "the floor program failed" >&2; exit 1; }
  session main "" "frames 300"                 # 10 seconds at rest
  session shop "$SHOP_SETUP" "frames 300"      # 10 seconds at rest on the list
  session five "" "$(taps 50 4)"               # 5 taps a second for 10 seconds
  session fast "" "$(taps 300 0)"              # 15 taps a second for 20 seconds
  session hidden "" "frames 450" 4             # 15 seconds at rest, unmapped after 4
  # Every screen once, back on the main screen for five seconds (what only another screen shows
  # may be let go by then), then three more at rest while the memory is read: the pictures of
  # every screen have been loaded by then.
  rm -f "$WORK/screens.mem" "$WORK/screens.mark"
  MEM_AFTER=0 MEM_MARK="$WORK/screens.mark" session screens "" "$(printf '%s\n' \
    'tap-on button_shop' 'frames 60' 'tap-on button_upgrades' 'frames 60' \
    'tap-on button_stats' 'frames 60' 'back' 'frames 150' "dump $WORK/screens.mark" 'frames 90')"
  # A boost: the house advertisement over the game for five seconds, then 15 taps a second for
  # 20 seconds while the gnomes swing (a game that owns the first boost level). A build from
  # before the boost (measured for a comparison) has no --settings and skips it.
  boost=""
  if "$BIN" --help | grep -q -- --settings; then
    rm -rf "$WORK/boost"
    mkdir -p "$WORK/boost"
    cp -r "$WORK/prime/cache" "$WORK/boost/"
    printf '[obj_controller]\nboost_mode_perc_num=1\n[obj_upgrade_tab_main]\n101=2\n' \
      >"$WORK/boost/Save.sav"
    cp "$WORK/boost/Save.sav" "$WORK/boost/Save.sav.start"
    # The memory once the gnomes swing: from ten seconds after the start (two of warm-up, six
    # of the offer and the advertisement) to the end.
    rm -f "$WORK/boost.mem"
    MEM_AFTER=10 session boost "" \
      "$(printf 'tap-on bonus_button\nframes 12\ntap-on boost_popup\nframes 170\n'; taps 300 0)" \
      "" "$WORK/boost"
    boost=" boost $(share boost $BOOST_FIRST) boost_p99 $(pick boost $BOOST_FIRST '$3+$4+$5' 0.99)"
    boost+=" boost_max $(pick boost $BOOST_FIRST '$3+$4+$5' 1) boost_late $(late boost $BOOST_FIRST)"
    boost+=" open_max $(span_max boost $WARM $BOOST_FIRST)"
    # The same boost left alone: ten seconds of the gnomes swinging with no input.
    rm -rf "$WORK/still"
    mkdir -p "$WORK/still"
    cp -r "$WORK/prime/cache" "$WORK/still/"
    cp "$WORK/boost/Save.sav.start" "$WORK/still/Save.sav"
    session still "" $'tap-on bonus_button\nframes 12\ntap-on boost_popup\nframes 170\nframes 300' \
      "" "$WORK/still"
    boost+=" still $(share still $BOOST_FIRST)"
    # From an empty picture cache: what the offer, the advertisement and the gnomes' working
    # frames first draw is rasterized while the game runs.
    rm -rf "$WORK/cold"
    mkdir -p "$WORK/cold"
    cp "$WORK/boost/Save.sav.start" "$WORK/cold/Save.sav"
    session cold "" "$(printf 'tap-on bonus_button\nframes 12\ntap-on boost_popup\nframes 170\n'; taps 150 0)" \
      "" "$WORK/cold"
    boost+=" cold_max $(pick cold $WARM '$3+$4+$5' 1) cold_late $(late cold $WARM)"
    boost+=" boost_pss $(mem boost 1) boost_rss $(mem boost 2) boost_anon $(mem boost 3)"
  fi
  [ "$round" = 1 ] && grep -h '^# renderer' "$WORK/fast.tsv" | sed 's/^# //'
  line="floor $floor main $(share main $WARM) shop $(share shop $SHOP_FIRST)"
  line+=" five $(share five $WARM) fast $(share fast $WARM)"
  line+=" median $(pick fast $WARM '$3+$4+$5' 0.5) p95 $(pick fast $WARM '$3+$4+$5' 0.95)"
  line+=" p99 $(pick fast $WARM '$3+$4+$5' 0.99) max $(pick fast $WARM '$3+$4+$5' 1)"
  line+=" late $(late fast $WARM) hidden $(share hidden $HIDDEN_FIRST)$boost"
  line+=" pss $(mem screens 1) rss $(mem screens 2) anon $(mem screens 3)"
  echo "$line" >>"$RESULTS"
  printf 'round %d  cpu %% of a core: floor %s  main %s  shop %s  five %s  fast %s  hidden %s\n' \
    "$round" "$floor" "$(share main $WARM)" "$(share shop $SHOP_FIRST)" "$(share five $WARM)" \
    "$(share fast $WARM)" "$(share hidden $HIDDEN_FIRST)"
  printf '         fast tapping frame ms: median %s  p95 %s  p99 %s  max %s  late %s' \
    "$(pick fast $WARM '$3+$4+$5' 0.5)" "$(pick fast $WARM '$3+$4+$5' 0.95)" \
    "$(pick fast $WARM '$3+$4+$5' 0.99)" "$(pick fast $WARM '$3+$4+$5' 1)" "$(late fast $WARM)"
  printf ' (update %s, draw %s, present %s)\n' "$(pick fast $WARM '$3' 0.5)" \
    "$(pick fast $WARM '$4' 0.5)" "$(pick fast $WARM '$5' 0.5)"
  [ -z "$boost" ] || printf '         boost (fast taps while the gnomes swing):%s\n' "$boost"
  printf '         memory MiB after every screen: pss %s  rss %s  anon %s\n' \
    "$(mem screens 1)" "$(mem screens 2)" "$(mem screens 3)"
done

# The spread of each figure over the rounds: lowest-highest.
awk '{ for (i = 1; i < NF; i += 2) {
         k = $i; v = $(i + 1)
         if (!(k in lo) || v < lo[k]) lo[k] = v
         if (!(k in hi) || v > hi[k]) hi[k] = v
         if (NR == 1) order[++n] = k } }
     END { printf "spread over %d rounds:", NR
           for (j = 1; j <= n; j++) printf "  %s %s-%s", order[j], lo[order[j]], hi[order[j]]
           printf "\n" }' "$RESULTS"
