/*
 * Builds the spoken phrases for cells, lines and the board from one of two constant word tables.
 * Each public function takes the language as an argument and picks its table through WordsFor, so
 * nothing is remembered between calls.
 */
#include "text/CellNames.h"

namespace {

// Both tables below fill these fields by position, and the fields before the array share one type,
// so a changed order must be repeated in both or words swap without a compile error.
struct TWords {
  const char* Row;
  const char* Column;
  const char* Empty;
  const char* Cross;
  const char* Ring;
  const char* Board;
  const char* WinningLine;
  const char* Lines[8];  // lines 1 to 8: the rows, the columns, the two diagonals
};

constexpr TWords kGerman{"Reihe",
                         "Spalte",
                         "leer",
                         "Kreuz",
                         "Kreis",
                         "Spielfeld",
                         "Gewinnlinie",
                         {"obere Reihe", "mittlere Reihe", "untere Reihe", "linke Spalte", "mittlere Spalte",
                          "rechte Spalte", "Diagonale von oben links", "Diagonale von oben rechts"}};
constexpr TWords kEnglish{"Row",
                          "column",
                          "empty",
                          "cross",
                          "ring",
                          "Board",
                          "Winning line",
                          {"top row", "middle row", "bottom row", "left column", "middle column", "right column",
                           "diagonal from the top left", "diagonal from the top right"}};

const TWords& WordsFor(std::uint8_t language) { return language == 0 ? kGerman : kEnglish; }

}  // namespace

std::string CellName(std::uint8_t language, int row, int column, std::uint8_t owner) {
  const TWords& w = WordsFor(language);
  // Any owner other than 0 and 4 ends as the cross.
  const char* what = owner == 0 ? w.Empty : owner == 4 ? w.Ring : w.Cross;
  return std::string(w.Row) + " " + std::to_string(row) + ", " + w.Column + " " + std::to_string(column) + ": " + what;
}

std::string BoardName(std::uint8_t language) { return WordsFor(language).Board; }

std::string LineName(std::uint8_t language, int line) {
  return line >= 1 && line <= 8 ? WordsFor(language).Lines[line - 1] : "";
}

std::string WinningLineName(std::uint8_t language, int line) {
  // An unknown line leaves only "Winning line: ".
  return std::string(WordsFor(language).WinningLine) + ": " + LineName(language, line);
}
