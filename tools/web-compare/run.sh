#!/bin/sh
# Compares the page's drawing with the desktop's headless screenshots of the same frames:
#   tools/web-compare/run.sh [OUT]   (after the native and the web builds)
# needs playwright-core (NODE_PATH) and Debian's Chromium.
set -e
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
out=${1:-$(mktemp -d)}
serve=$(mktemp -d)
cp -r "$root/build-web/site/." "$serve/"
cp "$here/compare.html" "$here/shots.txt" "$here/save.sav" "$serve/"
for size in 540x960 1080x1920; do
  data=$(mktemp -d)
  cp "$here/save.sav" "$data/Save.sav"
  mkdir -p "$serve/native-$size"
  (cd "$serve/native-$size" && "$root/build/pebblerage" --headless --data-dir "$data" \
     --script "$here/shots.txt" --seed 1 --display "$size")
  rm -rf "$data"
done
port=8123
python3 -m http.server -d "$serve" $port --bind 127.0.0.1 >/dev/null 2>&1 &
server=$!
trap 'kill $server; rm -rf "$serve"' EXIT
sleep 1
node "$here/compare.js" "http://127.0.0.1:$port" "$out" 540x960 1080x1920
echo "the page's screenshots are in $out; the desktop's in native-SIZE of the served folder"
