# Replays the finished games of LASTGAMESSAVED.TXT (those closed by their
# separator line) and writes the records that each won one gives X's
# learning file to x_out and O's to o_out, in the order the game appends
# them. Prints "<records per file> <won games> <finished games>".
#   awk -v x_out=FILE -v o_out=FILE -f learned_records.awk LASTGAMESSAVED.TXT
BEGIN { moves = 0; records = 0; won = 0; finished = 0; ORS = "\r\n" }
{ sub(/\r$/, "") }
/^ -+$/ { finish(); next }
match($0, /MOVTYPN = [XO]/) {
  mark = substr($0, RSTART + 10, 1)
  if (!match($0, /MOVMADE = [A-H][1-8]/)) next
  cell = substr($0, RSTART + 10, 2)
  moves++
  board[8 * (index("ABCDEFGH", substr(cell, 1, 1)) - 1) + substr(cell, 2, 1) - 1] = mark
  move[moves] = cell
  mover[moves] = mark
  key[moves] = position()
}
END { close(x_out); close(o_out); printf "%d %d %d\n", records, won, finished }

# Column by column from A, each from row 1 up; "#" for an empty cell.
function position(   i, k) {
  k = ""
  for (i = 0; i < 64; i++) k = k (board[i] == "" ? "#" : board[i])
  return k
}
function swapped(k) {
  gsub(/X/, "x", k); gsub(/O/, "X", k); gsub(/x/, "O", k)
  return k
}
function four(mark,   c, r, d, i, dc, dr, ok) {
  split("0 1 1 1", dc, " "); split("1 0 1 -1", dr, " ")
  for (c = 0; c < 8; c++) for (r = 0; r < 8; r++) for (d = 1; d <= 4; d++) {
    ok = 1
    for (i = 0; i < 4 && ok; i++) {
      if (c + i * dc[d] > 7 || r + i * dr[d] < 0 || r + i * dr[d] > 7) ok = 0
      else if (board[8 * (c + i * dc[d]) + r + i * dr[d]] != mark) ok = 0
    }
    if (ok) return 1
  }
  return 0
}
# Three records for each move of the winner back from the last, the
# weights counting down to 1; after an even number of moves one more for
# the second move.
function finish(   n, size, j, t, p, k, w, i) {
  n = moves
  if (n > 0) finished++
  # A game stops at its first four, so only the last mover can hold one.
  if (n >= 2 && four(mover[n])) {
    won++
    size = n % 2 == 0 ? 3 * (n - 2) / 2 + 1 : 3 * (n - 1) / 2
    records += size
    w = size
    for (j = 0; j < size; j++) {
      t = n - 1 - 2 * int(j / 3)
      p = j % 3
      if (p == 0) k = key[t]
      else if (n % 2 == 0) k = p == 1 ? key[t - 1] : swapped(key[t - 1])
      else k = p == 1 ? swapped(key[t]) : swapped(key[t - 1])
      print "\"" (mover[n] == "X" ? k : swapped(k)) "\",\"" move[t + 1] "\"," w ",1" > x_out
      print "\"" (mover[n] == "O" ? k : swapped(k)) "\",\"" move[t + 1] "\"," w ",1" > o_out
      w--
    }
  }
  moves = 0
  for (i = 0; i < 64; i++) delete board[i]
}
