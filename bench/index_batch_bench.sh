#!/bin/bash
# What the index adds to a batch: pads,png against pads,index, three runs
# of each, each into a folder of its own under /tmp (removed after).
# bench/index_batch_bench.sh TAG LIST JOBS   (LIST: drawings, NUL-separated)
tag=$1; list=$2; jobs=$3
[ -x /usr/bin/time ] || { echo "needs GNU time (apt-get install time)" >&2; exit 2; }
for k in 1 2 3; do
  for w in pads,png pads,index; do
    d=/tmp/run_${tag}_${w/,/_}_$k
    /usr/bin/time -f "$w -j$jobs: %e s %U u %S s %M KB" ${DWG2PADS:-build/converter/dwg2pads} --null --files-from $list -d $d --relative --write $w -j $jobs > /dev/null 2> /tmp/err_$tag.txt
    tail -1 /tmp/err_$tag.txt
  done
  [ $k = 3 ] && sqlite3 /tmp/run_${tag}_pads_index_$k/index.sqlite "pragma integrity_check; select count(*) from drawings; select count(*) from places"
  rm -rf /tmp/run_${tag}_*_$((k-1)) 2>/dev/null
done
rm -rf /tmp/run_${tag}_*
