#!/usr/bin/env bash
# The gallery: a screenshot of every screen and popup, in English and Russian, on a phone
# (1080x1920) and on a 4:3 tablet (1536x2048), to look at after changing the art or a layout.
#
#   tools/gallery.sh [OUT_DIR] [GAME]
#
# OUT_DIR (default build/gallery) receives LANG_WxH_SCREEN.png; GAME is the built game
# (default build/pebblerage). Each screen is played from its own save in a temporary data
# directory, with a fixed seed, so the pictures are the same from run to run.
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
OUT="$(realpath -m "${1:-$ROOT/build/gallery}")"
GAME="$(realpath "${2:-$ROOT/build/pebblerage}")"
mkdir -p "$OUT"
WORK="$(mktemp -d)"
trap 'rm -rf "$WORK"' EXIT

# Tier 8 (Diamond): its colour as the save keeps it (blue * 65536 + green * 256 + red),
# its divisor and nugget picture.
DIAMOND="ore=8
ore_color=$((194 * 65536 + 225 * 256 + 63))
ore_picture=1
costmod=1e24"

# An item-upgrade row is offered for each of the first items owned.
items_owned() {  # N COUNT: items 1..N owned COUNT times, their first upgrade on offer
  echo "[obj_shop]"
  for n in $(seq 1 "$1"); do
    echo "shop_upgrade[$n,0]=$2"
    [ "$n" -lt 50 ] && echo "shop_upgrade[$n,1]=1"
  done
  return 0
}

# Each screen: a name, the save it starts from and the scenario that reaches it; the
# scenario ends on the moment to show, and the screenshot is taken there.
declare -A SAVE SCRIPT
NAMES=()
screen() { NAMES+=("$1"); SAVE[$1]="$2"; SCRIPT[$1]="$3"; }

screen main_rest "[obj_controller]
ore_count=1234
ore_count_clicks=40" "frames 40"

# A first start: the ring pulses out from the ore until the first tap.
screen main_first_start "" "frames 40"

# The sound switch at the header's top-left corner, turned off by a tap.
screen main_sound_off "[obj_controller]
ore_count=1234
ore_count_clicks=40" "frames 10
tap-on sound_button
frames 30"

screen main_combo "[obj_controller]
ore_count=1234" "$(for i in $(seq 1 160); do echo "tap-on ore"; done)
frames 1"

screen shop_tier0 "[obj_controller]
ore_count=5000" "tap-on button_shop
frames 40"

# The far rows at their longest: prices and incomes in powers of ten beside four-digit counts.
far_prices() {
  echo "[obj_shop_cost]"
  for n in $(seq 1 50); do echo "shop_cost[$n]=5e$((n + 12))"; done
  echo "[shop_upgrade_bonus]"
  for n in $(seq 1 50); do echo "shop_upgrade_bonus[$n]=3e$((n + 10))"; done
}

screen shop_tier8 "[obj_controller]
ore_count=7.5e58
ore_per_second=4.4e57
$DIAMOND
$(items_owned 49 1234)
$(far_prices)" "tap-on button_shop
frames 40
$(for i in 1 2 3 4 5; do echo "drag 600 1900 300 4"; echo "frames 2"; done)
frames 60"

screen upgrades "[obj_controller]
ore_count=1e12
$(items_owned 8 12)" "tap-on button_upgrades
frames 40"

screen upgrades_slide "[obj_controller]
ore_count=1e12
$(items_owned 8 12)" "tap-on button_upgrades
frames 40
tap-on upgrade_tab num=1
frames 4"

# The first boost level bought: the boost button stands at the top right.
BOOST_LEVEL_1="boost_mode_perc_num=1
boost_mode_perc=50"
BOOST_BOUGHT="[obj_upgrade_tab_main]
101=2"

screen main_boost "[obj_controller]
ore_count=123456
ore_per_second=250
$BOOST_LEVEL_1
$BOOST_BOUGHT" "frames 40
tap-on bonus_button
frames 20
tap-on boost_popup
frames 150"

screen boost_popup_video "[obj_controller]
ore_count=1234
$BOOST_LEVEL_1
$BOOST_BOUGHT" "frames 40
tap-on bonus_button
frames 30"

screen boost_popup_no_video "[obj_controller]
ore_count=1234
$BOOST_LEVEL_1
$BOOST_BOUGHT" "ads video off
ads interstitial off
frames 40
tap-on bonus_button
frames 30"

screen upgrades_global "[obj_controller]
ore_count=1e12
$(items_owned 8 12)
[obj_upgrade_tab_main]
101=1
106=1
111=1" "tap-on button_upgrades
frames 40"

screen unlock_popup "[obj_controller]
ore_count=5000
[achiev_ready_list]
0=1
1=\"1 0-90\"" "frames 10
tap-on achiev_cup
frames 30"

# The grid rests at the list's bottom bound; the cell of column 2, row 12 stands at
# (view centre - 427 + 170 * 2, shop y + half the view + 265 + 170 * 12).
screen details_popup "[obj_controller]
ore_count=5000" "frames 10
tap-on button_stats
frames 40
drag 600 1900 1200 4
frames 60
tap 937 1717
frames 30"

# Lifetime totals of a long game: the largest of them in the power-of-ten form.
STATS_TOTALS="ore_count_all=4.5e16
ore_count_hand=1.25e13
ore_count_auto=4.49e16
ore_count_clicks=123456
own_items=84
unic_items=12
max_bonus=250"

screen stats "[obj_controller]
ore_count=123456789
$STATS_TOTALS
$(items_owned 12 7)" "tap-on button_stats
frames 40"

# Moved slowly half a screen up: the last statistics lines above the first rows of the grid.
screen stats_grid "[obj_controller]
ore_count=123456789
$STATS_TOTALS
$(items_owned 12 7)" "tap-on button_stats
frames 40
drag 600 1900 1300 30
frames 60"

for lang in ${GALLERY_LANGS:-en ru}; do
  for display in ${GALLERY_DISPLAYS:-1080x1920 1536x2048}; do
    for name in "${NAMES[@]}"; do
      # GALLERY_ONLY="shop_tier0 stats" limits a run to some screens.
      [[ -z "${GALLERY_ONLY:-}" || " $GALLERY_ONLY " == *" $name "* ]] || continue
      dir="$WORK/$lang-$display-$name"
      mkdir -p "$dir"
      # One raster cache for all runs: each picture is rasterized once per display size.
      mkdir -p "$WORK/cache"
      ln -s "$WORK/cache" "$dir/cache"
      printf '%s\n' "${SAVE[$name]}" >"$dir/Save.sav"
      png="$OUT/${lang}_${display}_${name}.png"
      printf '%s\nscreenshot %s\n' "${SCRIPT[$name]}" "$png" >"$dir/scenario.script"
      "$GAME" --headless --seed 1 --lang "$lang" --display "$display" --data-dir "$dir" \
        --script "$dir/scenario.script"
    done
  done
done
echo "gallery: $(ls "$OUT"/*.png | wc -l) screenshots in $OUT"
