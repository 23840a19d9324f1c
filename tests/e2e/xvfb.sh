# Sourced by the window's end-to-end scripts: a scratch folder, a virtual X
# server, the cleanup of what they started, and failing with the stderr of
# the program under test.

for tool in Xvfb xdotool "$@"; do
  command -v "$tool" >/dev/null || { echo "SKIP: $tool is missing (./test.sh installs it)"; exit 77; }
done

work=$(mktemp -d)
xvfb_pid=""
program_pid=""
program_err="$work/program.err"
cleanup() {
  if [ -n "$program_pid" ]; then kill -9 "$program_pid" 2>/dev/null || true; fi
  if [ -n "$xvfb_pid" ]; then kill "$xvfb_pid" 2>/dev/null || true; fi
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 1' INT TERM HUP

fail() {
  echo "FAIL: $*" >&2
  if [ -s "$program_err" ]; then echo "--- the program's stderr:" >&2; cat "$program_err" >&2; fi
  exit 1
}

# Runs a test again and again until it holds or the seconds are up.
wait_until() {
  local limit=$1
  shift
  local end=$((SECONDS + limit))
  until "$@"; do
    ((SECONDS < end)) || return 1
    sleep 0.05
  done
}

# -displayfd picks a free display and says which when ready.
start_xvfb() {
  rm -f "$work/display"
  Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
  xvfb_pid=$!
  wait_until 20 test -s "$work/display" || fail "Xvfb did not start: $(cat "$work/xvfb.log")"
  DISPLAY=":$(head -n 1 "$work/display")"
  export DISPLAY
}
# A server that has not gone some seconds after TERM is killed, so that no
# cleanup waits on it for ever.
stop_xvfb() {
  [ -n "$xvfb_pid" ] || return 0
  kill "$xvfb_pid" 2>/dev/null || true
  wait_until 10 xvfb_gone || kill -9 "$xvfb_pid" 2>/dev/null || true
  wait "$xvfb_pid" 2>/dev/null || true
  xvfb_pid=""
}
xvfb_gone() { ! kill -0 "$xvfb_pid" 2>/dev/null; }

# The visible window of the program under test, once there is one.
window=""
find_window() {
  window=$(xdotool search --onlyvisible --pid "$program_pid" 2>/dev/null | head -n 1 || true)
  [ -n "$window" ]
}
program_ended() { ! kill -0 "$program_pid" 2>/dev/null; }

# Every way the window can end while the program runs, for end_program.
all_endings="close destroy kill-client lose-display hup int term"
# Ends the program in the way named, as the user, another client or the
# system would; `close` sends the close button's message through $2.
end_program() {
  case $1 in
    close) "$2" "$window" ;;
    destroy) xdotool windowclose "$window" ;;
    kill-client) xdotool windowkill "$window" ;;
    lose-display) stop_xvfb ;;
    hup) kill -HUP "$program_pid" ;;
    int) kill -INT "$program_pid" ;;
    term) kill -TERM "$program_pid" ;;
  esac
}

export ASAN_OPTIONS=detect_leaks=0  # the X and D-Bus libraries keep memory until exit
