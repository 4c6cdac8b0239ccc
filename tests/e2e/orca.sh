#!/usr/bin/env bash
# A blind player's game, heard through the real screen reader Orca: a private session bus with
# the accessibility bus, Orca on it, and the game played by arrows, Space and digits, in German
# and in English. Asserts on what Orca says, in the order it says it.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/orca_lib.sh"

# Orca reads the whole row when the mark goes to another row: the three cells of row $1.
says_row() {
  local c
  for c in $(($1 * 3 - 2)) $(($1 * 3 - 1)) $(($1 * 3)); do says "$(cell_name "$c"): $(what "$c")."; done
}
what() { case ${BOARD:$(($1 - 1)):1} in .) echo "$EMPTY" ;; O) echo "$RING" ;; *) echo "$CROSS" ;; esac; }

# Words of the two languages, as the cells are named.
set_words() {
  if [ "$1" = de ]; then
    BOARD_NAME=Spielfeld ROW=Reihe COLUMN=Spalte EMPTY=leer CROSS=Kreuz RING=Kreis WINNING=Gewinnlinie
    LINE_NAMES=("obere Reihe" "mittlere Reihe" "untere Reihe" "linke Spalte" "mittlere Spalte" "rechte Spalte"
      "Diagonale von oben links" "Diagonale von oben rechts")
  else
    BOARD_NAME=Board ROW=Row COLUMN=column EMPTY=empty CROSS=cross RING=ring WINNING="Winning line"
    LINE_NAMES=("top row" "middle row" "bottom row" "left column" "middle column" "right column"
      "diagonal from the top left" "diagonal from the top right")
  fi
}
cell_name() { echo "$ROW $(( ($1 - 1) / 3 + 1 )), $COLUMN $(( ($1 - 1) % 3 + 1 ))"; }

# Whether the board on screen is $BOARD (crosses of any look as X); SHOWN holds what it is.
board_is_told() {
  SHOWN=$(board)
  SHOWN=${SHOWN//[123]/X}
  [ "$SHOWN" = "$BOARD" ]
}

# Waits until the board on screen is $BOARD.
board_shows() {
  wait_until 30 board_is_told || fail "the board shows $SHOWN, the notices told of $BOARD"
}

# The cells of lines 1 to 8, counted from 0: the rows, the columns, the two diagonals.
LINES=(012 345 678 036 147 258 048 246)

# The winner on board $1: O, X, or "=" for a full board, empty while the game goes on.
outcome() {
  local b=$1 l
  for l in "${LINES[@]}"; do
    local a=${b:${l:0:1}:1}
    [ "$a" != . ] && [ "$a" = "${b:${l:1:1}:1}" ] && [ "$a" = "${b:${l:2:1}:1}" ] && { echo "$a"; return; }
  done
  [[ $b == *.* ]] || echo "="
}

# What the notice says of the line that the stone on cell $2 completed on board $1, the first of
# the lines through that cell; nothing when it completed none.
won_line() {
  local b=$1 at=$(($2 - 1)) n l
  for n in 0 1 2 3 4 5 6 7; do
    l=${LINES[$n]}
    [[ $l == *$at* ]] || continue
    [ "${b:${l:0:1}:1}" = "${b:$at:1}" ] && [ "${b:${l:1:1}:1}" = "${b:$at:1}" ] && [ "${b:${l:2:1}:1}" = "${b:$at:1}" ] &&
      { echo " $WINNING: ${LINE_NAMES[$n]}."; return 0; }
  done
  return 0
}

# The notice after the player's ring came onto cell $1 ($2 "says" when it must be the next
# utterance): the ring, then the computer's answer unless the ring ended the game, then the line
# that ended it, if one did. Keeps BOARD as the notices tell it and, while the game goes on,
# checks it against the screen.
placed() {
  local cell=$1 spoken i answer="" line after
  ${2:-said} "notification $(cell_name "$cell"): $RING"
  spoken=${LAST#*\'notification }
  BOARD=${BOARD:0:$((cell - 1))}O${BOARD:$cell}
  MARK=$cell
  line=$(won_line "$BOARD" "$cell")
  if [ -n "$line" ]; then
    [ "$spoken" = "$(cell_name "$cell"): $RING.$line'" ] ||
      fail "the ring on $cell, then the line it completed expected ($line), heard: $LAST"
  elif [ "$spoken" != "$(cell_name "$cell"): $RING.'" ]; then
    for i in $(seq 9); do
      [ "${BOARD:$((i - 1)):1}" = . ] || continue
      after=${BOARD:0:$((i - 1))}X${BOARD:$i}
      [ "$spoken" = "$(cell_name "$cell"): $RING. $(cell_name "$i"): $CROSS.$(won_line "$after" "$i")'" ] && answer=$i
    done
    [ -n "$answer" ] || fail "the ring on $cell, then the computer's answer on a free cell expected, heard: $LAST"
    BOARD=${BOARD:0:$((answer - 1))}X${BOARD:$answer}
  elif [ -z "$(outcome "$BOARD")" ]; then
    fail "the game goes on but the computer's answer was not told: $LAST"
  fi
  [ -n "$(outcome "$BOARD")" ] || board_shows
}

play_digit() {
  key "$1"
  placed "$1"
}

# Plays on the first free cells until the game ends; checks the result box as Orca reads it.
play_to_end() {
  local free result
  while [ -z "$(outcome "$BOARD")" ]; do
    free=$(expr index "$BOARD" .)
    play_digit "$free"
  done
  result=$(outcome "$BOARD")
  case $1:$result in
    de:O) said "alert Rudi Ratlos!" ; said "Du hast Krakelino besiegt!" ;;
    de:X) said "alert Krakelino!" ; said "Krakelino gewinnen!" ;;
    de:=) said "alert Tja, tja..." ; said "Das Spiel ist unentschieden." ;;
    en:O) said "alert Rudi Ratlos!" ; said "You have defeated Krakelino" ;;
    en:X) said "alert Krakelino!" ; said "Krakelino win!" ;;
    en:=) said "alert Yeah, well..." ; said "The Game has no winner." ;;
  esac
  echo "game ($1) ended: $result, $BOARD"
  key Return
  BOARD=.........
  back_on_board
}

# The window in front again: its title (not after the menu, which leaves the window active),
# then the board and the row of the cell under the mark.
back_on_board() {
  [ "${1:-}" = after-menu ] || said "Krakelino frame."
  said "$BOARD_NAME."
  says "table with 3 rows 3 columns"
  says_row $(( (MARK - 1) / 3 + 1 ))
}

# The error box on the occupied cell $1.
refused() {
  key "$1"
  MARK=$1
  said "alert Fehler."
  said "$2"
  key Return
  back_on_board
}

start_x
start_buses
start_orca
start_game
# Orca takes the game up with its title, before anything else (orca_late.sh: also when Qt's
# bridge to the screen reader comes up after the window became active).
says "Krakelino frame."
/usr/bin/python3 "$HERE/atspi_tree.py" board de || fail "the accessibility tree in German"

# German: the arrows, Space, an occupied cell, then digits to the end.
set_words de
BOARD=.........
# The first arrow shows the mark where it is, the centre. Orca names the board as the focus
# enters it, when the window takes the focus or with this first arrow.
key Right
said "Spielfeld."
said "table with 3 rows 3 columns"
said "$(cell_name 4): $EMPTY."
says "$(cell_name 5): $EMPTY."
says "$(cell_name 6): $EMPTY."
key Left;  says "$(cell_name 4): $EMPTY."
key Up;    says_row 1
key Right; says "$(cell_name 2): $EMPTY."
key Down;  says_row 2
key space
placed 5 says
answer=$(expr index "$BOARD" X)
key Up; says_row 1  # with the ring and the computer's answer where they are
refused "$answer" "Nicht bescheissen!"
play_to_end de

# The menu, read item by item; then English by its access key.
key Menu
key Down  # the menu opens with no item chosen; the first arrow chooses the first
says "Neues Spiel F1."
/usr/bin/python3 "$HERE/atspi_tree.py" menu || fail "the menu's items"
key Down; says "Deinen Name angeben..."
key Down; says "Rudi Ratlos beginnt..."; says "selected radio button"; says "F2."
key Down; says "Krakelino beginnen..."; says "not selected radio button"; says "F3."
key Down; says "Ugu Ugu-Modus check box checked."; says "Strg+U."
key Down; says "Deutsch."; says "selected radio button"
key Down; says "Englisch."; says "not selected radio button"
key Return
set_words en
back_on_board after-menu  # named in English now
/usr/bin/python3 "$HERE/atspi_tree.py" board en || fail "the accessibility tree in English"

# An arrow that moves the mark: on a cell of the first column, Left would leave it where it is,
# and Orca says nothing for a focus that stays.
if (( MARK % 3 == 1 )); then key Right; MARK=$((MARK + 1)); else key Left; MARK=$((MARK - 1)); fi
says "$(cell_name "$MARK"): $EMPTY."
play_digit 5
refused 5 "Don't cheat"
play_to_end en

stop_orca
echo "--- what Orca said:"
cat "$SPEECH"
echo "e2e orca: passed"
