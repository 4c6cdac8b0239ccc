#!/usr/bin/env bash
# A low soft limit on open files (ulimit -Sn 16): the game takes the hard limit, plays a game
# to its result, saves the tallies and ends with 0.
source "$(dirname "$0")/lib.sh"
REAL_GAME=$GAME
GAME=$WORK/low-limit
cat >"$GAME" <<'EOF'
#!/bin/sh
ulimit -Sn 16 || exit 99
exec "$REAL_GAME" "$@"
EOF
chmod +x "$GAME"
export REAL_GAME

start_x
start_game
# "Max open files  <soft>  <hard>  files" of the game's own limits.
read -r soft hard < <(awk '/^Max open files/ { print $4, $5 }' "/proc/$GAME_PID/limits")
[ "$soft" = "$hard" ] || fail "the game keeps a soft limit of $soft open files under a hard one of $hard"

play_to_result "Rudi Ratlos!" "Krakelino!" "Tja, tja..."
close_game_quietly

[ -f "$INI" ] || fail "no KRK.Ini after a game"
[ "$(ini_games)" = 1 ] || fail "one game played, tallies saved: $(ini_text)"
echo "e2e open files: passed ($RESULT; soft limit $soft)"
