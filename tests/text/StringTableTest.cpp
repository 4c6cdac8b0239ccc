/*
 * Holds the text table and the spoken names of cells and lines to their expected wording. A text's
 * number is its slot plus the language offset, 0 for German and 30 for English, so slot 1 is found
 * at 1 and at 31. The tests go from the table's gaps and used numbers to the offset arithmetic,
 * then to the form of single texts. The name functions are checked last, in both languages.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "text/CellNames.h"
#include "text/Cp1252.h"
#include "text/StringTable.h"

TEST(StringTableTest, NumbersWithoutAnEntryGiveTheEmptyText) {
  for (unsigned n : {0u, 19u, 29u, 30u, 48u, 49u, 59u, 60u, 283u, 65535u, 4000000000u}) EXPECT_EQ(LoadText(n), "") << n;
}

TEST(StringTableTest, EveryNumberInUseHoldsAText) {
  std::set<unsigned> inUse;
  // The German half leaves out 19; the English half below leaves out its partner 49 and also 48,
  // since slot 18, the default player name, is stored only once.
  for (unsigned n = 1; n <= 28; ++n)
    if (n != 19) inUse.insert(n);
  for (unsigned n = 31; n <= 58; ++n)
    if (n != 48 && n != 49) inUse.insert(n);
  for (unsigned n : inUse) {
    const std::string text = LoadText(n);
    // Slot 12 may be empty by its nature; here it holds the note on the program.
    EXPECT_FALSE(text.empty()) << n;
    EXPECT_TRUE(Cp1252CanHoldText(text)) << n;  // the code page the program's texts live in
  }
}

TEST(StringTableTest, LanguageOffsetSelectsTheHalf) {
  struct Row {
    std::uint8_t language;
    unsigned slot;
    const char* text;
  };
  // Each row is looked up at language + slot. Offset 1 with slot 1 reads number 2, the caption
  // that asks for the name. Offset 255 with slot 28 makes 283; wrapped to a byte it would be 27,
  // which holds a text, so the empty result proves the full width.
  const Row rows[] = {
      {0, 1, "&Neues Spiel"},
      {30, 1, "&New Game"},
      {0, 8, "\u00dc&ber das Programm"},
      {30, 15, "Ich find Dich funky!"},
      {1, 1, "Deinen &Name angeben..."},  // a hand-edited offset shifts every lookup
      {100, 1, ""},
      {255, 28, ""},  // 283: formed in full width, never wrapped
      {30, 18, ""},
      {0, 18, "Rudi Ratlos"},
      {0, 3, " &beginnt..."},
      {30, 3, " &starts"},
  };
  for (const Row& r : rows)
    EXPECT_EQ(LoadText(r.language, TTextSlot{r.slot}), r.text) << int(r.language) << "+" << r.slot;
}

TEST(StringTableTest, PlaceholdersStandOnlyInTheTallyLines) {
  for (unsigned n = 0; n <= 60; ++n) {
    const std::string text = LoadText(n);
    // The tally lines are slots 23 to 25, and 53 to 55 with the English offset.
    const bool tally = (n >= 23 && n <= 25) || (n >= 53 && n <= 55);
    const std::size_t first = text.find('%');
    if (!tally) {
      EXPECT_EQ(first, std::string::npos) << n;
      continue;
    }
    EXPECT_EQ(text.find("%d"), first) << n;
    // The search begins behind the first percent sign, so a second one of whatever kind fails.
    EXPECT_EQ(text.find('%', first + 1), std::string::npos) << n;
  }
}

TEST(StringTableTest, AboutNoteAndContactLineFitTheirLimits) {
  // 42 is the English form of slot 12, and size() counts bytes, not characters.
  EXPECT_LE(LoadText(42).size(), 133u);
  // The note ends by pointing to the contact line below it.
  EXPECT_TRUE(LoadText(12).ends_with("an die Anschrift unten."));
  EXPECT_TRUE(LoadText(42).ends_with("to the address below."));
  for (unsigned n : {14u, 44u}) {
    const std::string contact = LoadText(n);
    EXPECT_NE(contact.find("@example.org"), std::string::npos) << n;
    EXPECT_NE(contact.find("www.example.org"), std::string::npos) << n;
  }
}

// The arguments are language offset, row, column and the cell's content: 0 reads as empty, 4 as
// the player's ring, and 1 and 2, two looks of the computer's stone, both as a cross.
TEST(CellNamesTest, NameRowColumnAndContentInTheLanguage) {
  EXPECT_EQ(CellName(0, 1, 3, 0), "Reihe 1, Spalte 3: leer");
  EXPECT_EQ(CellName(0, 2, 2, 2), "Reihe 2, Spalte 2: Kreuz");
  EXPECT_EQ(CellName(30, 3, 1, 4), "Row 3, column 1: ring");
  EXPECT_EQ(CellName(7, 3, 3, 1), "Row 3, column 3: cross");  // any other offset reads as English
}

TEST(CellNamesTest, NameEachLineByWhereItLies) {
  struct Row {
    int line;
    const char* german;
    const char* english;
  };
  // Lines are numbered as on the board: rows 1 to 3, columns 4 to 6, diagonals 7 and 8. The
  // numbers just outside, 0 and 9, must give an empty name.
  const Row rows[] = {
      {1, "obere Reihe", "top row"},
      {2, "mittlere Reihe", "middle row"},
      {3, "untere Reihe", "bottom row"},
      {4, "linke Spalte", "left column"},
      {5, "mittlere Spalte", "middle column"},
      {6, "rechte Spalte", "right column"},
      {7, "Diagonale von oben links", "diagonal from the top left"},
      {8, "Diagonale von oben rechts", "diagonal from the top right"},
      {0, "", ""},
      {9, "", ""},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.line);
    EXPECT_EQ(LineName(kGermanTexts, r.line), r.german);
    EXPECT_EQ(LineName(kEnglishTexts, r.line), r.english);
  }
  EXPECT_EQ(WinningLineName(kGermanTexts, 7), "Gewinnlinie: Diagonale von oben links");
  EXPECT_EQ(WinningLineName(kEnglishTexts, 4), "Winning line: left column");
}
