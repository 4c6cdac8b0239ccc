#!/usr/bin/env bash
# The sounds through a real sound server: a private PulseAudio with a null sink whose monitor
# is recorded while the game runs. A player's win sounds for the whole clip, the first after
# start-up as well as one after the game has sat idle; a second win while the first still
# sounds cuts the first off; the mixer lists the stream under the game's name while it sounds;
# between sounds the game keeps no stream on the sink.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/pulse.sh"

start_pulse $RATE
start_rec

# The player starts, against the plain computer.
mkdir -p "$XDG_CONFIG_HOME/krakelino"
printf '[Config]\r\nStart=0\r\nModus=0\r\n' >"$XDG_CONFIG_HOME/krakelino/KRK.Ini"
start_x
start_game

# Up and painted, and nothing asked of the sound server yet.
wait_sink_idle "before any sound"

# ---- One win, heard to its end -----------------------------------------------------------------

hear_win "the first win"
alone=$HEARD_FOR first_after=$HEARD_AFTER
wait_sink_idle "after the first win"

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
  between "$pair" 1.55 3.45 || fail "the two wins sounded for $pair s"
  between "$pair" "$(awk -v g="$gap" 'BEGIN { print g + 1.55 }')" "$(awk -v g="$gap" -v m="$CLIP_MAX" 'BEGIN { print g + m }')" ||
    fail "wins $gap s apart sounded for $pair s: not the second clip in full after the first cut off"
  break
done
[ -n "$pair" ] || fail "no two quick player's wins in a row in ten tries"
wait_sink_idle "after the two wins"

# ---- The next win, after the sink has gone idle again -------------------------------------------

hear_win "the win after the sink went idle"
again=$HEARD_FOR again_after=$HEARD_AFTER
wait_sink_idle "after the last win"

xdotool windowactivate --sync "$MAIN" key alt+F4
wait_exit
echo "e2e sound: passed (first win: $alone s, from $first_after s after the press; wins $gap s apart: $pair s;" \
  "after idle: $again s, from $again_after s after the press)"
