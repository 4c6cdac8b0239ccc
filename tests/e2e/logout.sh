#!/usr/bin/env bash
# Logging off an X session: the session manager asks the game to save for a shutdown. The
# save is silent; when it is refused it does not count, and the next close saves again and
# reports with the refusal box.
source "$(dirname "$0")/lib.sh"
write_ini '[Config]' Start=0 Modus=1
start_x
start_session_manager

windows() { xdotool search --onlyvisible --name '^Krakelino$' 2>/dev/null | wc -l; }
# Whether $1 windows are titled "Krakelino": 2 while the refusal box shows beside the board.
windows_are() { [ "$(windows)" = "$1" ]; }

# ---- A logout saves, silently, and the game goes on when it is cancelled ---------------------
start_game
wait_sm 2 registered
xdotool windowactivate --sync "$MAIN" key ctrl+u
echo save >&7
wait_sm 3 "saved 1"
[ "$(ini_value Modus)" = 0 ] || fail "the logout did not save the mode: Modus=$(ini_value Modus)"
caught_up
[ "$(windows)" = 1 ] || fail "a box showed at the logout"
xdotool windowactivate --sync "$MAIN" key alt+F4
wait_exit
wait "$GAME_PID" || fail "the close after the logout ended with $?"

# ---- A refused logout save: the next close reports -----------------------------------------
mv "$INI_DIR" "$WORK/kept"
printf 'no folder\n' >"$INI_DIR"
# With no file to read the game has its defaults: the strong mode on, which the kept file has off.
start_game
wait_sm 4 registered
echo save >&7
wait_sm 5 "saved 1"
caught_up
[ "$(windows)" = 1 ] || fail "a box showed at the refused logout save"
xdotool windowactivate --sync "$MAIN" key alt+F4
wait_until 30 windows_are 2 || fail "the close after a refused logout save showed no refusal box"
kill -0 "$GAME_PID" 2>/dev/null || fail "the game ended with the refusal"
xdotool key Return
wait_until 30 windows_are 1 || fail "the refusal box stays open after Enter"
# The player mends the cause and closes again: saved now.
rm "$INI_DIR"
mv "$WORK/kept" "$INI_DIR"
xdotool windowactivate --sync "$MAIN" key alt+F4
wait_exit
wait "$GAME_PID" || fail "the close after the mend ended with $?"
[ "$(ini_value Modus)" = 1 ] || fail "the close after the mend did not save the mode: Modus=$(ini_value Modus)"
echo quit >&7
echo "e2e logout: passed"
