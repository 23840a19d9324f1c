#!/usr/bin/env bash
# Run by hand as root. Plays the 300-game type-2 series with 100,000 learning
# records in each file on an ordinary folder and on an ext4 file system with
# 128-byte inodes, whose times keep whole seconds, loop-mounted from a file:
# first as the benchmark BM_SeriesInFolder, then the release game in a real
# window under Xvfb (window_series.sh) with the files that benchmark leaves.
# Prints each run's seconds and the medians, for each build folder given
# (before and after a change, side by side). RUNS=n runs each n times (3).
#   whole_second_fs.sh <bench build folder> [<bench build folder> ...]
#   e.g. cmake --preset bench -G Ninja && cmake --build --preset bench && bench/whole_second_fs.sh build/bench
set -euo pipefail
[ $# -gt 0 ] || { echo "usage: $0 <bench build folder> ..." >&2; exit 2; }
runs=${RUNS:-3}
builds=(); for b in "$@"; do builds+=("$(realpath "$b")"); done
here=$(dirname "$(realpath "$0")")
work=$(mktemp -d); loop=""
cleanup() {
  if mountpoint -q "$work/whole"; then umount "$work/whole"; fi
  if [ -n "$loop" ]; then losetup -d "$loop"; fi
  rm -rf "$work"
}
trap cleanup EXIT

truncate -s 512M "$work/fs.img"
mkfs.ext4 -q -F -I 128 "$work/fs.img"
loop=$(losetup --find --show "$work/fs.img")
mkdir "$work/plain" "$work/whole"
mount "$loop" "$work/whole"
for place in plain whole; do
  touch "$work/$place/probe"
  echo "$place: $(df --output=fstype "$work/$place" | tail -n 1), a file written now: $(stat -c %y "$work/$place/probe")"
done
if ! stat -c %y "$work/whole/probe" | grep -q '\.000000000 '; then
  echo "the loop file system keeps times finer than whole seconds" >&2; exit 1
fi

median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
declare -A bench window
for place in plain whole; do
  for build in "${builds[@]}"; do
    at="$work/$place/$RANDOM"
    echo "== $place, $build: benchmark"
    times=$(VORTELAN_SERIES_DIR="$at/bench" "$build/driver_bench" --benchmark_filter='^BM_SeriesInFolder' \
              --benchmark_repetitions="$runs" 2>/dev/null | grep -v '_\(mean\|median\|stddev\|cv\) ' |
            sed -n 's/.*series_s=\([0-9.e+-]*\).*/\1/p')
    echo "$times" | tr '\n' ' '; echo
    bench[$place,$build]=$(echo "$times" | median)

    echo "== $place, $build: window"
    mkdir "$at/learn"; cp "$at/bench"/VRTLNB8X8DATA?.TXT "$at/learn/"
    games=(); for _ in $(seq "$runs"); do games+=("$build/vortelan"); done
    lines=$(TMPDIR="$at" LEARN_DIR="$at/learn" "$here/window_series.sh" 300 "${games[@]}")
    echo "$lines"
    window[$place,$build]=$(echo "$lines" | sed -n 's/.* games in \([0-9.]*\) s .*/\1/p' | median)
    rm -rf "$at"
  done
done
echo "medians of $runs runs, 300 games, 100,000 records in each learning file:"
for build in "${builds[@]}"; do
  awk -v b="$build" -v bp="${bench[plain,$build]}" -v bw="${bench[whole,$build]}" \
      -v wp="${window[plain,$build]}" -v ww="${window[whole,$build]}" 'BEGIN {
    printf "%s\n  benchmark: ordinary %.2f s, whole seconds %.2f s, ratio %.1f\n", b, bp, bw, bw / bp
    printf "  window:    ordinary %.2f s, whole seconds %.2f s, ratio %.1f\n", wp, ww, ww / wp }'
done
