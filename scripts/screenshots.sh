#!/usr/bin/env bash
# The README's pictures of the windows, as a desktop shows them: a private X
# screen of 1600 x 1000 with a window manager (openbox), a program started on
# the sample drawing as `scripts/run.sh samples/sample.dwg` starts it, the
# screen saved once its drawing window has come up.
# With --main, the program is started with no drawing: its main window alone.
#   bash scripts/screenshots.sh BUILD_DIR OUT.png [--tarnwick] [--main]
set -euo pipefail
build=$1 out=$2
shift 2
program=Quillon title="Drawing Graphics" drawing=("$(dirname "$0")/../samples/sample.dwg")
if [ "${1:-}" = --tarnwick ]; then program=Tarnwick; shift; fi
if [ "${1:-}" = --main ]; then
  drawing=()
  title=$([ $program = Tarnwick ] && echo "Tarnwick Converter" || echo Quillon)
fi
display=:$((90 + RANDOM % 9))
Xvfb "$display" -screen 0 1600x1000x24 -noreset -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
trap 'kill $program_pid $wm $xvfb 2>/dev/null || true' EXIT
export DISPLAY=$display
for _ in $(seq 600); do xwininfo -root >/dev/null 2>&1 && break; sleep 0.1; done
openbox >/dev/null 2>&1 &
wm=$!
"$build/windows/$program" "${drawing[@]}" >/dev/null 2>&1 &
program_pid=$!
# The window on show (not only made: Qt's leader window bears the name too).
for _ in $(seq 600); do xwininfo -name "$title" 2>/dev/null | grep -q IsViewable && break; sleep 0.1; done
sleep 1  # the picture drawn and the frames placed: a picture for people, not a test
"$build/tests/screen_grab" "$out"
