#!/usr/bin/env bash
# Ends a long type-2 series at play speed 1 of each game given while another
# process holds both learning files' locks, in each way (hup, term, destroy,
# lose-display; WAYS="..." picks others of xvfb.sh's), a random 2 to 7 s
# into the series, and checks what the ending left: status 1, one line
# naming for both files alike exactly the records of the won games finished
# in LASTGAMESSAVED.TXT, a lost display's own line once, the learning files
# untouched. Then the same with the locks let go a second into the ending:
# every finished won game's records land whole and in order, and the game
# says nothing but a lost display. Last, a short series quit with Q with a
# FIFO in place of X's learning file, and one under a file-size limit that
# every append crosses: status 1 and a line naming exactly the records lost.
# RUNS=n tries each case n times (5), the games taking turns. Prints a line
# per try, then one per case and game: tries, failures by kind.
#   ending_under_held_locks.sh <vortelan> [<vortelan> ...]
set -euo pipefail
[ $# -gt 0 ] || { echo "usage: $0 <vortelan> ..." >&2; exit 2; }
runs=${RUNS:-5}
here=$(dirname "$(realpath "$0")")
source "$here/../tests/e2e/xvfb.sh" flock mkfifo g++
source "$here/../tests/e2e/held_locks.sh"
g++ -O2 -o "$work/close_window" "$here/../tests/e2e/close_window.cpp" -lX11
closer="$work/close_window"

declare -A tries=() failed=() kinds=()
cases=()
# Counts the try of case $1 with game $2 and its faults, and prints it.
tally() {
  local key="$1|$2" fault
  if [ -z "${tries[$key]+set}" ]; then
    tries[$key]=0 failed[$key]=0 kinds[$key]=""
    [[ " ${cases[*]} " == *" $1 "* ]] || cases+=("$1")
  fi
  tries[$key]=$((tries[$key] + 1))
  echo "$2 $1 #${tries[$key]}: $(describe_try)"
  ((${#faults[@]})) || return 0
  failed[$key]=$((failed[$key] + 1))
  for fault in "${faults[@]}"; do kinds[$key]+=" $fault"; done
}

lost_display() { case $1 in kill-client | lose-display) echo 1 ;; *) echo 0 ;; esac }

# Ends the series in the way named, the locks let go a second later with `release`.
try_held() {
  local game=$1 way=$2 release=${3:-}
  start_xvfb
  new_folder "$game"
  keep_learning_files
  hold_locks
  start_series 1000
  sleep "$((2 + RANDOM % 5)).$((RANDOM % 10))"
  end_series "$way" "$release"
  stop_xvfb
  learned
  if [ -n "$release" ]; then
    check_ending 0 0 landed landed "$(lost_display "$way")"
  else
    check_ending "$records" "$records" kept kept "$(lost_display "$way")"
  fi
}

# A short series to its end, then Q.
quit_after() {
  start_series "$1"
  wait_until 120 finished_at_least "$1" || fail "the series of $1 games did not end"
  end_series quit
  stop_xvfb
  learned
}

try_fifo() {
  start_xvfb
  new_folder "$1"
  rm "$folder/$data1"
  mkfifo "$folder/$data1"
  keep_learning_files
  quit_after 3
  check_ending "$records" 0 fifo landed 0
}

# Learning files 9 bytes short of a 64 kB file-size limit: every block crosses it.
try_size_limit() {
  start_xvfb
  new_folder "$1"
  local i hashes && hashes=$(printf '#%.0s' {1..64})
  for i in 1 2; do
    awk -v h="$hashes" 'BEGIN { for (i = 0; i < 851; i++) printf "\"%s\",\"%c1\",%d,1\r\n", h, 65 + i % 8, 1 + i % 9 }' \
      >"$folder/VRTLNB8X8DATA$i.TXT"
  done
  keep_learning_files
  file_limit=64
  quit_after 3
  file_limit=""
  check_ending "$records" "$records" kept kept 0
}

for way in ${WAYS:-hup term destroy lose-display}; do
  for ((run = 1; run <= runs; run++)); do
    for game in "$@"; do
      try_held "$game" "$way"
      tally "held-$way" "$game"
    done
  done
  for ((run = 1; run <= runs; run++)); do
    for game in "$@"; do
      try_held "$game" "$way" release
      tally "released-$way" "$game"
    done
  done
done
for kind in fifo size_limit; do
  for ((run = 1; run <= runs; run++)); do
    for game in "$@"; do
      "try_$kind" "$game"
      tally "${kind/_/-}" "$game"
    done
  done
done

echo "--- tries and failures by kind"
for name in "${cases[@]}"; do
  for game in "$@"; do
    key="$name|$game"
    by_kind=$(tr ' ' '\n' <<<"${kinds[$key]}" | sed '/^$/d' | sort | uniq -c | awk '{ printf "%s%s x%d", (NR > 1 ? ", " : ""), $2, $1 }')
    printf '%-22s %s: %d tries, %d failed%s\n' "$name" "$game" "${tries[$key]}" "${failed[$key]}" "${by_kind:+ ($by_kind)}"
  done
done
