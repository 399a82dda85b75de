#!/usr/bin/env bash
# The soak on a temporary data directory: tools/soak.sh SOAK_BINARY [HOURS]
set -euo pipefail
DIR="$(mktemp -d)"
trap 'rm -rf "$DIR"' EXIT
"$1" --hours "${2:-24}" --data-dir "$DIR/data" | grep -v 'not yet explained' | tail -n 2
