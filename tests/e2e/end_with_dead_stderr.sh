#!/usr/bin/env bash
# The game started with a standard error whose reader has gone, as behind a
# `| tee` that has ended or a launcher that closed its end: a line it cannot
# write ends nothing early. A 100-game series of the computer against itself
# at play speed 1, ended
#   - by a lost display 2 to 6 s in, while another process holds both
#     learning files' locks and lets them go a second later: status 1, and
#     every finished won game's records land, in order, in both files;
#   - by SIGTERM while the locks are held throughout: status 1, the files as
#     they were;
#   - by a lost display while an append is half done, every append slowed
#     to land in two parts (slow_writes.c), no lock held: status 1, and both
#     files hold whole lines of the same finished games.
#
#   end_with_dead_stderr.sh <vortelan> <slow_writes.c>
set -euo pipefail

game=$1
slow_writes=$2

source "$(dirname "$0")/xvfb.sh" flock gcc
source "$(dirname "$0")/held_locks.sh"
dead_stderr=1

slow_writes_so="$work/slow_writes.so"
gcc -O2 -shared -fPIC -o "$slow_writes_so" "$slow_writes" -ldl
# The sanitizers' runtime need not come first when another library is preloaded.
export ASAN_OPTIONS="$ASAN_OPTIONS:verify_asan_link_order=0"

# Starts the series and waits 2 to 6 s into it, until a game has finished.
into_the_series() {
  start_series 100
  sleep "$((2 + RANDOM % 4)).$((RANDOM % 10))"
  wait_until 60 finished_at_least 1 || fail "no game finished"
}

lose_display_behind_held_locks() {
  start_xvfb
  new_folder "$game"
  keep_learning_files
  hold_locks
  into_the_series
  end_series lose-display release
  learned
  check_ending 0 0 landed landed 1
  report "a lost display, the locks let go"
}

term_under_held_locks() {
  start_xvfb
  new_folder "$game"
  keep_learning_files
  hold_locks
  into_the_series
  end_series term
  stop_xvfb
  learned
  check_ending "$records" "$records" kept kept 0
  report "SIGTERM under held locks"
}

lose_display_during_an_append() {
  start_xvfb
  new_folder "$game"
  keep_learning_files
  local mark="$work/half-written"
  export SLOW_WRITES_MARK="$mark"
  preload=$slow_writes_so
  into_the_series
  # The next append, once it is half done.
  while [ -e "$mark" ]; do sleep 0.005; done
  wait_until 30 test -e "$mark" || fail "no append within 30 s"
  end_series lose-display
  learned
  check_ending 0 0 landed landed 1
  report "a lost display during an append"
}

report() {
  echo "$1: $(describe_try)"
  ((${#faults[@]} == 0)) || fail "$1: ${faults[*]}"
}

trap 'stop_lanes; end_everything' EXIT
start_lane lost-display-held lose_display_behind_held_locks
start_lane term-held term_under_held_locks
start_lane lost-display-appending lose_display_during_an_append
wait_lanes
echo PASS
