# Sourced after xvfb.sh by the scripts that end a computer-against-itself
# series of the real game while another process holds both learning files'
# locks: the game in a folder of its own, the lock holders, the ending, and
# the checks of what the ending left. A check names each fault it finds in
# $faults, so a test can fail on any and a bench can count them by kind.

held_locks_dir=$(dirname "${BASH_SOURCE[0]}")
data1=VRTLNB8X8DATA1.TXT
data2=VRTLNB8X8DATA2.TXT
display_line="vortelan: the connection to the display was lost"
# The ending waits a few seconds for each lock, after a game's own wait.
ending_limit=30
closer=${closer:-}
file_limit=""
preload=""
dead_stderr=""

# A fresh folder with the game and a record in each learning file.
new_folder() {
  folder="$work/game"
  rm -rf "$folder" && mkdir "$folder"
  cp "$1" "$folder/vortelan"
  local hashes && hashes=$(printf '#%.0s' {1..64})
  printf '"%s","D1",5,1\r\n' "$hashes" >"$folder/$data1"
  printf '"%s","E1",4,1\r\n' "$hashes" >"$folder/$data2"
}
# What the learning files hold before the game, for the checks; a FIFO is left alone.
keep_learning_files() {
  local i
  for i in 1 2; do
    rm -f "$work/before$i"
    [ -p "$folder/VRTLNB8X8DATA$i.TXT" ] || cp "$folder/VRTLNB8X8DATA$i.TXT" "$work/before$i"
  done
}

holders=()
hold_locks() {
  local f
  for f in $data1 $data2; do
    rm -f "$work/$f.held"
    (flock -x 9 && : >"$work/$f.held" && exec sleep 1000) 9>>"$folder/$f" >/dev/null 2>&1 &
    holders+=($!)
  done
  wait_until 10 test -e "$work/$data1.held" -a -e "$work/$data2.held" || fail "the locks were not taken"
}
let_locks_go() {
  ((${#holders[@]})) || return 0
  kill "${holders[@]}" 2>/dev/null || true
  wait "${holders[@]}" 2>/dev/null || true
  holders=()
}
end_everything() {
  let_locks_go
  if [ -n "$program_pid" ]; then kill -9 "$program_pid" 2>/dev/null || true; fi
  stop_xvfb
  cleanup
}
trap end_everything EXIT

keys() {
  xdotool mousemove 512 384 windowfocus "$window"
  xdotool "$@"
}
games_file() { echo "$folder/LASTGAMESSAVED.TXT"; }
moved() { [ -s "$(games_file)" ]; }
finished_games() {
  local n
  n=$(grep -c -- '^ ---' "$(games_file)" 2>/dev/null) || true
  echo "${n:-0}"
}
finished_at_least() { (($(finished_games) >= $1)); }

# Starts the game, under a file-size limit of $file_limit kB when set, with
# $preload preloaded when set, and with a standard error whose reader has
# gone when $dead_stderr is set; then a series of $1 games of the computer
# against itself at play speed 1.
start_series() {
  : >"$program_err"
  (
    if [ -n "$file_limit" ]; then ulimit -f "$file_limit"; fi
    if [ -n "$dead_stderr" ]; then
      exec 2> >(:)
      wait $!
    fi
    # A background job starts with SIGINT ignored; the game is started from a terminal.
    exec env --default-signal=HUP,INT,TERM ${preload:+LD_PRELOAD="$preload"} "$folder/vortelan"
  ) >/dev/null 2>"$program_err" &
  program_pid=$!
  window=""
  wait_until 60 find_window || fail "the game window did not appear"
  sleep 1
  local answer
  # Title, games, speed, game type, match mode.
  for answer in "" "$1" 1 2 ""; do
    if [ -n "$answer" ]; then keys type -- "$answer"; fi
    keys key Return
    sleep 0.4
  done
  wait_until 30 moved || fail "the series did not start"
}

# Ends the game in the way named (`quit`: Q at the series' end, then a key);
# with `release`, the locks go a second later. Sets $status (or "hang") and
# $took, the seconds from the ending to the exit.
end_series() {
  local way=$1 release=${2:-} start=$EPOCHREALTIME
  if [ "$way" = quit ]; then
    keys type Q
    keys key Return
    sleep 0.5
    keys key space
  else
    end_program "$way" "$closer"
  fi
  if [ -n "$release" ]; then
    sleep 1
    let_locks_go
  fi
  status=0
  if wait_until "$ending_limit" program_ended; then
    wait "$program_pid" || status=$?
  else
    status=hang
    kill -9 "$program_pid" 2>/dev/null || true
    wait "$program_pid" 2>/dev/null || true
  fi
  program_pid=""
  took=$(awk -v a="$start" -v b="$EPOCHREALTIME" 'BEGIN { printf "%.1f", b - a }')
  let_locks_go
}

# The records each learning file must get from the games finished in
# LASTGAMESSAVED.TXT, in $work/learned1 and learned2; sets $records (per
# file), $won and $finished.
learned() {
  : >"$work/learned1"
  : >"$work/learned2"
  read -r records won finished < <(LC_ALL=C awk -v x_out="$work/learned1" -v o_out="$work/learned2" \
    -f "$held_locks_dir/learned_records.awk" "$(games_file)" 2>/dev/null || echo "0 0 0")
}

# Checks what the ending left. $1 and $2: the records the records line must
# name for X's and O's file (0: not named); $3 and $4 for each file: `landed`
# (its records after what it held), `kept` (as it was) or `fifo`; $5: 1 when
# the display was lost. Sets $faults.
check_ending() {
  local lost=$5 want=""
  faults=()
  local told="learned records could not be written to"
  if (($1 > 0 && $2 > 0)); then
    want="vortelan: $1 $told $data1, $2 to $data2"
  elif (($1 > 0)); then
    want="vortelan: $1 $told $data1"
  elif (($2 > 0)); then
    want="vortelan: $2 $told $data2"
  fi
  local expected_status=0
  if [ -n "$want" ] || [ "$lost" = 1 ]; then expected_status=1; fi
  [ "$status" = "$expected_status" ] || faults+=("status-$status")

  # What a standard error whose reader has gone would have said is not known.
  [ -z "$dead_stderr" ] || { check_files "$3" "$4"; return; }
  local named displayed others line
  named=$(grep -c 'learned records could not be written' "$program_err" || true)
  displayed=$(grep -cxF "$display_line" "$program_err" || true)
  others=$(grep -v 'learned records could not be written' "$program_err" | grep -cvxF "$display_line" || true)
  line=$(grep -m 1 'learned records could not be written' "$program_err" || true)
  if [ -n "$want" ] && ((named == 0)); then
    faults+=(records-unsaid)
  elif [ -z "$want" ] && ((named > 0)); then
    faults+=(records-named)
  elif ((named > 1)); then
    faults+=(records-line-repeated)
  elif [ -n "$want" ] && [ "$line" != "$want" ]; then
    local counts
    counts=$(sed -nE "s/^vortelan: ([0-9]+) learned records could not be written to $data1, ([0-9]+) to $data2\$/\1 \2/p" <<<"$line")
    if [ -n "$counts" ] && [ "${counts% *}" != "${counts#* }" ]; then faults+=(counts-unequal); else faults+=(count-wrong); fi
  fi
  ((displayed == (lost == 1 ? 1 : 0))) || faults+=("display-lines-$displayed")
  ((others == 0)) || faults+=(other-stderr)
  check_files "$3" "$4"
}

# Checks each learning file, as check_ending's $3 and $4 say, adding to $faults.
check_files() {
  local files=("$1" "$2") i
  for i in 1 2; do
    local file="$folder/VRTLNB8X8DATA$i.TXT"
    case ${files[i - 1]} in
      fifo) [ -p "$file" ] || faults+=("file$i-not-fifo") ;;
      kept) cmp -s "$file" "$work/before$i" || faults+=("file$i-touched") ;;
      landed)
        if ! cat "$work/before$i" "$work/learned$i" | cmp -s - "$file"; then
          # A block ends at weight 1: more or fewer of them than won games tells which way it went.
          local blocks
          blocks=$(tail -n +"$(($(wc -l <"$work/before$i") + 1))" "$file" | grep -c ',1,1.$' || true)
          if ((blocks > won)); then
            faults+=("file$i-block-extra")
          elif ((blocks < won)); then
            faults+=("file$i-block-missing")
          else
            faults+=("file$i-blocks")
          fi
        fi
        ;;
    esac
  done
}

# Tries in lanes of their own, each with its own X server, all at once: most
# of a try is waiting. `start_lane NAME COMMAND...` runs the command in a
# lane; wait_lanes prints each lane's log and fails naming those that failed.
lanes=()
start_lane() {
  local name=$1
  shift
  (
    work="$work/$name"
    mkdir "$work"
    program_err="$work/program.err"
    trap end_everything EXIT
    trap 'exit 1' INT TERM HUP
    "$@"
  ) >"$work/$name.log" 2>&1 &
  lanes+=("$!:$name")
}
stop_lanes() {
  local lane
  for lane in "${lanes[@]}"; do kill "${lane%%:*}" 2>/dev/null || true; done
  wait 2>/dev/null || true
}
wait_lanes() {
  local lane failed=()
  for lane in "${lanes[@]}"; do
    wait "${lane%%:*}" || failed+=("${lane#*:}")
    cat "$work/${lane#*:}.log"
  done
  ((${#failed[@]} == 0)) || fail "failed: ${failed[*]}"
}

# One line on what a try saw.
describe_try() {
  echo "status $status after $took s; $won won of $finished finished games, $records records a file;" \
    "stderr: $(tr '\n' '|' <"$program_err"); faults: ${faults[*]:-none}"
}
