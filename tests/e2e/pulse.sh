# A private PulseAudio for one test, after lib.sh, and the steps of hearing the game through it.
# GAME is the test build whose computer always takes the first free cell (FirstChoiceRandom.h):
# the games played here are known before they are played, and the player's line always wins.

RATE=22050

# The settings of the games played here, written afresh: the player starts, against the plain
# computer.
write_plain_settings() { write_ini '[Config]' Start=0 Modus=0; }

# The start of a test that hears the game's wins: the server with its sink recorded from now
# on, then the game, with the settings above, up on an X server of its own.
start_recorded_game() {
  start_pulse "$RATE"
  start_rec
  write_plain_settings
  start_x
  start_game
}

# The server itself (start_pulse, stop_pulse, has_stream, sink_state) is started by lib.sh, as
# the benchmarks start it.

# Watches the mixer in the background from now on, until stop_watch: once it lists a stream of
# the game, runs the command $1 (if any) at once and then makes $WORK/stream-seen. The stream
# lives only while the sound plays, and a busy machine may show the result box, which the test
# waits for, late into that: what must happen while it sounds is done by the watch itself.
start_watch() {
  local action=${1:-}
  rm -f "$WORK/stream-seen"
  # Bounded as every wait is: a watch that outlives its test's longest wait has missed the stream.
  (if wait_until 300 stream_listed; then
    [ -z "$action" ] || eval "$action"
    : >"$WORK/stream-seen"
  fi) &
  WATCH_PID=$!
  PIDS+=($WATCH_PID)
}
stop_watch() {
  kill "$WATCH_PID" 2>/dev/null || true
  wait "$WATCH_PID" 2>/dev/null || true
}
# Waits until the watch has seen the game's stream ($1 says when).
wait_seen() {
  wait_until 60 test -e "$WORK/stream-seen" || fail "$1: the mixer listed no stream named Krakelino"
}

# Waits until the mixer lists the game's stream: its sound device is open.
wait_stream() {
  wait_until 30 has_stream ||
    fail "no sink input named Krakelino: $(grep -E 'application.name|media.name' "$WORK/sink-inputs.txt" | tr -d '\t' | tr '\n' ' ')"
}

# Waits until the game has no stream left and the sink is no longer running ($1 says when).
wait_sink_idle() {
  wait_until 60 sink_left ||
    fail "$1: the game keeps a stream on the sink (sink $(sink_state)): $(grep -E 'application.name|media.name|Corked' "$WORK/sink-inputs.txt" | tr -d '\t' | tr '\n' ' ')"
}

# Whether the game has no stream on the sink and the sink no longer runs.
sink_left() { ! has_stream && [ "$(sink_state)" != RUNNING ]; }

# ---- Recording the sink ---------------------------------------------------------------------

REC=$WORK/rec.raw

# Records the sink's monitor into REC (one byte a sample), afresh.
start_rec() {
  parec --device=krk_test.monitor --format=u8 --rate=$RATE --channels=1 --latency-msec=20 --raw >"$REC" 2>>"$WORK/parec.log" &
  PIDS+=($!)
  wait_until 30 test -s "$REC" || fail "nothing recorded from the null sink"
}

# Position in the recording, in samples.
pos() { stat -c %s "$REC"; }

# Waits until the recording reaches sample $1.
wait_rec() {
  wait_until 60 recorded "$1" || fail "the recording stalls"
}
recorded() { [ "$(pos)" -ge "$1" ]; }

# Non-silent stretches of the recording between samples $1 and $2, pauses under a quarter of
# a second bridged: one "start length" pair a line, in samples from $1. On a loaded machine the
# stream of a sound can run dry for a moment; the sink then plays silence, up to about a
# tenth of a second at a time, and the sound comes out that much longer but still in one piece.
# CLIP_MAX allows for that (a clip of 1.7 s came out as 2.23 s at a load of 48 on 8 cores) and
# stays under two whole clips one after the other (3.1 s at least), which a sound played twice
# would give.
CLIP_MAX=2.9
spans() {
  head -c "$2" "$REC" | tail -c +$(($1 + 1)) | od -An -v -tu1 -w1 |
    awk -v gap=$((RATE / 4)) '
      { if ($1 > 130 || $1 < 126) { if (s < 0 || NR - 1 - e > gap) { if (s >= 0) print s, e - s + 1; s = NR - 1 } e = NR - 1 } }
      BEGIN { s = -1 } END { if (s >= 0) print s, e - s + 1 }'
}

secs() { awk -v n="$1" -v r=$RATE 'BEGIN { printf "%.3f", n / r }'; }
between() { awk -v x="$1" -v lo="$2" -v hi="$3" 'BEGIN { exit !(x >= lo && x <= hi) }'; }

# Waits until the recording from sample $1 on holds a sound that has ended (a second of silence
# after it), or 20 s of recording without one; sets HEARD to its spans (see spans), one an
# element. How soon the sound starts is for the benchmark (bench/idle.sh) to measure: a busy
# machine may delay it, and the player still hears the whole sound after the press.
wait_heard() {
  HEARD=()
  WAIT_STEP=0.1 wait_until 120 heard_out "$1" || fail "the recording stalls"
}
# One look for wait_heard.
heard_out() {
  local now start len
  now=$(pos)
  mapfile -t HEARD < <(spans "$1" "$now")
  if [ ${#HEARD[@]} -gt 0 ]; then
    read -r start len <<<"${HEARD[-1]}"
    [ $((now - $1 - start - len)) -ge $RATE ] && return 0
  fi
  [ $((now - $1)) -ge $((20 * RATE)) ]
}

# Whether the recording holds any sound in the second before sample $1.
silent_before() {
  local from=$(($1 - RATE))
  [ "$from" -ge 0 ] || from=0
  [ -z "$(spans "$from" "$1")" ]
}

# ---- Playing to a win -------------------------------------------------------------------------

LINES=(123 456 789 147 258 369 159 357)
WIN="Rudi Ratlos!"

# The cell to play on board $1: one that wins, else one that blocks, else the one with the most
# open lines through it (own stones counting extra).
choose() {
  local b=$1 want l i c o k free best=0 score s
  for want in O C; do
    for l in "${LINES[@]}"; do
      o=0 k=0 free=0
      for i in 0 1 2; do
        c=${l:i:1}
        case ${b:c-1:1} in O) o=$((o + 1)) ;; [123]) k=$((k + 1)) ;; .) free=$c ;; esac
      done
      if [ "$free" -gt 0 ] && { { [ $want = O ] && [ $o = 2 ]; } || { [ $want = C ] && [ $k = 2 ]; }; }; then
        echo "$free"; return
      fi
    done
  done
  score=-1
  for c in 5 1 3 7 9 2 4 6 8; do
    [ "${b:c-1:1}" = . ] || continue
    s=0
    for l in "${LINES[@]}"; do
      case $l in *$c*) ;; *) continue ;; esac
      o=0 k=0
      for i in 0 1 2; do case ${b:${l:i:1}-1:1} in O) o=$((o + 1)) ;; [123]) k=$((k + 1)) ;; esac; done
      [ $k = 0 ] && s=$((s + 1 + 2 * o))
    done
    [ $s -gt $score ] && { score=$s; best=$c; }
  done
  echo "$best"
}

# Whether board $1 shows three in a line of player ($2 = O) or computer ($2 = C).
has_line() {
  local b=$1 l i n
  for l in "${LINES[@]}"; do
    n=0
    for i in 0 1 2; do
      case ${b:${l:i:1}-1:1} in O) [ $2 = O ] && n=$((n + 1)) ;; [123]) [ $2 = C ] && n=$((n + 1)) ;; esac
    done
    [ $n = 3 ] && return 0
  done
  return 1
}

# The board as board() reads it, through a picture format quicker to write.
look() {
  import -window "$MAIN" "$WORK/shot.ppm" 2>/dev/null
  "$READER" "$WORK/shot.ppm"
}

press() { xdotool mousemove --window "$MAIN" $((50 + 100 * (($1 - 1) % 3))) $((50 + 100 * (($1 - 1) / 3))) click 1; }

# The board $1 with the test build's answer to it: a cross on the first free cell.
foresee() {
  local b=$1 free
  free=$(expr index "$b" .)
  [ "$free" -gt 0 ] && b=${b:0:free-1}1${b:free}
  echo "$b"
}

# Plays one game from a fresh board, against the plain computer with the player starting, each
# answer of the computer read back from the window. Sets RESULT to the title of its result box
# (left open) and WON_AT to the recording position at the winning press (with no recording
# running, 0).
play_game() {
  local b=......... cell before n
  RESULT=""
  while :; do
    cell=$(choose "$b")
    before=$(count "$b" O)
    b=${b:0:cell-1}O${b:cell}
    n=$(pos 2>/dev/null || echo 0)
    press "$cell"
    if has_line "$b" O; then
      wait_won "$b"
      WON_AT=$n
      return 0
    fi
    if [ "$(count "$b" .)" = 0 ]; then RESULT="Tja, tja..."; break; fi
    # The computer answers within the press; wait until the window shows both stones.
    WAIT_STEP=0.02 wait_until 30 both_stones "$before" || true
    b=$LOOKED
    [ "$(count "$b" 123)" -gt "$before" ] || fail "no answer from the computer: $b"
    if has_line "$b" C; then RESULT=Krakelino!; break; fi
  done
  wait_window "$RESULT" >/dev/null
}

# Whether the window shows more than $1 stones of each side; LOOKED is the board it shows.
both_stones() {
  LOOKED=$(look 2>/dev/null || true)
  [ "$(count "$LOOKED" O)" -gt "$1" ] && [ "$(count "$LOOKED" 123)" -gt "$1" ]
}

# Waits for the player's result box after a winning press (board $1 as the test has it).
wait_won() {
  WAIT_STEP=0.02 wait_until 30 won_shows "$1" || fail "no result after a winning press: $(look)"
}
# One look for wait_won: true once the player's box shows; a refusal fails the test.
won_shows() {
  local title
  title=$(xdotool search --onlyvisible --name "^($WIN|Fehler)\$" getwindowname 2>/dev/null | head -n1 || true)
  case $title in
    "$WIN") RESULT=$WIN; return 0 ;;
    Fehler) fail "a press on a free cell was refused: $1" ;;
  esac
  return 1
}

# The cells of a game won against the test build's computer, worked out from its foreseen
# answers, one a word.
planned_win() {
  local b=......... cell cells=()
  while :; do
    cell=$(choose "$b")
    cells+=("$cell")
    b=${b:0:cell-1}O${b:cell}
    has_line "$b" O && break
    [ "$(count "$b" .)" = 0 ] && fail "no win against the first-choice computer: $b"
    b=$(foresee "$b")
    has_line "$b" C && fail "the first-choice computer wins: $b"
  done
  echo "${cells[*]}"
}

# Plays the cells $@ of a fresh board in one go, as quick as the X server takes the presses,
# and waits for the player's result box. Sets RESULT; the winning press lies between the
# recording positions WON_FROM, before the presses went out, and WON_AT, after.
play_cells() {
  local args=() c
  for c in "$@"; do
    args+=(mousemove --window "$MAIN" $((50 + 100 * ((c - 1) % 3))) $((50 + 100 * ((c - 1) / 3))) click 1)
  done
  WON_FROM=$(pos)
  xdotool "${args[@]}"
  WON_AT=$(pos)
  wait_won "the cells $*"
}

close_result() {
  xdotool key Return
  wait_gone "$RESULT"
}

# Any game the player does not win: its box closed and, while recording, its sound (if any)
# over. Asks nothing of the server, which may be a stopped one.
settle() {
  close_result
  if [ "$RESULT" = Krakelino! ] && [ -s "$REC" ]; then wait_rec $(($(pos) + 3 * RATE)); fi
  return 0
}

# Plays to a player's win, leaving its box open: against the test build's computer the
# player's line is never blocked, so the first game is won.
play_to_win() {
  play_game
  [ "$RESULT" = "$WIN" ] || fail "the game against the first-choice computer ended with '$RESULT', not the player's win"
}

# Plays to a player's win and hears it out: after the press, one sound, lasting the whole clip.
# Sets HEARD_AFTER (seconds from the press to the sound, for the log) and HEARD_FOR; $1 says
# which win.
hear_win() {
  local first start len
  start_watch
  play_to_win
  first=$WON_AT
  wait_heard "$first"
  stop_watch
  close_result
  # While it sounded, the mixer named the game's stream.
  [ -e "$WORK/stream-seen" ] || fail "$1: the mixer listed no stream named Krakelino while the win sounded"
  silent_before "$first" || fail "$1: a sound before the winning press: $(spans $((first > RATE ? first - RATE : 0)) "$first" | xargs)"
  [ ${#HEARD[@]} = 1 ] || fail "$1: one sound expected after the win, heard ${#HEARD[@]} (start, length in samples): ${HEARD[*]}"
  read -r start len <<<"${HEARD[0]}"
  HEARD_FOR=$(secs "$len")
  HEARD_AFTER=$(secs "$start")
  between "$HEARD_FOR" 1.55 "$CLIP_MAX" || fail "$1: the win sounded for $HEARD_FOR s"
}
