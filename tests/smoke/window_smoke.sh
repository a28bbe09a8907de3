#!/usr/bin/env bash
# Starts a windowed program on a private X server and waits for its main
# window to appear; then closes it. Arguments after the title go to the program.
# Usage: window_smoke.sh PROGRAM "Window title" [ARGUMENT...]
set -euo pipefail
program=$1
title=$2
shift 2
command -v Xvfb >/dev/null || { echo "Xvfb is missing"; exit 1; }

# The server picks a free display number itself and tells it on fd 3.
number_file=$(mktemp)
# -noreset: the server would otherwise reset (and refuse the program for a
# moment) whenever its last client, often the xwininfo below, leaves.
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset 3>"$number_file" >/dev/null 2>&1 &
xvfb=$!
trap 'kill "${app:-}" "$xvfb" 2>/dev/null || true; rm -f "$number_file"' EXIT
for _ in $(seq 600); do [ -s "$number_file" ] && break; sleep 0.1; done
display=:$(head -n1 "$number_file")
[ "$display" != ":" ] || { echo "Xvfb did not start"; exit 1; }

DISPLAY=$display QT_QPA_PLATFORM=xcb "$program" "$@" >/dev/null 2>&1 &
app=$!
for _ in $(seq 600); do
  if xwininfo -display "$display" -root -tree 2>/dev/null | grep -q "\"$title\""; then
    echo "window \"$title\" is up"
    exit 0
  fi
  kill -0 "$app" 2>/dev/null || { echo "$program exited before showing a window"; exit 1; }
  sleep 0.1
done
echo "no window \"$title\" after 60 s"
exit 1
