#!/usr/bin/env bash
# A prepared KRK.Ini survives a game: play to a result, close with the close box, and the
# file holds the new tallies with every line the game does not own kept as it was.
source "$(dirname "$0")/lib.sh"
write_ini '; written by hand' '[Config]' Start=0 Modus=1 Sprache=30 $'Farbe=gr\xfcn' '' '[Stand]' \
  $'Spieler_Name=J\xfcrgen' Siege_KRK=7 Siege_Spieler=41 Unentschieden=-2 '[Fremd]' schluessel=wert

start_x
start_game
# The name from the file is the caption of a player's win; play until any result.
play_to_result "Jürgen!" "Krakelino!" "Yeah, well..."
result=$RESULT

wmctrl -c Krakelino                     # the close box, through the window manager
wait_exit

k=$(ini_value Siege_KRK) p=$(ini_value Siege_Spieler) d=$(ini_value Unentschieden)
[ $((k + p + d)) = $((7 + 41 - 2 + 1)) ] || fail "tallies $k/$p/$d do not add up to one more game"
case $result in
  "Jürgen!") [ "$p" = 42 ] || fail "player's win not counted" ;;
  "Krakelino!") [ "$k" = 8 ] || fail "computer's win not counted" ;;
  *) [ "$d" = -1 ] || fail "draw not counted" ;;
esac
grep -aq '^; written by hand' "$INI" || fail "comment lost"
grep -aq $'^Farbe=gr\xfcn\r$' "$INI" || fail "foreign key lost or re-encoded"
grep -aq $'^Spieler_Name=J\xfcrgen\r$' "$INI" || fail "name not kept in Windows-1252"
grep -aq '^\[Fremd\]' "$INI" || fail "foreign section lost"
echo "e2e settings: passed ($result)"
