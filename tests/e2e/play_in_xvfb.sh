#!/usr/bin/env bash
# The real program in a virtual X server, played with xdotool as a user plays it:
# title, counts, menus, a short human-against-human game with refused answers and
# keys, the statistics, a restart, the same series again, the quit question and
# the final key. The screen is read
# from screenshots as a map of lit character cells and compared with the text
# that must stand there; then the files the game left are checked byte for byte.
# Two more runs close the window at a prompt and during a long busy pause, and
# a last one plays a series while another program holds the learning files' locks.
#
#   play_in_xvfb.sh <vortelan> <close_window> <folder for the screenshots>
set -euo pipefail

game=$1
closer=$2
keep=$3

source "$(dirname "$0")/xvfb.sh" import convert xwininfo
mkdir -p "$keep"
rm -f "$keep"/*.png
start_xvfb

# --- The program in a folder of its own, started from another folder: its files must land beside it.
folder="$work/game"
mkdir "$folder"
cp "$game" "$folder/vortelan"
hashes=$(printf '#%.0s' {1..64})
printf '"%s","D1",5,1\r\n' "$hashes" >"$folder/VRTLNB8X8DATA1.TXT"
printf '"%s","E1",4,1\r\n' "$hashes" >"$folder/VRTLNB8X8DATA2.TXT"
printf 'from an earlier run\r\n' | tee "$folder/LASTGAMESSAVED.TXT" >"$folder/LASTBOARDSSAVED.TXT"

start_game() {
  env -C / "$folder/vortelan" >"$work/game.out" 2>"$program_err" &
  program_pid=$!
  window=""
  wait_until 60 find_window || fail "the game window did not appear"
}
# Fails unless the game ends within the seconds given with status 0.
expect_clean_exit() {
  local limit=$1 status=0 start=$EPOCHREALTIME
  wait_until "$limit" program_ended || fail "the game did not end within $limit s after $2"
  wait "$program_pid" || status=$?
  program_pid=""
  [ "$status" -eq 0 ] || fail "the game ended with status $status after $2"
  echo "the game ended $(awk -v a="$start" -v b="$EPOCHREALTIME" 'BEGIN { printf "%.2f", b - a }') s after $2"
}

keys() {
  xdotool mousemove 512 384 windowfocus "$window"
  xdotool "$@"
}
type_text() { keys type --delay "${2:-15}" -- "$1"; }
press() { keys key --delay 15 "$@"; }

# --- Reading the screen. A cell is lit when its top 14 pixel rows hold any lit
# pixel: every printable glyph does, the blinking cursor (the bottom two rows) does not.
blank_line=$(printf '.%.0s' {1..80})
shot_mask() {
  local draw=() r
  for ((r = 0; r < 30; r++)); do draw+=(-draw "rectangle 0,$((r * 16 + 14)) 639,$((r * 16 + 15))"); done
  convert "$1" -crop 640x480+192+144 +repage -alpha off -colorspace Gray +antialias -fill black "${draw[@]}" \
    -scale '80x30!' -depth 8 txt:- |
    awk -F'[,:(]' 'NR > 1 { lit[$2, $1] = ($4 + 0 > 0) }
         END { for (y = 0; y < 30; y++) { s = ""; for (x = 0; x < 80; x++) s = s (lit[y, x] ? "#" : "."); print s } }'
}
# The mask of a screen of text (stdin: lines, a longer one going on in the
# next row as the screen wraps it; up to 30 rows, the rest are empty).
text_mask() {
  awk -v blank="$blank_line" '
    { do {
        if (++rows > 30) next
        s = ""
        for (i = 1; i <= 80; i++) { c = substr($0, i, 1); s = s ((c == "" || c == " ") ? "." : "#") }
        print s
        $0 = substr($0, 81)
      } while (length($0) > 0) }
    END { for (i = rows; i < 30; i++) print blank }'
}
# Waits until the window shows the text of the file given; keeps the last screenshot as <name>.png.
expect_screen() {
  local name=$1 expected=$2
  text_mask <"$expected" >"$work/expected.mask"
  local end=$((SECONDS + 30))
  while :; do
    import -window root "$work/shot.png" 2>/dev/null || true
    if [ -s "$work/shot.png" ]; then
      shot_mask "$work/shot.png" >"$work/actual.mask"
      cmp -s "$work/actual.mask" "$work/expected.mask" && break
    fi
    if ((SECONDS >= end)); then
      cp "$work/shot.png" "$keep/$name.failed.png" 2>/dev/null || true
      echo "--- expected lit cells, then the lit cells shown:" >&2
      cat "$work/expected.mask" >&2
      echo >&2
      cat "$work/actual.mask" >&2
      fail "the screen '$name' did not appear"
    fi
    sleep 0.2
  done
  cp "$work/shot.png" "$work/$name.png"
}
keep_shot() { cp "$work/$1.png" "$keep/$1.png"; }

# --- The screens the game must show.
empty_lines() { local i; for ((i = 0; i < $1; i++)); do echo; done; }
title_screen() {
  local q7 && q7=$(printf 'Q7%.0s' {1..30})
  empty_lines 2
  printf '%10s%s\n' '' "$q7"
  empty_lines 2
  printf '%9s%s\n' '' '             { THE K.T.V VORTELAN PROGRAM V(8X8) }  '
  empty_lines 2
  printf '%9s%s\n' '' '            ( THE STRONGEST PROGRAM IN THE WORLD! ) '
  empty_lines 2
  printf '%9s%s\n' '' '              VERSION 24/04/2024 + { RISKY+ MODE } '
  empty_lines 2
  printf '%9s%s\n' '' '             + { TURBO LEARN! } + { PERFECT-AI } '
  empty_lines 2
  printf '%9s%s\n' '' '                BY, [K][T][V] COMPUTER SOFTWARE. '
  empty_lines 2
  printf '%9s%s\n' '' '   Enjoy this Milestone of a program... Leopold.K.Vance :) '
  empty_lines 2
  printf '%10s%s\n' '' "$q7"
  empty_lines 1
  echo " PRESS (ENTER) TO START PROGRAM! ? $1"
}
prompt_screen() {
  empty_lines 2
  echo "$1"
}
game_type_menu() {
  local hashes78 && hashes78=$(printf '#%.0s' {1..78})
  empty_lines 2
  echo " $hashes78 "
  empty_lines 2
  echo "                               <( THE ENGINE ROOM )> "
  empty_lines 2
  echo "           HUMAN(O) V ZEPHRAXI(X) = 1    :   ZEPHRAXI(O) V ZEPHRAXI(X) = 2 "
  empty_lines 1
  echo "           RANDOM(O) V ZEPHRAXI(X) = 3   :   HUMAN(O) V HUMAN(X) = 4 "
  empty_lines 2
  echo " $hashes78 "
  empty_lines 1
  echo "                          ENTER THE GAME TYPE... ? $1"
}

declare -A board=()
move_count=0
last_move=""
row_line() {
  local r=$1 c line
  line="     A$r= ${board[A$r]:-   }"
  for c in B C D E F G H; do line+="  $c$r= ${board[$c$r]:-   }"; done
  printf '%s' "$line"
}
board_screen() {
  local r
  empty_lines 2
  for r in 8 7 6 5 4 3 2 1; do
    row_line "$r"
    echo
    empty_lines 2
  done
}
# The board with the last-move line and the move prompt of a side, and what is typed.
turn_screen() {
  board_screen
  echo "  LAST MOVE = ($last_move) HUMAN($1) MOVE! ENTER (A-H) & (1-8) FOR YOUR MOVE ? $2"
}
# The position key after the moves so far, X and O exchanged when asked.
declare -a keys_after=()
position_key() {
  local key="" column row
  for column in A B C D E F G H; do
    for row in 1 2 3 4 5 6 7 8; do
      local item=${board[$column$row]:-" "}
      key+=$([ "$item" = " " ] && echo "#" || echo "${item:0:1}")
    done
  done
  echo "$key"
}
declare -a moves=()
record_move() {
  local cell=$1 mark=$2
  move_count=$((move_count + 1))
  board[$cell]=$(printf '%s%02d' "$mark" "$move_count")
  last_move=$(printf '%s%s%02d' "$cell" "$mark" "$move_count")
  moves+=("$cell")
  keys_after[move_count]=$(position_key)
}

# --- No display: one line on stderr and a failure status.
status=0
env -u DISPLAY -u WAYLAND_DISPLAY -u XDG_RUNTIME_DIR "$folder/vortelan" >"$work/nodisplay.out" 2>"$work/nodisplay.err" ||
  status=$?
[ "$status" -ne 0 ] || fail "without a display the game must fail"
[ "$(wc -l <"$work/nodisplay.err")" -eq 1 ] || fail "without a display: $(cat "$work/nodisplay.err")"
grep -q "display" "$work/nodisplay.err" || fail "without a display: $(cat "$work/nodisplay.err")"
[ ! -s "$work/nodisplay.out" ] || fail "without a display nothing goes to stdout"

# --- Run 1: a series of one game of type 4, a restart, the same series again, the end.
check_window() {
  local geometry x y w h
  geometry=$(xwininfo -id "$window")
  x=$(awk '/Absolute upper-left X/ { print $NF }' <<<"$geometry")
  y=$(awk '/Absolute upper-left Y/ { print $NF }' <<<"$geometry")
  w=$(awk '/Width:/ { print $NF }' <<<"$geometry")
  h=$(awk '/Height:/ { print $NF }' <<<"$geometry")
  [ "$w x $h at $x,$y" = "640 x 480 at 192,144" ] || fail "window is $w x $h at $x,$y"
}

count_prompt=" ENTER HOW MANY GAMES TO PLAY ? "
speed_prompt=" ENTER THE PLAY SPEED (ENTER) = DEFAULT 123456789 ? "
first_prompt=" ENTER WHO MOVES FIRST!  HUMAN(O) = O  HUMAN(X) = X  ? "
quit="          PRESS (ENTER) FOR A NEW GAME OR (Q) TO QUIT! ? "
stats_1="          WINS(O) = 0   WINS(X) = 1   DRAWS = 0   GAMES = 1 "

# Moves as typed, the side, the cell played ("" for a refused answer).
play() {
  local typed=$1 side=$2 cell=$3 shown=${4:-$1}
  type_text "$typed"
  turn_screen "$side" "$shown" >"$work/text"
  expect_screen "typed_$move_count" "$work/text"
  press Return
  if [ -n "$cell" ]; then record_move "$cell" "$side"; fi
}

# From the title screen to the quit question, with the learned-record count it must show.
play_series() {
  board=()
  moves=()
  keys_after=()
  move_count=0
  last_move=""

  title_screen "" >"$work/text"
  expect_screen title "$work/text"
  keep_shot title
  check_window
  title_screen "any text" >"$work/text"
  type_text "any text"
  expect_screen title_typed "$work/text"
  press Return

  prompt_screen "$count_prompt" >"$work/text"
  expect_screen games "$work/text"
  press Escape Up F1 Tab ctrl+c shift  # keys without a character: refused
  type_text "-x,1"  # the x and the comma are refused keys of a number
  prompt_screen "$count_prompt-1" >"$work/text"
  expect_screen games_typed "$work/text"
  press Return  # -1 games: asked again on a cleared screen
  prompt_screen "$count_prompt" >"$work/text"
  expect_screen games_again "$work/text"
  type_text "1"
  press Return

  prompt_screen "$speed_prompt" >"$work/text"
  expect_screen speed "$work/text"
  type_text "1"
  press Return

  game_type_menu "" >"$work/text"
  expect_screen menu "$work/text"
  type_text "4"
  press Return

  prompt_screen "$first_prompt" >"$work/text"
  expect_screen first_mover "$work/text"
  type_text "x"
  press Return

  turn_screen X "" >"$work/text"
  expect_screen board_empty "$work/text"

  play d1 X D1
  turn_screen O "" >"$work/text"
  expect_screen board_1 "$work/text"
  play E1 O E1
  play D2 X D2
  play "e,2" O E2 e2  # a comma is refused in a text outside quotes
  play '"d3"' X D3    # a quoted answer counts without its quotes
  play h5 O ""        # not a playable cell: the board again, the same question
  turn_screen O "" >"$work/text"
  expect_screen board_refused "$work/text"
  play E4 O ""        # not playable yet
  turn_screen O "" >"$work/text"
  expect_screen board_in_play "$work/text"
  keep_shot board_in_play
  type_text "E5"
  press BackSpace BackSpace
  play E3 O E3
  play D4 X D4        # four in column D

  stats_2="          LAST MOVE = ($last_move)  LAST RESULT = (X)WIN!  LEARN(TT) = $1 "
  { board_screen; echo "$stats_1"; echo "$stats_2"; echo "$quit"; } >"$work/text"
  expect_screen statistics "$work/text"
  keep_shot statistics
}

start_game
play_series 10
press Return  # not Q: everything starts again from the title screen, statistics cleared
play_series 19
type_text "q"
# Enter on the last scrolling row moves the screen up by one row.
{ board_screen | tail -n +2; echo "$stats_1"; echo "$stats_2"; echo "${quit}q"; echo; echo "Press any key to continue"; } \
  >"$work/text"
press Return
expect_screen press_any_key "$work/text"
press space
expect_clean_exit 10 "the final key"
[ ! -s "$program_err" ] || fail "the game wrote to stderr"

# --- The files of run 1, byte for byte where the game fixes every byte: the record
# files hold the second series, the learning files both.
crlf() { printf '%s\r\n' "$@"; }
{
  crlf " GAMEPLD = 1 "
  for r in 8 7 6 5 4 3 2 1; do
    crlf "" "$(row_line "$r")"
  done
  crlf " $(printf -- '-%.0s' {1..77})"
} >"$work/boards.expected"
cmp "$folder/LASTBOARDSSAVED.TXT" "$work/boards.expected" || fail "boards record file"

games_file="$folder/LASTGAMESSAVED.TXT"
[ "$(wc -l <"$games_file")" -eq 8 ] || fail "games record file: $(wc -l <"$games_file") lines"
for ((m = 1; m <= 7; m++)); do
  mark=$([ $((m % 2)) -eq 1 ] && echo X || echo O)
  line=$(sed -n "${m}p" "$games_file")
  pattern="^ GAMEPLD = 1  :  MOVENUM =  $m  :  MOVTYPN = $mark :  MOVMADE = ${moves[m - 1]} : \(O\)SCORE = [ 0-9]{3}\.[0-9]{3} : \(X\)SCORE = [ 0-9]{3}\.[0-9]{3}"$'\r'"$"
  [[ $line =~ $pattern ]] || fail "games record line $m: $line"
done
[ "$(sed -n 8p "$games_file")" = " $(printf -- '-%.0s' {1..106})"$'\r' ] || fail "games separator line"

swap() { tr XO OX <<<"$1"; }
learned() {  # the records of X's win as played; the keys swapped for O's file
  local u weight=9 key
  for ((u = 7; u >= 3; u -= 2)); do
    for key in "${keys_after[u - 1]}" "$(swap "${keys_after[u - 1]}")" "$(swap "${keys_after[u - 2]}")"; do
      [ "$1" = O ] && key=$(swap "$key")
      crlf "\"$key\",\"${moves[u - 1]}\",$weight,1"
      weight=$((weight - 1))
    done
  done
}
{ crlf "\"$hashes\",\"D1\",5,1"; learned X; learned X; } >"$work/data1.expected"
{ crlf "\"$hashes\",\"E1\",4,1"; learned O; learned O; } >"$work/data2.expected"
cmp "$folder/VRTLNB8X8DATA1.TXT" "$work/data1.expected" || fail "X's learning file"
cmp "$folder/VRTLNB8X8DATA2.TXT" "$work/data2.expected" || fail "O's learning file"

# --- Run 2: the window closed while a prompt waits; files untouched.
sums() { (cd "$folder" && sha256sum ./*.TXT); }
before=$(sums)
start_game
title_screen "" >"$work/text"
expect_screen title_again "$work/text"
type_text "$(printf 'x%.0s' {1..300})" 5  # a paste beyond what an answer holds
title_screen "$(printf 'x%.0s' {1..255})" >"$work/text"
expect_screen title_pasted "$work/text"
press Return
prompt_screen "$count_prompt" >"$work/text"
expect_screen games_before_close "$work/text"
"$closer" "$window"
expect_clean_exit 10 "the close at a prompt"
[ "$before" = "$(sums)" ] || fail "closing at a prompt changed the files"

# --- Run 3: the window closed while the program counts a long busy pause.
start_game
title_screen "" >"$work/text"
expect_screen title_third "$work/text"
press Return
prompt_screen "$count_prompt" >"$work/text"
expect_screen games_third "$work/text"
type_text "1"
press Return
prompt_screen "$speed_prompt" >"$work/text"
expect_screen speed_third "$work/text"
type_text "9000000000000"
press Return
game_type_menu "" >"$work/text"
expect_screen menu_third "$work/text"
type_text "2"
press Return
mode_prompt=" NEW! FOR MATCH MODE (ENTER = YES) FOR RISKY+ MODE (ENTER (R) ? "
prompt_screen "$mode_prompt" >"$work/text"
expect_screen mode_third "$work/text"
press Return
# The first thinking line of either computer player stands under the empty board.
board=()
{ board_screen; echo "  LAST MOVE = () ZEPHRAXI(X) THINKING!....GMS( 1 ) LAST(GM) "; } >"$work/text"
expect_screen thinking "$work/text"
"$closer" "$window"
expect_clean_exit 10 "the close during a busy pause"
[ ! -s "$folder/LASTGAMESSAVED.TXT" ] || fail "closing during a pause: a move was recorded"
cmp "$folder/VRTLNB8X8DATA1.TXT" "$work/data1.expected" || fail "closing during a pause changed X's learning file"

# --- Run 4: another program holds both learning files' locks through a series
# and past its end: the files stay as they were, and the end names what could
# not be written, with status 1.
holders=()
for f in VRTLNB8X8DATA1.TXT VRTLNB8X8DATA2.TXT; do
  (flock -x 9 && exec sleep 1000) 9>>"$folder/$f" &
  holders+=($!)
done
learning_sums() { (cd "$folder" && sha256sum VRTLNB8X8DATA?.TXT); }
before=$(learning_sums)
start_game
title_screen "" >"$work/text"
expect_screen title_fourth "$work/text"
press Return
prompt_screen "$count_prompt" >"$work/text"
expect_screen games_fourth "$work/text"
type_text "4"
press Return
prompt_screen "$speed_prompt" >"$work/text"
expect_screen speed_fourth "$work/text"
type_text "1"
press Return
game_type_menu "" >"$work/text"
expect_screen menu_fourth "$work/text"
type_text "2"
press Return
prompt_screen "$mode_prompt" >"$work/text"
expect_screen mode_fourth "$work/text"
press Return
series_over() { [ "$(grep -c -- "-----" "$folder/LASTGAMESSAVED.TXT")" -ge 4 ]; }
wait_until 60 series_over || fail "the series under held locks did not end"
sleep 1
[ "$before" = "$(learning_sums)" ] || fail "a learning file changed while another program held its lock"
type_text "Q"
press Return
sleep 0.5
press space
wait_until 20 program_ended || fail "the game did not end with the locks held"
status=0
wait "$program_pid" || status=$?
program_pid=""
kill "${holders[@]}"
[ "$status" -eq 1 ] || fail "the game ended with status $status with records left unwritten"
# Four games of the computer against itself: a draw in each is far too rare to allow for.
grep -Eq '^vortelan: [0-9]+ learned records could not be written to VRTLNB8X8DATA1.TXT, [0-9]+ to VRTLNB8X8DATA2.TXT$' \
  "$program_err" || fail "no word of the records left unwritten"
[ "$before" = "$(learning_sums)" ] || fail "a learning file changed at the end while another program held its lock"

echo "PASS: screenshots in $keep"
