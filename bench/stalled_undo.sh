#!/usr/bin/env bash
# Two copies of the game in one folder play type-2 series at play speed 1 at
# once, in two windows under one Xvfb. Copy A fails part way through every
# FAIL_EVERY-th learning-file append and stalls STALL_MS before undoing it
# (failing_writes.c); copy B writes plainly. Meanwhile B, kept from the lock
# longer than its 1 s wait, may append anyway, and A's late undo then cuts
# B's block away. For each program given and each run: the lines and whole
# blocks of each learning file, lines that are not whole records, runs of
# weights that do not count down to 1, how many of B's (and A's) whole
# writes the files no longer hold, A's failed appends and stalled undos, and
# both exit statuses and stderr; then the totals.
#   stalled_undo.sh <vortelan> [<vortelan> ...]
# RUNS=n runs per program (6); GAMES=n games a series (12); STALL_MS (1300)
# and FAIL_EVERY (3) go to the preload; LIMIT=s ends a series that still
# writes after s seconds (240); KEEP=folder keeps each run's files and
# logged writes there.
set -euo pipefail
[ $# -gt 0 ] || { echo "usage: $0 <vortelan> ..." >&2; exit 2; }
runs=${RUNS:-6}
games=${GAMES:-12}
limit=${LIMIT:-240}
export STALL_MS=${STALL_MS:-1300} FAIL_EVERY=${FAIL_EVERY:-3}
here=$(dirname "$(realpath "$0")")
source "$here/../tests/e2e/xvfb.sh" gcc python3
gcc -O2 -shared -fPIC -o "$work/failing_writes.so" "$here/failing_writes.c" -ldl

# xvfb.sh ends one program; B is ended here.
pid_b=""
trap '[ -z "$pid_b" ] || kill -9 "$pid_b" 2>/dev/null || true; cleanup' EXIT

window_of() {
  local w=""
  for _ in $(seq 200); do
    w=$(xdotool search --onlyvisible --pid "$1" 2>/dev/null | head -n 1 || true)
    [ -n "$w" ] && break
    sleep 0.1
  done
  [ -n "$w" ] || fail "no window for pid $1"
  echo "$w"
}
k() { local w=$1; shift; xdotool mousemove 512 384 windowfocus "$w"; xdotool "$@"; }
# Up to the last Return, so that both series can start together.
set_up_series() {
  sleep 1; k "$1" key Return; sleep 0.5
  k "$1" type -- "$games"; k "$1" key Return; sleep 0.3
  k "$1" type -- "1"; k "$1" key Return; sleep 0.3
  k "$1" type -- "2"; k "$1" key Return; sleep 0.3
}
sizes() { { stat -c %s "$1"/VRTLNB8X8DATA1.TXT "$1"/VRTLNB8X8DATA2.TXT 2>/dev/null || true; } | tr '\n' ' '; }
# SIGTERM, then SIGKILL after 20 s; `ended` says the status and the seconds
# to the exit.
ended=""
end_copy() {
  local pid=$1 start=$EPOCHREALTIME status=0 n
  kill -TERM "$pid" 2>/dev/null || true
  for ((n = 0; n < 400; n++)); do kill -0 "$pid" 2>/dev/null || break; sleep 0.05; done
  if kill -0 "$pid" 2>/dev/null; then kill -9 "$pid"; fi
  wait "$pid" || status=$?
  ended=$(awk -v s="$status" -v a="$start" -v b="$EPOCHREALTIME" 'BEGIN { printf "%s after %.1f s", s, b - a }')
}

# What the files hold against what each copy wrote whole. A block is told by
# its bytes; a block both copies wrote alike counts as many times as written,
# and a missing one as B's first.
cat >"$work/tally.py" <<'EOF'
import os, re, sys
folder, log, pid_a, pid_b = sys.argv[1:5]
record = re.compile(rb'"[#XO]{64}","[A-H][1-8]",(-?[0-9]+),1\r')
out, lost = [], {pid_a: 0, pid_b: 0}
for name in ("VRTLNB8X8DATA1.TXT", "VRTLNB8X8DATA2.TXT"):
    path = os.path.join(folder, name)
    data = open(path, "rb").read() if os.path.exists(path) else b""
    lines = data.split(b"\n")
    if lines and lines[-1] == b"":
        lines.pop()
    else:
        lines[-1:] = [lines[-1] + b"?"] if lines else []  # no line end: not whole
    bad = whole = torn = 0
    prev = None  # weight of the line before, within a run
    for line in lines:
        m = record.fullmatch(line)
        if not m:
            bad += 1
            if prev is not None:
                torn += 1
            prev = None
            continue
        w = int(m.group(1))
        if prev is not None and w != prev - 1:
            torn += 1  # the run before stopped short of 1
        if w == 1:
            whole += 1
            prev = None
        else:
            prev = w
    if prev is not None:
        torn += 1
    written = {}
    for entry in os.listdir(log):
        pid, _, file = entry.split(".", 2)
        if file == name:
            bytes_ = open(os.path.join(log, entry), "rb").read()
            written.setdefault(bytes_, []).append(pid)
    for bytes_, pids in written.items():
        missing = max(0, len(pids) - data.count(bytes_))
        from_b = min(missing, pids.count(pid_b))
        lost[pid_b] += from_b
        lost[pid_a] += missing - from_b
    writes = {p: sum(pids.count(p) for pids in written.values()) for p in (pid_a, pid_b)}
    out.append(f"{name[-5]}: {len(lines)} lines, {whole} blocks, {bad} not whole, {torn} torn, "
               f"writes A {writes[pid_a]} B {writes[pid_b]}")
print("; ".join(out) + f"; lost B {lost[pid_b]} A {lost[pid_a]}")
EOF

build=0
for game in "$@"; do
  build=$((build + 1))
  runs_with_loss=0; lost_total=0; lost_a_total=0; stalls_total=0; not_whole_total=0; torn_total=0
  for ((run = 1; run <= runs; run++)); do
    start_xvfb
    folder="$work/run$run"; log="$work/log$run"
    rm -rf "$folder" "$log"; mkdir "$folder" "$log"; cp "$game" "$folder/vortelan"
    FAILING_WRITES_LOG="$log" LD_PRELOAD="$work/failing_writes.so" \
      env --default-signal=HUP,INT,TERM "$folder/vortelan" >/dev/null 2>"$work/a.err" &
    program_pid=$!
    FAIL_EVERY=0 FAILING_WRITES_LOG="$log" LD_PRELOAD="$work/failing_writes.so" \
      env --default-signal=HUP,INT,TERM "$folder/vortelan" >/dev/null 2>"$work/b.err" &
    pid_b=$!
    window_a=$(window_of "$program_pid"); window_b=$(window_of "$pid_b")
    set_up_series "$window_a"; set_up_series "$window_b"
    k "$window_a" key Return; k "$window_b" key Return
    # Done once neither file has grown for 4 s.
    start=$SECONDS; last=""; still=$SECONDS
    while ((SECONDS - start < limit)); do
      now=$(sizes "$folder")
      [ "$now" != "$last" ] && { last=$now; still=$SECONDS; }
      [ -n "$now" ] && ((SECONDS - still >= 4)) && break
      sleep 0.2
    done
    ((SECONDS - start < limit)) || echo "$game run $run: still writing after $limit s" >&2
    played=$((SECONDS - start - 4))
    a=$program_pid; b=$pid_b
    end_copy "$program_pid"; program_pid=""; status_a=$ended
    end_copy "$pid_b"; pid_b=""; status_b=$ended
    stop_xvfb
    tally=$(python3 "$work/tally.py" "$folder" "$log" "$a" "$b")
    failed=$(grep -c "then ENOSPC" "$work/a.err" || true)
    stalls=$(grep -c "undo stalled" "$work/a.err" || true)
    echo "$game run $run ($played s): $tally; A failed $failed appends, stalled $stalls undos; exit A $status_a, B $status_b"
    grep -v "^failing_writes: " "$work/a.err" | sed 's/^/  A stderr: /' | head -n 5 || true
    grep -v "^failing_writes: " "$work/b.err" | sed 's/^/  B stderr: /' | head -n 5 || true
    sum() { grep -oE "[0-9]+ $1" <<<"$tally" | awk '{ n += $1 } END { print n + 0 }'; }
    lost=$(sed -E 's/.*lost B ([0-9]+).*/\1/' <<<"$tally")
    ((lost == 0)) || runs_with_loss=$((runs_with_loss + 1))
    lost_total=$((lost_total + lost)); stalls_total=$((stalls_total + stalls))
    lost_a_total=$((lost_a_total + $(sed -E 's/.* A ([0-9]+)$/\1/' <<<"$tally")))
    not_whole_total=$((not_whole_total + $(sum "not whole"))); torn_total=$((torn_total + $(sum torn)))
    if [ -n "${KEEP:-}" ]; then
      mkdir -p "$KEEP"; cp -r "$folder" "$KEEP/build$build-run$run"; cp -r "$log" "$KEEP/build$build-log$run"
    fi
  done
  echo "$game: B lost $lost_total blocks in $runs_with_loss of $runs runs, A $lost_a_total;" \
    "$not_whole_total lines not whole, $torn_total torn runs; $stalls_total stalled undos" \
    "(STALL_MS=$STALL_MS FAIL_EVERY=$FAIL_EVERY GAMES=$games)"
done
