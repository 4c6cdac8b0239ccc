#include "text/CellNames.h"

namespace {

struct TWords {
  const char* Row;
  const char* Column;
  const char* Empty;
  const char* Cross;
  const char* Ring;
  const char* Board;
};

constexpr TWords kGerman{"Reihe", "Spalte", "leer", "Kreuz", "Kreis", "Spielfeld"};
constexpr TWords kEnglish{"Row", "column", "empty", "cross", "ring", "Board"};

const TWords& WordsFor(std::uint8_t language) { return language == 0 ? kGerman : kEnglish; }

}  // namespace

std::string CellName(std::uint8_t language, int row, int column, std::uint8_t owner) {
  const TWords& w = WordsFor(language);
  const char* what = owner == 0 ? w.Empty : owner == 4 ? w.Ring : w.Cross;
  return std::string(w.Row) + " " + std::to_string(row) + ", " + w.Column + " " + std::to_string(column) + ": " + what;
}

std::string BoardName(std::uint8_t language) { return WordsFor(language).Board; }
