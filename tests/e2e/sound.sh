#!/usr/bin/env bash
# The sounds through a real sound server: a private PulseAudio with a null sink whose monitor
# is recorded while the game runs. A player's win sounds for the whole clip, the first after
# start-up as well as one after the game has sat idle; a second win while the first still
# sounds cuts the first off; the mixer lists the stream under the game's name while it sounds;
# between sounds the game keeps no stream on the sink. The game is the test build whose computer
# always takes the first free cell: the player wins every game.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/pulse.sh"

start_recorded_game

# Up and painted, and nothing asked of the sound server yet.
wait_sink_idle "before any sound"

# ---- One win, heard to its end -----------------------------------------------------------------

hear_win "the first win"
alone=$HEARD_FOR first_after=$HEARD_AFTER
wait_sink_idle "after the first win"

# ---- A second win while the first still sounds -----------------------------------------------

# Two wins in a row, the second won as quick as the machine lets the test: its rings are placed
# in one go on the answers foreseen. At any speed the player hears the second sound whole
# after its press, and nothing more than the two. When the second win comes while the first
# sound has a good part of its clip to go, that one is cut off: one unbroken sound, shorter
# than two whole clips one after the other. A machine too busy for that within a few tries
# leaves the cut-off to sound_tests (SoundTest.ANewSoundCutsOffTheOneStillPlaying), which plays
# the two sounds on a device at its own pace.
plan=$(planned_win)
cut=""
for try in 1 2 3; do
  play_game
  [ "$RESULT" = "$WIN" ] || fail "a game of the test build ended with '$RESULT'"
  a=$WON_AT
  close_result
  play_cells $plan
  z0=$WON_FROM z=$WON_AT
  wait_heard "$a"
  close_result
  [ ${#HEARD[@]} -gt 0 ] || fail "no sound after two wins"
  read -r start len <<<"${HEARD[0]}"
  read -r last_start last_len <<<"${HEARD[-1]}"
  # How long the first sound had played at the second winning press, at most; and how long
  # the sound went on after that press, at least.
  played=$(secs $((z - a - start)))
  after=$(secs $((last_start + last_len - (z0 - a))))
  total=$(secs $((last_start + last_len - start)))
  sounded=$(secs $(( $(printf '%s\n' "${HEARD[@]}" | awk '{ n += $2 } END { print n }') )))
  echo "try $try: wins $(secs $((z - a))) s apart, the first sound $played s in at the second: ${HEARD[*]}" >&2
  [ ${#HEARD[@]} -le 2 ] || fail "more than the two sounds after two wins (start, length in samples): ${HEARD[*]}"
  between "$after" 1.55 100 || fail "the sound ended $after s after the second winning press: not the second clip in full"
  # A third sound would add a whole clip to the two: 4.65 s at least.
  between "$sounded" 0 4.6 || fail "two wins sounded for $sounded s, more than two clips: ${HEARD[*]}"
  if between "$played" -100 1.0; then
    [ ${#HEARD[@]} = 1 ] || fail "one unbroken sound expected over both wins, heard ${#HEARD[@]} (start, length in samples): ${HEARD[*]}"
    between "$total" 0 3.1 || fail "a win $played s into the first sound: both sounds in full, $total s, the first not cut off"
    cut="a win $played s into the first sound cut it off: $total s"
    break
  fi
  wait_sink_idle "after two wins"
done
[ -n "$cut" ] || cut="the second win came more than a second into the first sound in every try"
wait_sink_idle "after the two wins"

# ---- The next win, after the sink has gone idle again -------------------------------------------

hear_win "the win after the sink went idle"
again=$HEARD_FOR again_after=$HEARD_AFTER
wait_sink_idle "after the last win"

xdotool windowactivate --sync "$MAIN" key alt+F4
wait_exit
echo "e2e sound: passed (first win: $alone s, from $first_after s after the press; $cut;" \
  "after idle: $again s, from $again_after s after the press)"
