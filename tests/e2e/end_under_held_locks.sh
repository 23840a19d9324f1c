#!/usr/bin/env bash
# A series of the computer against itself, ended part-way in each way the
# window can end while another process holds both learning files' locks:
# the learning files stay as they were, and the status is 1 with one line
# naming, for both files alike, exactly the records of the won games that
# LASTGAMESSAVED.TXT shows finished; a lost display adds its own line. Then
# once with the locks let go a second into the ending: every finished won
# game's records land, in order, and the game says nothing.
#
#   end_under_held_locks.sh <vortelan> <close_window>
set -euo pipefail

game=$1
closer=$2

source "$(dirname "$0")/xvfb.sh" flock
source "$(dirname "$0")/held_locks.sh"

# Ends the series a random moment after its first game finished, the locks
# let go a second into the ending when asked.
end_part_way() {
  local way=$1 release=${2:-} lost=0
  start_xvfb
  new_folder "$game"
  keep_learning_files
  hold_locks
  start_series 1000
  wait_until 60 finished_at_least 1 || fail "$way: no game finished"
  sleep "$((RANDOM % 3)).$((RANDOM % 10))"
  end_series "$way" "$release"
  stop_xvfb
  learned
  case $way in kill-client | lose-display) lost=1 ;; esac
  if [ -n "$release" ]; then
    check_ending 0 0 landed landed "$lost"
  else
    check_ending "$records" "$records" kept kept "$lost"
  fi
  echo "$way${release:+, locks let go}: $(describe_try)"
  ((${#faults[@]} == 0)) || fail "$way${release:+ with the locks let go}: ${faults[*]}"
}

trap 'stop_lanes; end_everything' EXIT
for way in $all_endings; do
  start_lane "$way" end_part_way "$way"
done
start_lane released end_part_way term release
wait_lanes
echo PASS
