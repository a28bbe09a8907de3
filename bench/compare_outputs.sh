#!/bin/bash
# Compares every output of two builds of dwg2pads over a corpus of drawings:
# random records from fixed seeds, the sample, and the benchmarks' drawings.
# Any difference is listed; the run fails if there is one. PNG files are
# compared by their pixels (read by Pillow, an outside reader), as their
# encoding may change while what every reader shows may not.
#
#   bench/compare_outputs.sh OLD_DWG2PADS NEW_DWG2PADS [MAKE_SAMPLE] [SEEDS]
set -u
old=$1 new=$2
here=$(cd "$(dirname "$0")/.." && pwd)
# shellcheck source=bench/corpus_drawings.sh
. "$here/bench/corpus_drawings.sh"
MakeCorpusDrawings "${3:-build/tests/make_sample}" "${4:-40}"

# Each run: the options after the output names.
runs=("" "--paper" "--view 100,50,400,250" "--view -2000,-2000,9000,9000 --paper" "--scale 2" "--build quillon"
      "--view 30,20,31,21")
differences=0 compared=0
for drawing in "${drawings[@]}"; do
  for ((r = 0; r < ${#runs[@]}; ++r)); do
    for build in old new; do
      mkdir -p "$work/$build"
      # shellcheck disable=SC2086
      "${!build}" -o "$work/$build/p.txt" --log "$work/$build/p.log" --png "$work/$build/p.png" \
        --svg "$work/$build/p.svg" --pdf "$work/$build/p.pdf" --kicad "$work/$build/p.kicad_sch" \
        --report "$work/$build/p.json" ${runs[r]} "$drawing" > "$work/$build/messages" 2>&1
      echo "status $?" >> "$work/$build/messages"
    done
    for output in p.txt p.log p.png p.svg p.pdf p.kicad_sch p.json messages; do
      compared=$((compared + 1))
      if [ "$output" = p.png ] && [ -s "$work/old/$output" ] && [ -s "$work/new/$output" ]; then
        if ! /usr/bin/python3 -c 'import sys; from PIL import Image
a, b = (Image.open(f).convert("RGB") for f in sys.argv[1:])
sys.exit(a.size != b.size or a.tobytes() != b.tobytes())' "$work/old/$output" "$work/new/$output"; then
          echo "differs: pixels of $output of $(basename "$drawing") with '${runs[r]}'"
          differences=$((differences + 1))
        fi
      elif ! cmp -s "$work/old/$output" "$work/new/$output"; then
        echo "differs: $output of $(basename "$drawing") with '${runs[r]}'"
        differences=$((differences + 1))
      fi
    done
    rm -rf "$work/old" "$work/new"
  done
done
echo "$compared outputs compared, $differences differ"
[ "$differences" -eq 0 ]
