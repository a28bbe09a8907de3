#!/bin/bash
# How other programs draw our SVG and PDF pictures against our own PNG: for
# each drawing of the corpus, both builds, screen and paper colours, the
# share of pixels that differ from the PNG by more than a quarter of the
# colour range in rsvg-convert's render of the SVG, and in pdftoppm's and
# (where installed) mupdf's renders of the PDF, at the PNG's size. A render
# that a reader did not make, or made at another size, says "none" or "size".
#
#   bench/reader_renders.sh DWG2PADS [MAKE_SAMPLE] [SEEDS]
set -u
dwg2pads=$1
here=$(cd "$(dirname "$0")/.." && pwd)
# shellcheck source=bench/corpus_drawings.sh
. "$here/bench/corpus_drawings.sh"
MakeCorpusDrawings "${2:-build/tests/make_sample}" "${3:-40}" > /dev/null

mutool=$(command -v mutool || true)
# Reads "PNG RENDER..." and prints the share of each render, in per cent.
cat > "$work/differ.py" <<'EOF'
import sys
from PIL import Image, ImageChops
png = Image.open(sys.argv[1]).convert("RGB")
shares = []
for name in sys.argv[2:]:
    try:
        render = Image.open(name).convert("RGB")
    except OSError:
        shares.append("none")
        continue
    if render.size != png.size:
        shares.append("size")
        continue
    r, g, b = ImageChops.difference(png, render).split()
    histogram = ImageChops.lighter(ImageChops.lighter(r, g), b).histogram()
    shares.append("%.2f" % (100.0 * sum(histogram[65:]) / sum(histogram)))
print(" ".join(shares))
EOF

printf '%-12s %-9s %-7s %7s %9s %7s\n' drawing build colours rsvg pdftoppm mupdf
for drawing in "${drawings[@]}"; do
  for build in quillon tarnwick; do
    for colours in screen paper; do
      paper=()
      [ "$colours" = paper ] && paper=(--paper)
      "$dwg2pads" --build "$build" "${paper[@]}" -o "$work/p.txt" --png "$work/p.png" --svg "$work/p.svg" \
        --pdf "$work/p.pdf" "$drawing" > /dev/null 2>&1
      rm -f "$work/svg.png" "$work/pdf.png" "$work/mu.png"  # a reader that fails leaves none
      rsvg-convert -o "$work/svg.png" "$work/p.svg"
      pdftoppm -r 96 -png -singlefile "$work/p.pdf" "$work/pdf"
      renders=("$work/svg.png" "$work/pdf.png")
      if [ -n "$mutool" ]; then
        "$mutool" draw -q -r 96 -o "$work/mu.png" "$work/p.pdf" 2> /dev/null  # "no ICC support"; a failure leaves no render
        renders+=("$work/mu.png")
      fi
      read -r -a shares <<< "$(/usr/bin/python3 "$work/differ.py" "$work/p.png" "${renders[@]}")"
      printf '%-12s %-9s %-7s %6s%% %8s%% %6s%%\n' "$(basename "$drawing" .dwg)" "$build" "$colours" \
        "${shares[0]}" "${shares[1]}" "${shares[2]:--}"
    done
  done
done | tee "$work/table"
awk 'NR > 1 { for (i = 4; i <= 6; ++i) {
               if ($i !~ /^[0-9.]+%$/) { if ($i != "-%") ++failed; continue }
               v = $i + 0; if (v > max[i]) { max[i] = v; at[i] = $1 " " $2 " " $3 } } }
     END { printf "most: rsvg %.2f%% (%s), pdftoppm %.2f%% (%s), mupdf %.2f%% (%s); renders missing or of another size: %d\n",
           max[4], at[4], max[5], at[5], max[6], at[6], failed }' "$work/table"
