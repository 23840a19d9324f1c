#!/usr/bin/env bash
# Every way the window can end while a file is being written: the close
# button, the window destroyed by another client, the client killed off the
# display, the display gone, and SIGHUP, SIGINT and SIGTERM. Each must let the
# write in progress finish, so the file then holds whole blocks only, and then
# do the ending's own work; when that fails, the status is 1.
#
#   end_in_xvfb.sh <ending_probe> <close_window>
set -euo pipefail

probe=$1
closer=$2

source "$(dirname "$0")/xvfb.sh"

writing() { grep -q writing "$work/probe.out" 2>/dev/null; }

# The blocks of the probe, 1 to n, as it writes them.
blocks() {
  awk -v n="$1" 'BEGIN { for (b = 1; b <= n; b++) for (l = 1; l <= 50; l++) printf "block %d line %d\r\n", b, l }'
}

# Ends the probe in the way named, while a block is half written, and checks
# the status and the files. PROBE_FINISH_FAILS and PROBE_BUSY pass to the probe.
end_during_write() {
  local way=$1 status=0
  start_xvfb
  rm -rf "$work/folder" && mkdir "$work/folder"
  : >"$work/probe.out"
  # A background job starts with SIGINT ignored; the game is started from a terminal.
  env --default-signal=HUP,INT,TERM "$probe" "$work/folder" >"$work/probe.out" 2>"$program_err" &
  program_pid=$!
  wait_until 60 find_window || fail "$way: the probe's window did not appear"
  wait_until 60 writing || fail "$way: the probe did not write"
  local start=$EPOCHREALTIME
  end_program "$way" "$closer"
  wait_until 10 program_ended || fail "$way: the probe did not end within 10 s"
  wait "$program_pid" || status=$?
  program_pid=""
  local took
  took=$(awk -v a="$start" -v b="$EPOCHREALTIME" 'BEGIN { printf "%.2f", b - a }')
  case $way in
    kill-client | lose-display)
      grep -q "vortelan: the connection to the display was lost" "$program_err" ||
        fail "$way: no word of the lost display (status $status)"
      ;;
    *) [ "$status" -eq "$([ -n "${PROBE_FINISH_FAILS:-}" ] && echo 1 || echo 0)" ] ||
      fail "$way: ended with status $status" ;;
  esac
  grep -q finished "$work/folder/FINISHED.TXT" 2>/dev/null || fail "$way: the ending's work was not done"
  if [ -n "${PROBE_FINISH_FAILS:-}" ]; then
    grep -q "ending_probe: the ending's work failed" "$program_err" || fail "$way: no word of the failed work"
  fi
  local file="$work/folder/ENDINGS.TXT" lines
  lines=$(wc -l <"$file")
  blocks $((lines / 50)) | cmp -s - "$file" || fail "$way: the file holds a torn block ($lines lines)"
  echo "$way: status $status, ended $took s after the ending, $((lines / 50)) whole blocks"
  stop_xvfb
}

for way in $all_endings; do
  end_during_write "$way"
done
# The ending's work failing, on the program thread and, when that is busy,
# on the window's.
PROBE_FINISH_FAILS=1 end_during_write close
PROBE_FINISH_FAILS=1 PROBE_BUSY=1 end_during_write term
PROBE_FINISH_FAILS=1 end_during_write lose-display

# Started with SIGHUP ignored (nohup), the game outlives its terminal.
start_xvfb
rm -rf "$work/folder" && mkdir "$work/folder"
env --ignore-signal=HUP "$probe" "$work/folder" >"$work/probe.out" 2>"$program_err" &
program_pid=$!
wait_until 60 find_window || fail "nohup: the probe's window did not appear"
kill -HUP "$program_pid"
sleep 0.5
program_ended && fail "nohup: SIGHUP ended the probe"
"$closer" "$window"
wait_until 10 program_ended || fail "nohup: the probe did not end after the close"
echo "nohup: SIGHUP left alone"
stop_xvfb
echo PASS
