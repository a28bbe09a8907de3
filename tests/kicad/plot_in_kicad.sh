#!/bin/bash
# The by-hand check of our KiCad schematics in KiCad 6 itself (Debian's
# `kicad`, which the project does not install): each file is opened in
# eeschema under Xvfb in a throwaway HOME, plotted to SVG with File > Plot
# (eeschema 6 has no command line for it) and saved again with Ctrl+S;
# kicad_check.py then compares the saved items with ours and measures where
# the plot puts each text. The clicks are made at the places eeschema 6.0.11
# lays its window and dialog out on a 1600 x 1000 screen.
#
#   tests/kicad/plot_in_kicad.sh SCHEMATIC.kicad_sch...
set -u
here=$(cd "$(dirname "$0")" && pwd)
for tool in eeschema Xvfb xdotool; do
  command -v "$tool" > /dev/null || { echo "plot_in_kicad: $tool is not installed" >&2; exit 2; }
done
work=$(mktemp -d)
display=:$((90 + RANDOM % 100))
Xvfb "$display" -screen 0 1600x1000x24 > /dev/null 2>&1 &
xvfb=$!
trap 'kill $xvfb 2> /dev/null; rm -rf "$work"' EXIT
export DISPLAY=$display HOME=$work/home
mkdir -p "$HOME/.config/kicad/6.0"
printf '(sym_lib_table\n)\n' > "$HOME/.config/kicad/6.0/sym-lib-table"
sleep 1

# Waits up to $2 seconds for a window whose name holds $1; prints its id.
window() {
  local id
  for ((i = 0; i < $2 * 2; ++i)); do
    id=$(xdotool search --name "$1" 2> /dev/null | head -1)
    [ -n "$id" ] && { echo "$id"; return 0; }
    sleep 0.5
  done
  return 1
}

failed=0
for schematic in "$@"; do
  name=$(basename "$schematic" .kicad_sch)
  mkdir -p "$work/$name/plot"
  cp "$schematic" "$work/$name/$name.kicad_sch"
  cp "$schematic" "$work/$name/ours.kicad_sch"
  eeschema "$work/$name/$name.kicad_sch" > "$work/$name/eeschema.log" 2>&1 &
  eeschema=$!
  if first=$(window "Configure KiCad Settings Path" 20); then  # the first start in this HOME
    xdotool windowfocus --sync "$first" key Return
  fi
  if ! editor=$(window "Schematic Editor" 60); then
    echo "$name: eeschema did not open it"; failed=1; kill $eeschema; continue
  fi
  sleep 3
  xdotool windowmove "$editor" 0 0 windowsize "$editor" 1280 720 windowfocus --sync "$editor"
  sleep 1
  xdotool mousemove 18 12 click 1 && sleep 1 && xdotool mousemove 50 317 click 1  # File > Plot...
  if ! plot=$(window "Plot Schematic Options" 15); then
    echo "$name: no plot dialog"; failed=1; kill $eeschema; continue
  fi
  sleep 1
  xdotool mousemove 253 236 click 1 && sleep 0.3        # SVG
  xdotool mousemove 363 231 click 1 && sleep 0.3        # no drawing sheet
  xdotool mousemove 680 139 click 1 && xdotool type "$work/$name/plot/"
  xdotool mousemove 740 580 click 1                     # Plot Current Page
  for ((i = 0; i < 60; ++i)); do
    [ -s "$work/$name/plot/$name.svg" ] && break
    sleep 0.5
  done
  sleep 1
  xdotool key --window "$plot" Escape 2> /dev/null  # gone already when the plot closed it
  sleep 1
  xdotool windowfocus --sync "$editor" key ctrl+s
  sleep 3
  kill $eeschema 2> /dev/null
  wait $eeschema 2> /dev/null
  if [ ! -s "$work/$name/plot/$name.svg" ]; then
    echo "$name: eeschema wrote no plot"; failed=1; continue
  fi
  echo "== $name"
  /usr/bin/python3 "$here/kicad_check.py" "$work/$name/ours.kicad_sch" "$work/$name/$name.kicad_sch" \
    "$work/$name/plot/$name.svg" || failed=1
done
exit $failed
