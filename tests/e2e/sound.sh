#!/usr/bin/env bash
# The sounds through a real sound server: a private PulseAudio with a null sink whose monitor
# is recorded while the game runs. A player's win sounds for the whole clip; a second win while
# the first still sounds cuts the first off; the mixer lists the stream under the game's name.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/pulse.sh"

RATE=22050
REC=$WORK/rec.raw
start_pulse $RATE

parec --device=krk_test.monitor --format=u8 --rate=$RATE --channels=1 --latency-msec=20 --raw >"$REC" 2>"$WORK/parec.log" &
PIDS+=($!)
for _ in $(seq 100); do [ -s "$REC" ] && break; sleep 0.05; done
[ -s "$REC" ] || fail "nothing recorded from the null sink"

# The player starts, against the plain computer.
mkdir -p "$XDG_CONFIG_HOME/krakelino"
printf '[Config]\r\nStart=0\r\nModus=0\r\n' >"$XDG_CONFIG_HOME/krakelino/KRK.Ini"
start_x
start_game

# The device opens after the first paint and stays open: the mixer names its stream.
wait_stream

# ---- Playing --------------------------------------------------------------------------------

LINES=(123 456 789 147 258 369 159 357)
WIN="Rudi Ratlos!"

# Position in the recording, in samples (one byte each).
pos() { stat -c %s "$REC"; }

# Waits until the recording reaches sample $1.
wait_rec() { for _ in $(seq 200); do [ "$(pos)" -ge "$1" ] && return 0; sleep 0.05; done; fail "the recording stalls"; }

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

# Plays one game from a fresh board. Sets RESULT to the title of its result box (left open) and
# WON_AT to the recording position at the winning press. With "quick", the third ring goes
# where it wins without looking first; a refused press there (the computer took the cell) is
# closed and the game played on as usual.
play_game() {
  local quick=${1:-} b=......... cell before n
  RESULT=""
  while :; do
    cell=$(choose "$b")
    before=$(count "$b" O)
    b=${b:0:cell-1}O${b:cell}
    n=$(pos)
    press "$cell"
    if has_line "$b" O; then
      for _ in $(seq 200); do
        xdotool search --onlyvisible --name "^$WIN\$" >/dev/null 2>&1 && { RESULT=$WIN; WON_AT=$n; return 0; }
        if xdotool search --onlyvisible --name '^Fehler$' >/dev/null 2>&1; then
          [ -n "$quick" ] || fail "a press on a free cell was refused"
          xdotool key Return
          wait_gone Fehler
          for _ in $(seq 50); do b=$(look); [ "$(count "$b" 123)" -ge 2 ] && break; done
          quick=""
          continue 2
        fi
        sleep 0.02
      done
      fail "no result after a winning press"
    fi
    if [ "$(count "$b" .)" = 0 ]; then RESULT="Tja, tja..."; break; fi
    # In a hurry, the second ring is followed by the third at once.
    if [ -n "$quick" ] && [ "$before" = 1 ]; then
      cell=$(choose "$b")
      has_line "${b:0:cell-1}O${b:cell}" O && continue
    fi
    # The computer answers within the press; wait until the window shows both stones.
    for _ in $(seq 100); do
      b=$(look)
      [ "$(count "$b" O)" -gt "$before" ] && [ "$(count "$b" 123)" -gt "$before" ] && break
      sleep 0.02
    done
    [ "$(count "$b" 123)" -gt "$before" ] || fail "no answer from the computer: $b"
    if has_line "$b" C; then RESULT=Krakelino!; break; fi
  done
  wait_window "$RESULT" >/dev/null
}

close_result() {
  xdotool key Return
  wait_gone "$RESULT"
}

# Any game the player does not win: its box closed and its sound (if any) over.
settle() {
  close_result
  [ "$RESULT" = Krakelino! ] && wait_rec $(($(pos) + 3 * RATE))
  return 0
}

# Non-silent stretches of the recording between samples $1 and $2, pauses under a tenth of a
# second bridged: one "start length" pair a line, in samples from $1.
spans() {
  head -c "$2" "$REC" | tail -c +$(($1 + 1)) | od -An -v -tu1 -w1 |
    awk -v gap=$((RATE / 10)) '
      { if ($1 > 130 || $1 < 126) { if (s < 0 || NR - 1 - e > gap) { if (s >= 0) print s, e - s + 1; s = NR - 1 } e = NR - 1 } }
      BEGIN { s = -1 } END { if (s >= 0) print s, e - s + 1 }'
}

secs() { awk -v n="$1" -v r=$RATE 'BEGIN { printf "%.3f", n / r }'; }
between() { awk -v x="$1" -v lo="$2" -v hi="$3" 'BEGIN { exit !(x >= lo && x <= hi) }'; }

# ---- One win, heard to its end -----------------------------------------------------------------

for _ in $(seq 6); do
  play_game
  [ "$RESULT" = "$WIN" ] && break
  settle
done
[ "$RESULT" = "$WIN" ] || fail "no player's win in six games"
first=$WON_AT
wait_rec $((first + 5 * RATE / 2))
close_result
mapfile -t s < <(spans "$first" $((first + 5 * RATE / 2)))
[ ${#s[@]} = 1 ] || fail "one sound expected after the win, heard ${#s[@]} (start, length in samples): ${s[*]}"
read -r start len <<<"${s[0]}"
alone=$(secs "$len")
between "$alone" 1.55 1.85 || fail "the win sounded for $alone s"
between "$(secs "$start")" 0 0.5 || fail "the sound started $(secs "$start") s after the press"

# ---- A second win while the first still sounds -----------------------------------------------

pair=""
# Two wins that quick take a few tries, the more on a busy machine.
for _ in $(seq 10); do
  play_game
  if [ "$RESULT" != "$WIN" ]; then settle; continue; fi
  a=$WON_AT
  close_result
  play_game quick
  if [ "$RESULT" != "$WIN" ] || [ $((WON_AT - a)) -ge $((6 * RATE / 5)) ]; then
    settle
    wait_rec $(($(pos) + 2 * RATE))
    continue
  fi
  z=$WON_AT
  # Long enough to hear two whole clips one after the other, were the first not cut off.
  wait_rec $((a + 4 * RATE))
  close_result
  mapfile -t s < <(spans "$a" $((a + 4 * RATE)))
  [ ${#s[@]} = 1 ] || fail "one unbroken sound expected over both wins, heard ${#s[@]} (start, length in samples): ${s[*]}"
  read -r start len <<<"${s[0]}"
  pair=$(secs "$len")
  gap=$(secs $((z - a)))
  # Cut off: the second clip starts where the first is, so the whole is the gap plus one clip.
  between "$(secs "$start")" 0 0.5 || fail "the first sound started $(secs "$start") s after the press"
  between "$pair" 1.55 3.2 || fail "the two wins sounded for $pair s"
  between "$pair" "$(awk -v g="$gap" 'BEGIN { print g + 1.55 }')" "$(awk -v g="$gap" 'BEGIN { print g + 1.85 }')" ||
    fail "wins $gap s apart sounded for $pair s: not the second clip in full after the first cut off"
  break
done
[ -n "$pair" ] || fail "no two quick player's wins in a row in ten tries"

xdotool windowactivate --sync "$MAIN" key alt+F4
wait_exit
echo "e2e sound: passed (one win: $alone s; wins $gap s apart: $pair s)"
