#!/bin/bash
# What the index adds to a batch: pads,png against pads,index (the index
# draws the same PNG for its thumbnail), ROUNDS runs of each, taken in turn,
# each into a folder of its own under OUT (default /tmp). No folder is
# removed until every run is done: a removal beside a run costs it the
# file system's work of freeing the files. Prints each run, then the
# fastest and the median of each, and what the index adds to them.
# bench/index_batch_bench.sh TAG LIST JOBS [ROUNDS [OUT]]   (LIST: drawings, NUL-separated)
tag=$1; list=$2; jobs=$3; rounds=${4:-3}; out=${5:-/tmp}
[ -x /usr/bin/time ] || { echo "needs GNU time (apt-get install time)" >&2; exit 2; }
times=$(mktemp)
trap 'rm -rf "$times" "$out"/run_"$tag"_*' EXIT
for k in $(seq 1 "$rounds"); do
  for w in pads,png pads,index; do
    d=$out/run_${tag}_${w/,/_}_$k
    /usr/bin/time -o "$times.one" -f "%e %U %S %M" ${DWG2PADS:-build/converter/dwg2pads} --null --files-from "$list" \
      -d "$d" --relative --write $w -j "$jobs" > /dev/null 2> "$times.err" || { tail -3 "$times.err"; exit 1; }
    read -r wall user sys kb < "$times.one"
    echo "$w -j$jobs: $wall s $user u $sys s $kb KB"
    echo "$w $wall" >> "$times"
  done
done
sqlite3 "$out/run_${tag}_pads_index_$rounds/index.sqlite" "pragma integrity_check; select count(*) from drawings"
python3 - "$times" <<'PY'
import statistics, sys
runs = {}
for line in open(sys.argv[1]):
    what, wall = line.split()
    runs.setdefault(what, []).append(float(wall))
png, index = runs["pads,png"], runs["pads,index"]
for name, f in (("fastest", min), ("median", statistics.median)):
    print(f"{name}: pads,png {f(png):.2f} s, pads,index {f(index):.2f} s, the index adds {100 * (f(index) / f(png) - 1):+.0f} %")
PY
