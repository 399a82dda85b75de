#!/usr/bin/env bash
# The kill test: the headless game killed with SIGKILL at random moments while it plays and
# saves (taps, purchases, boosts, the periodic save), ROUNDS times on one data directory.
# After every kill: Save.sav loads undamaged (no Save.sav.bad, no damage line in the log), the
# next start holds exactly what Save.sav holds, no counter goes back past an earlier save, and
# the data directory holds nothing but Save.sav, .lock and a save's temporary file that the
# next save removes (docs/game-choices.md).
#   tools/kill_test.sh GAME [ROUNDS]
set -euo pipefail
GAME="$(realpath "$1")"
ROUNDS="${2:-100}"
WORK="$(mktemp -d)"
trap 'rm -rf "$WORK"' EXIT
DATA="$WORK/data"
mkdir -p "$DATA"
cat > "$DATA/Save.sav" <<'SAVE'
[obj_controller]
ore_count=1e30
boost_mode_perc_num=1
boost_mode_perc=50
[obj_upgrade_tab_main]
101=2
SAVE
{
  for cycle in $(seq 1 40); do
    for i in $(seq 1 15); do echo "tap-on ore"; done
    echo "tap-on button_shop"; echo "frames 40"
    echo "tap-on shop_tab num=1"; echo "frames 20"
    echo "tap-on shop_tab num=2"; echo "frames 20"
    echo "back"; echo "frames 40"
    echo "frames 1400"  # past the periodic save
  done
  echo "tap-on bonus_button"; echo "frames 30"; echo "tap-on boost_popup"; echo "frames 200"
} > "$WORK/play.script"
printf 'frames 150\ndump %s/d.json\n' "$WORK" > "$WORK/check.script"

fail() { echo "kill test, round $round: $*" >&2; exit 1; }
last_clicks=0 last_items=0
for round in $(seq 1 "$ROUNDS"); do
  "$GAME" --headless --script "$WORK/play.script" --data-dir "$DATA" --seed "$round" \
    >/dev/null 2>"$WORK/err" &
  pid=$!
  # Anywhere from the start-up to well into the play.
  sleep "$(awk -v r="$RANDOM" 'BEGIN { printf "%.3f", 0.02 + (r % 600) / 1000 }')"
  kill -KILL "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  for f in "$DATA"/* "$DATA"/.[!.]*; do
    [ -e "$f" ] || continue
    case "$(basename "$f")" in
      Save.sav|.lock|Save.sav.tmp-??????) ;;
      *) fail "left in the data directory: $(basename "$f")" ;;
    esac
  done
  saved="$(cat "$DATA/Save.sav")"
  "$GAME" --headless --script "$WORK/check.script" --data-dir "$DATA" --seed 1 ||
    fail "the start after the kill failed"
  [ ! -e "$DATA/Save.sav.bad" ] || fail "Save.sav was damaged: $(cat "$DATA/Save.sav.bad" | head -c 400)"
  for f in "$DATA"/* "$DATA"/.[!.]*; do
    [ -e "$f" ] || continue
    case "$(basename "$f")" in Save.sav|.lock) ;; *) fail "a save left $(basename "$f")" ;; esac
  done
  read -r clicks items log <<<"$(python3 -c '
import json, sys
d = json.load(open(sys.argv[1]))
c = d["entities"][0]
print(int(c["ore_count_clicks"]), int(c["own_items"]), len(d["log"]))' "$WORK/d.json")"
  [ "$log" = 0 ] || fail "the start logged: $(python3 -c 'import json,sys; print(json.load(open(sys.argv[1]))["log"])' "$WORK/d.json")"
  want_clicks="$(sed -n 's/^ore_count_clicks=//p' <<<"$saved" | head -n 1)"
  [ "$clicks" = "${want_clicks:-0}" ] || fail "Save.sav holds $want_clicks taps, the start $clicks"
  [ "$clicks" -ge "$last_clicks" ] || fail "taps went back from $last_clicks to $clicks"
  [ "$items" -ge "$last_items" ] || fail "items went back from $last_items to $items"
  last_clicks=$clicks last_items=$items
done
echo "kill test: $ROUNDS kills; every save loaded undamaged; $last_clicks taps and $last_items items kept"
