#!/usr/bin/env bash
# Ends the release game in each way it can end while a learning-file append is
# half done, with every append slowed to land in two parts 200 ms apart (a
# preloaded write, slow_writes.c), during a type-2 series at play speed 1.
# For each program given and each way: the exit statuses, the seconds from
# the ending to the exit, and how many runs left a learning file with a torn
# line. RUNS=n tries each way n times (4); WAYS="hup term" tries only those.
#   endings.sh <vortelan> [<vortelan> ...]
set -euo pipefail
[ $# -gt 0 ] || { echo "usage: $0 <vortelan> ..." >&2; exit 2; }
runs=${RUNS:-4}
here=$(dirname "$(realpath "$0")")
source "$here/../tests/e2e/xvfb.sh"
gcc -O2 -shared -fPIC -o "$work/slow_writes.so" "$here/slow_writes.c" -ldl
g++ -O2 -o "$work/close_window" "$here/../tests/e2e/close_window.cpp" -lX11

# Every line a whole record.
torn() {
  local f
  for f in "$1"/VRTLNB8X8DATA1.TXT "$1"/VRTLNB8X8DATA2.TXT; do
    [ -e "$f" ] || continue
    LC_ALL=C grep -qvE '^"[#XO]{64}","[A-H][1-8]",-?[0-9]+,1'$'\r''$' "$f" && return 0
    [ -z "$(tail -c 1 "$f")" ] || return 0
  done
  return 1
}

for game in "$@"; do
  for way in ${WAYS:-$all_endings}; do
    statuses=""; times=""; torn_runs=0
    for ((run = 1; run <= runs; run++)); do
      start_xvfb
      folder="$work/run$run"; rm -rf "$folder"; mkdir "$folder"; cp "$game" "$folder/vortelan"
      rm -f "$work/mark"
      SLOW_WRITES_MARK="$work/mark" LD_PRELOAD="$work/slow_writes.so" \
        env --default-signal=HUP,INT,TERM "$folder/vortelan" >/dev/null 2>"$work/err" &
      program_pid=$!
      wait_until 20 find_window || fail "$game: no window"
      k() { xdotool mousemove 512 384 windowfocus "$window"; xdotool "$@"; }
      sleep 1; k key Return; sleep 0.5
      k type -- "1000"; k key Return; sleep 0.3
      k type -- "1"; k key Return; sleep 0.3
      k type -- "2"; k key Return; sleep 0.3
      k key Return
      # Into the series, then at a half-done append.
      sleep $((RANDOM % 3)).$((RANDOM % 10))
      limit=$((SECONDS + 30))
      while [ -e "$work/mark" ]; do sleep 0.005; done
      until [ -e "$work/mark" ] || ((SECONDS > limit)); do sleep 0.005; done
      if [ ! -e "$work/mark" ]; then
        echo "$game $way: no append within 30 s, run skipped" >&2
        kill -9 "$program_pid"; wait "$program_pid" 2>/dev/null || true; program_pid=""; stop_xvfb; continue
      fi
      start=$EPOCHREALTIME
      end_program "$way" "$work/close_window"
      status=0; wait "$program_pid" || status=$?
      end=$EPOCHREALTIME; program_pid=""
      statuses+="$status "
      times+="$(awk -v a="$start" -v b="$end" 'BEGIN { printf "%.2f", b - a }') "
      if torn "$folder"; then torn_runs=$((torn_runs + 1)); fi
      stop_xvfb
    done
    echo "$game $way: status ${statuses}; seconds ${times}; torn $torn_runs of $runs"
  done
done
