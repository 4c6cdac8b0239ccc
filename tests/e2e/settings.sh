#!/usr/bin/env bash
# A prepared KRK.Ini survives a game: play to a result, close with the close box, and the
# file holds the new tallies with every line the game does not own kept as it was.
source "$(dirname "$0")/lib.sh"
ini=$XDG_CONFIG_HOME/krakelino/KRK.Ini
mkdir -p "$(dirname "$ini")"
printf '; written by hand\r\n[Config]\r\nStart=0\r\nModus=1\r\nSprache=30\r\nFarbe=gr\xfcn\r\n\r\n[Stand]\r\nSpieler_Name=J\xfcrgen\r\nSiege_KRK=7\r\nSiege_Spieler=41\r\nUnentschieden=-2\r\n[Fremd]\r\nschluessel=wert\r\n' >"$ini"

start_x
start_game
# The name from the file is the caption of a player's win; play until any result.
play_to_result "Jürgen!" "Krakelino!" "Yeah, well..."
result=$RESULT

wmctrl -c Krakelino                     # the close box, through the window manager
wait_exit

k=$(grep -a '^Siege_KRK=' "$ini" | tr -d '\r'); k=${k#*=}
p=$(grep -a '^Siege_Spieler=' "$ini" | tr -d '\r'); p=${p#*=}
d=$(grep -a '^Unentschieden=' "$ini" | tr -d '\r'); d=${d#*=}
[ $((k + p + d)) = $((7 + 41 - 2 + 1)) ] || fail "tallies $k/$p/$d do not add up to one more game"
case $result in
  "Jürgen!") [ "$p" = 42 ] || fail "player's win not counted" ;;
  "Krakelino!") [ "$k" = 8 ] || fail "computer's win not counted" ;;
  *) [ "$d" = -1 ] || fail "draw not counted" ;;
esac
grep -aq '^; written by hand' "$ini" || fail "comment lost"
grep -aq $'^Farbe=gr\xfcn\r$' "$ini" || fail "foreign key lost or re-encoded"
grep -aq $'^Spieler_Name=J\xfcrgen\r$' "$ini" || fail "name not kept in Windows-1252"
grep -aq '^\[Fremd\]' "$ini" || fail "foreign section lost"
echo "e2e settings: passed ($result)"
