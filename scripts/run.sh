#!/usr/bin/env bash
# One command for a fresh Debian 12 machine: install what is missing, build,
# and start Quillon, or Tarnwick with --tarnwick; a drawing named after it
# is opened at start.   bash scripts/run.sh [--tarnwick] [DRAWING]
set -euo pipefail
program=Quillon
drawing=()
for argument in "$@"; do
  case "$argument" in
    --tarnwick | tarnwick) program=Tarnwick ;;
    --quillon | quillon) program=Quillon ;;
    *)
      if [ ${#drawing[@]} -gt 0 ]; then
        echo "usage: bash scripts/run.sh [--tarnwick] [DRAWING]" >&2
        exit 2
      fi
      # As the caller named it, from where the caller is.
      drawing=("$(realpath -m -- "$argument")")
      ;;
  esac
done
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/build.sh >/dev/null
if [ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  echo "$program: no display to open a window on (DISPLAY is not set); for headless work use build/converter/dwg2pads --help" >&2
  exit 1
fi
exec "build/windows/$program" "${drawing[@]}"
