#!/usr/bin/env bash
# Run by hand as root. Plays the 300-game type-2 series with 100,000 learning
# records in each file on an ordinary folder and on an ext4 file system with
# 128-byte inodes, whose times keep whole seconds, loop-mounted from a file:
# first as the benchmark BM_SeriesInFolder, then the release game in a real
# window under Xvfb (window_series.sh) with the files that benchmark leaves.
# Prints each run's seconds and the medians.
#   whole_second_fs.sh <bench build folder> [runs, 3 by default]
#   e.g. cmake --preset bench -G Ninja && cmake --build --preset bench && bench/whole_second_fs.sh build/bench
set -euo pipefail
build=$(realpath "$1"); runs=${2:-3}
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
  echo "== $place: benchmark"
  times=$(VORTELAN_SERIES_DIR="$work/$place/bench" "$build/driver_bench" --benchmark_filter='^BM_SeriesInFolder' \
            --benchmark_repetitions="$runs" 2>/dev/null | grep -v '_\(mean\|median\|stddev\|cv\) ' |
          sed -n 's/.*series_s=\([0-9.e+-]*\).*/\1/p')
  echo "$times" | tr '\n' ' '; echo
  bench[$place]=$(echo "$times" | median)

  echo "== $place: window"
  mkdir "$work/$place/learn"; cp "$work/$place/bench"/VRTLNB8X8DATA?.TXT "$work/$place/learn/"
  games=()
  for _ in $(seq "$runs"); do games+=("$build/vortelan"); done
  lines=$(TMPDIR="$work/$place" LEARN_DIR="$work/$place/learn" "$here/window_series.sh" 300 "${games[@]}")
  echo "$lines"
  window[$place]=$(echo "$lines" | sed -n 's/.* games in \([0-9.]*\) s .*/\1/p' | median)
done
awk -v bp="${bench[plain]}" -v bw="${bench[whole]}" -v wp="${window[plain]}" -v ww="${window[whole]}" 'BEGIN {
  printf "medians of %d runs, 300 games, 100,000 records in each learning file:\n", '"$runs"'
  printf "  benchmark: ordinary %.2f s, whole seconds %.2f s, ratio %.1f\n", bp, bw, bw / bp
  printf "  window:    ordinary %.2f s, whole seconds %.2f s, ratio %.1f\n", wp, ww, ww / wp }'
