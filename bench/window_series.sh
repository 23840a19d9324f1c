#!/usr/bin/env bash
# Plays a type-2 series at play speed 1 in a real window under Xvfb with each
# program given, one after the other, and prints games a second for each.
#   window_series.sh <games> <vortelan> [<vortelan> ...]
# LEARN_DIR=folder starts each run with the learning files of that folder;
# PERF_OUT=prefix records a perf profile of each run; FROZEN_CLOCK=1 stops the
# wall clock (frozen_clock.c), so every build plays the same games, and prints
# a checksum of each file the series left; HOLD_LOCKS=1 has another process
# hold the locks of both learning files through the series, prints the
# learning files' checksums before and after it, then lets the locks go, quits
# the game with Q and prints its exit status, its stderr and the files' blocks
# (runs of weights down to 1).
set -euo pipefail
games=$1; shift
HOLD_LOCKS=${HOLD_LOCKS:-}
work=$(mktemp -d)
xvfb_pid=""; game_pid=""
cleanup() {
  [ -n "$game_pid" ] && kill -9 "$game_pid" 2>/dev/null || true
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
  wait 2>/dev/null || true; rm -rf "$work"
}
trap cleanup EXIT
preload=""
if [ -n "${FROZEN_CLOCK:-}" ]; then
  gcc -O2 -shared -fPIC -o "$work/frozen_clock.so" "$(dirname "$0")/frozen_clock.c" -ldl
  preload="$work/frozen_clock.so"
fi
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
xvfb_pid=$!
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
export DISPLAY=":$(head -n 1 "$work/display")"
separators() { local n; n=$(grep -c -- "-----" "$1/LASTGAMESSAVED.TXT" 2>/dev/null) || true; echo "${n:-0}"; }
for game in "$@"; do
  folder="$work/run$RANDOM"; mkdir "$folder"; cp "$game" "$folder/vortelan"
  if [ -n "${LEARN_DIR:-}" ]; then cp "$LEARN_DIR"/*.TXT "$folder/"; fi
  lock_pids=()
  if [ -n "${HOLD_LOCKS:-}" ]; then
    for f in VRTLNB8X8DATA1.TXT VRTLNB8X8DATA2.TXT; do
      (flock -x 9 && exec sleep 100000) 9>>"$folder/$f" &
      lock_pids+=($!)
    done
  fi
  if [ -n "$HOLD_LOCKS" ]; then (cd "$folder" && sha256sum VRTLNB8X8DATA?.TXT | sed "s|^|$game: before the series: |"); fi
  LD_PRELOAD="$preload" "$folder/vortelan" >/dev/null 2>"$work/stderr" &
  game_pid=$!
  window=""
  for _ in $(seq 200); do window=$(xdotool search --onlyvisible --pid "$game_pid" 2>/dev/null | head -n 1 || true); [ -n "$window" ] && break; sleep 0.1; done
  k() { xdotool mousemove 512 384 windowfocus "$window"; xdotool "$@"; }
  sleep 1; k key Return; sleep 0.5
  k type -- "$games"; k key Return; sleep 0.3
  k type -- "1"; k key Return; sleep 0.3
  k type -- "2"; k key Return; sleep 0.3
  perf_pid=""
  if [ -n "${PERF_OUT:-}" ]; then perf record -q -e cpu-clock -g -p "$game_pid" -o "$PERF_OUT.$(basename "$game")" 2>/dev/null & perf_pid=$!; sleep 0.5; fi
  start=$EPOCHREALTIME
  k key Return
  while [ "$(separators "$folder")" -lt "$games" ]; do sleep 0.05; done
  end=$EPOCHREALTIME
  if [ -n "$perf_pid" ]; then kill -INT "$perf_pid"; wait "$perf_pid" 2>/dev/null || true; fi
  rss=$(awk '/VmHWM/ {print $2}' /proc/$game_pid/status)
  if [ -n "$preload$HOLD_LOCKS" ]; then sleep 3; (cd "$folder" && sha256sum ./*.TXT | sed "s|^|$game: |")
    for f in "$folder"/VRTLNB8X8DATA?.TXT; do
      echo "$game: $(basename "$f"): $(wc -l <"$f") lines, $(LC_ALL=C grep -cvE '^"[#XO]{64}","[A-H][1-8]",-?[0-9]+,1'$'\r''$' "$f" || true) not a whole record"
    done
  fi
  status=""
  if [ -n "$HOLD_LOCKS" ]; then
    for p in "${lock_pids[@]}"; do kill "$p"; done
    wait "${lock_pids[@]}" 2>/dev/null || true
    k type Q; k key Return; sleep 0.5; k key space
    status=0; wait "$game_pid" || status=$?; game_pid=""
    echo "$game: after the locks were let go and Q: status $status, stderr: $(cat "$work/stderr")"
    for f in "$folder"/VRTLNB8X8DATA?.TXT; do
      echo "$game: $(basename "$f"): $(wc -l <"$f") lines, $(LC_ALL=C grep -cvE '^"[#XO]{64}","[A-H][1-8]",-?[0-9]+,1'$'\r''$' "$f" || true) not a whole record, $(awk -F, '{ w = $3 + 0; if (w == 1) blocks++; if (prev != "" && prev != 1 && w != prev - 1) torn++; prev = w } END { printf "%d blocks, %d torn", blocks, torn }' "$f")"
    done
  fi
  for p in "${lock_pids[@]}"; do kill "$p" 2>/dev/null || true; done
  if [ -n "$game_pid" ]; then kill -9 "$game_pid" 2>/dev/null || true; wait "$game_pid" 2>/dev/null || true; fi
  game_pid=""
  records=$(wc -l < "$folder/VRTLNB8X8DATA1.TXT" 2>/dev/null || echo 0)
  awk -v n="$games" -v a="$start" -v b="$end" -v g="$game" -v r="$rss" -v rec="$records" \
    'BEGIN { printf "%s: %d games in %.2f s = %.1f games/s (peak RSS %d kB, %d learned records)\n", g, n, b - a, n / (b - a), r, rec }'
done
