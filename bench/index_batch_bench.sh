#!/bin/bash
# What the index adds to a batch: pads,png against pads,index (the index
# draws the same PNG for its thumbnail), ROUNDS runs of each, taken in turn,
# each into a folder of its own under OUT (default /tmp). No folder is
# removed until every run is done: a removal beside a run costs it the
# file system's work of freeing the files. Prints each run, then the
# fastest and the median of each, and what the index adds to them.
# OUT=fresh-ext4 (root) gives each run an ext4 of its own, made just before
# it on a loop device over a sparse file on the machine's disk (direct I/O):
# a file system long in use, and one whose files were just removed, spend
# much of both runs in ext4's search for a free inode (recently_deleted),
# and the two runs share that search unevenly.
# bench/index_batch_bench.sh TAG LIST JOBS [ROUNDS [OUT]]   (LIST: drawings, NUL-separated)
tag=$1; list=$2; jobs=$3; rounds=${4:-3}; out=${5:-/tmp}
[ -x /usr/bin/time ] || { echo "needs GNU time (apt-get install time)" >&2; exit 2; }
times=$(mktemp)
fresh=""
if [ "$out" = fresh-ext4 ]; then
  fresh=$(mktemp -d /var/tmp/index_bench.XXXXXX); out=$fresh/mnt; mkdir "$out"
fi
unfresh() { if [ -n "$fresh" ] && mountpoint -q "$out"; then d=$(findmnt -n -o SOURCE "$out"); umount "$out"; losetup -d "$d"; fi; }
trap 'unfresh; rm -rf "$times" "$out"/run_"$tag"_* ${fresh:+"$fresh"}' EXIT
for k in $(seq 1 "$rounds"); do
  for w in pads,png pads,index; do
    if [ -n "$fresh" ]; then
      unfresh; rm -f "$fresh/fs"; truncate -s 16G "$fresh/fs"; mkfs.ext4 -q -F "$fresh/fs"
      mount "$(losetup --direct-io=on -f --show "$fresh/fs")" "$out"; sync
    fi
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
