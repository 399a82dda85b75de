#!/usr/bin/env bash
# Installs what the build needs from Debian's packages, once, and configures and builds.
# Sourced by ./play (which sets BUILD_TARGET=pebblerage: the game alone; with --web,
# BUILD_PRESET=web and EXTRA_PACKAGES for the browser build) and ./check (everything: the
# game, the tests and the benchmarks).
set -euo pipefail

PACKAGES=(
  build-essential cmake ninja-build pkg-config
  libsdl2-dev libsdl2-image-dev libsdl2-ttf-dev libfreetype-dev libharfbuzz-dev
  libgtest-dev libbenchmark-dev libcli11-dev nlohmann-json3-dev libfmt-dev libfast-float-dev
  fonts-dejavu-core fonts-dejavu-extra fonts-paratype
  librsvg2-bin  # the installed icon's sizes, rasterized from its SVG
  dpkg-dev      # dpkg-shlibdeps: the Debian package's library dependencies
)
# How long to wait, in seconds, for another installation (unattended upgrades, apt in
# another terminal) to let go of the package manager.
APT_LOCK_WAIT=900

# apt-get, waiting while another installation holds the package manager. apt-get waits for
# the dpkg lock itself (DPkg::Lock::Timeout) but gives up at once on the lock of the package
# lists, so a run that failed on a lock is tried again until the same time has passed.
apt_get() {
  local log waited=0
  log="$(mktemp)"
  while ! "${SUDO[@]}" env DEBIAN_FRONTEND=noninteractive \
      apt-get -o DPkg::Lock::Timeout="$APT_LOCK_WAIT" "$@" 2>&1 | tee "$log"; do
    if ! grep -q 'Could not get lock' "$log" || [ "$waited" -ge "$APT_LOCK_WAIT" ]; then
      rm -f "$log"
      return 1
    fi
    if [ "$waited" -eq 0 ]; then
      echo "Another installation holds the package manager; waiting for it (at most ${APT_LOCK_WAIT}s)..."
    fi
    sleep 5
    waited=$((waited + 5))
  done
  rm -f "$log"
}

missing=()
for p in "${PACKAGES[@]}" "${EXTRA_PACKAGES[@]:-}"; do
  [ -n "$p" ] || continue
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done

# npm installs the icon set the item and achievement pictures are composed from;
# Debian's package when the machine has no npm of its own.
command -v npm >/dev/null 2>&1 || missing+=(npm)

if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  if [ "$(id -u)" -eq 0 ]; then
    SUDO=()
  elif command -v sudo >/dev/null 2>&1; then
    SUDO=(sudo)
  else
    echo "Missing packages and no sudo. Run as root:" >&2
    echo "  apt-get update && apt-get install -y ${missing[*]}" >&2
    exit 1
  fi
  # Package lists are fetched once, when a machine has none yet or they are stale.
  if [ -z "$(find /var/lib/apt/lists -maxdepth 1 -name '*Packages*' -mmin -1440 2>/dev/null | head -n 1)" ]; then
    apt_get update
  fi
  apt_get install -y --no-install-recommends "${missing[@]}"
fi

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="$ROOT/build"

# The icon set, pinned by package-lock.json, then the pictures composed from it
# (tools/make_icons.js rewrites only pictures that differ from assets/icons.tsv).
# The composed SVGs are committed, so the game builds and runs without them.
if [ ! -f "$ROOT/node_modules/.package-lock.json" ] ||
   [ "$ROOT/package-lock.json" -nt "$ROOT/node_modules/.package-lock.json" ]; then
  (cd "$ROOT" && npm ci --no-audit --no-fund --loglevel=error) ||
    echo "npm ci failed: the committed item and achievement pictures are used as they are" >&2
fi
if [ -f "$ROOT/node_modules/.package-lock.json" ]; then
  node "$ROOT/tools/make_icons.js"
fi
if [ "${BUILD_PRESET:-}" = "web" ]; then
  # The browser build (./play --web): its own folder, build-web/.
  (cd "$ROOT" && cmake --preset web >/dev/null && cmake --build --preset web)
else
  cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
  cmake --build "$BUILD" --parallel ${BUILD_TARGET:+--target "$BUILD_TARGET"}
fi
