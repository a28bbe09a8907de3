#!/usr/bin/env bash
# One command for a fresh Debian 12 machine: install what is missing, build,
# and start Quillon (any argument, e.g. "tarnwick", starts Tarnwick instead).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/build.sh >/dev/null
program=Quillon
[ $# -gt 0 ] && program=Tarnwick
if [ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  echo "$program: no display to open a window on (DISPLAY is not set); for headless work use build/converter/dwg2pads --help" >&2
  exit 1
fi
exec "build/windows/$program"
