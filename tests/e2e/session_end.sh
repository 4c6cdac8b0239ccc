#!/usr/bin/env bash
# A session that ends by signal keeps the run: SIGTERM, SIGHUP and SIGINT save once, silently,
# and end the program with exit code 0, also while a box of the game is open. A save that is
# refused ends it with exit code 1 and a line on standard error, no box.
source "$(dirname "$0")/lib.sh"
write_ini '[Config]' Start=0 Modus=1 '[Stand]' Siege_KRK=3 Siege_Spieler=4 Unentschieden=5
start_x

# Sends signal $1 and waits, with a bound that only catches a hang, for the game to end with
# exit code $2.
end_by() {
  kill -"$1" "$GAME_PID"
  ends_with "$@"
}
# The same, for a signal $1 already sent.
ends_with() {
  local rc=0
  WAIT_STEP=0.025 wait_until 30 game_ended || fail "the game is still running 30 s after SIG$1 ($3)"
  wait "$GAME_PID" || rc=$?
  [ "$rc" = "$2" ] || fail "SIG$1 ($3): exit code $rc, not $2; $(cat "$WORK/game.log")"
}

# ---- SIGTERM after a changed mode and a finished game ----------------------------------------
start_game
xdotool windowactivate --sync "$MAIN" key ctrl+u
play_to_result "Rudi Ratlos!" "Krakelino!" "Tja, tja..."
end_by TERM 0 "after a game"
[ "$(ini_value Modus)" = 0 ] || fail "the changed mode was not saved: Modus=$(ini_value Modus)"
[ "$(ini_games)" = 13 ] || fail "the finished game was not counted: $(ini_games) games"

# ---- SIGTERM with the "Fehler" box open --------------------------------------------------------
start_game
xdotool windowactivate --sync "$MAIN" key ctrl+u
click_cell 5
b=$(board)
for i in 1 2 3 4 5 6 7 8 9; do case ${b:i-1:1} in [123]) taken=$i ;; esac; done
click_cell "$taken"
wait_window Fehler >/dev/null
end_by TERM 0 "Fehler box open"
[ "$(ini_value Modus)" = 1 ] || fail "the mode was not saved with the Fehler box open: Modus=$(ini_value Modus)"

# ---- SIGHUP with a result box open -------------------------------------------------------------
start_game
play_until_result "Rudi Ratlos!" "Krakelino!" "Tja, tja..."
end_by HUP 0 "result box open"
[ "$(ini_games)" = 14 ] || fail "the game of the open result box was not counted: $(ini_games) games"

# ---- SIGINT with the name box open -------------------------------------------------------------
start_game
xdotool windowactivate --sync "$MAIN" key ctrl+u
open_menu
xdotool key n n Return
wait_window "Dein Name..." >/dev/null
xdotool type --delay 20 "Zora"
end_by INT 0 "name box open"
[ "$(ini_value Modus)" = 0 ] || fail "the mode was not saved with the name box open: Modus=$(ini_value Modus)"
[ -z "$(ini_value Spieler_Name | grep Zora)" ] || fail "the name box's text counted as given"

# ---- SIGTERM with the About box open -----------------------------------------------------------
start_game
xdotool windowactivate --sync "$MAIN" key ctrl+u ctrl+p
wait_window "Über Krakelino..." >/dev/null
end_by TERM 0 "About box open"
[ "$(ini_value Modus)" = 1 ] || fail "the mode was not saved with the About box open: Modus=$(ini_value Modus)"

# ---- SIGTERM right at the start -----------------------------------------------------------------
# No code of the program runs before its main (the dynamic loader's few milliseconds): the first
# moment it can answer a signal is when SIGTERM is caught, main's first step. Sent then and a few
# moments later, while the toolkit and the window are still starting, it ends the game every
# time with exit code 0 and the settings as they were, never death by the signal.
caught() { # pid: the program has exec'd and catches SIGTERM
  local key mask
  [ "/proc/$1/exe" -ef "$GAME" ] || return 1
  while read -r key mask; do
    [ "$key" = SigCgt: ] && { (((0x$mask >> 14) & 1)); return; }
  done <"/proc/$1/status"
  return 1
}
before="$(ini_value Modus) $(ini_games)"
early=0
for offset in 0 0 0 0 0 0.01 0.02 0.04 0.06 0.08; do
  "$GAME" >"$WORK/game.log" 2>&1 &
  GAME_PID=$!
  PIDS+=($GAME_PID)
  # Looked for without a pause between looks, so that the signal can go at that first moment.
  WAIT_STEP=0 wait_until 60 caught "$GAME_PID" 2>/dev/null || fail "SIGTERM not caught 60 s after the start"
  # The moment of the signal, not a wait for anything.
  [ "$offset" = 0 ] || sleep "$offset"
  # Whether the toolkit had yet to load its X11 platform as the signal went: looked at right
  # before it is sent, so that a busy machine can only make the answer no, never a wrong yes.
  maps=$(<"/proc/$GAME_PID/maps") 2>/dev/null || maps=""
  kill -TERM "$GAME_PID"
  [[ -n $maps && $maps != *libqxcb* ]] && early=$((early + 1))
  ends_with TERM 0 "at the start, $offset s after the handler"
  [ "$(ini_value Modus) $(ini_games)" = "$before" ] || fail "at the start, $offset s: the settings changed: $(ini_text)"
done
# The handler is in place before the toolkit starts, not only once the window is made.
[ "$early" -gt 0 ] || fail "SIGTERM was caught only once the toolkit had started"

# ---- A refused save: a file where the folder should be -----------------------------------------
saved=$(cat "$INI")
mv "$INI_DIR" "$WORK/kept"
printf 'no folder\n' >"$INI_DIR"
start_game
xdotool windowactivate --sync "$MAIN" key ctrl+u
end_by TERM 1 "save refused"
grep -q "could not be saved" "$WORK/game.log" || fail "no word of the refused save: $(cat "$WORK/game.log")"
[ "$(cat "$INI_DIR")" = "no folder" ] || fail "the file in the folder's place was changed"
[ "$(cat "$WORK/kept/KRK.Ini")" = "$saved" ] || fail "the settings changed"

echo "e2e session_end: passed"
