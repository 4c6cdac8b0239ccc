#pragma once
// The slots of the string table: slot n holds the German text under n and the English one 30
// numbers higher. A language is nothing but that offset, added to the slot at every lookup.
#include <cstdint>

enum class TTextSlot : unsigned {
  // Menu captions.
  NewGame = 1,         // "&Neues Spiel"
  EnterName = 2,       // "Deinen &Name angeben..."
  PlayerStarts = 3,    // " &beginnt...", after the player's name
  ComputerStarts = 4,  // "&Krakelino beginnen..."
  StrongMode = 5,      // "&Ugu Ugu-Modus"
  German = 6,          // "&Deutsch"
  English = 7,         // "En&glisch"
  AboutProgram = 8,    // "Ü&ber das Programm"
  End = 9,             // "&Ende"
  // The About box.
  AboutTitle = 10,  // its window title
  AboutProductName = 11,
  AboutVersion = 12,
  AboutCopyright = 13,
  AboutComments = 14,  // the maker's contact line
  AboutOKButton = 15,  // "Ich find Dich funky!" in both languages
  // The name box.
  NameTitle = 16,
  NamePrompt = 17,
  DefaultName = 18,  // "Rudi Ratlos": always the German entry, whatever the language
  // The refusal of an occupied cell, two lines.
  CheatTitle = 20,    // "Nicht bescheissen!"
  CellOccupied = 21,  // "Dieses Feld ist schon belegt!"
  // The end of a game.
  PlayerWon = 22,        // headline of the player's win
  PlayerWinsTally = 23,  // "%d": the player's wins
  ComputerWinsTally = 24,
  DrawsTally = 25,
  ComputerWon = 26,  // headline of the computer's win
  DrawHeadline = 27,
  DrawCaption = 28,
};

// The number of slot `slot` in the language at offset `language`, formed in full width.
inline constexpr unsigned TextNumber(std::uint8_t language, TTextSlot slot) {
  return unsigned{language} + static_cast<unsigned>(slot);
}

// The two languages, as offsets into the table.
inline constexpr std::uint8_t kGermanTexts = 0;
inline constexpr std::uint8_t kEnglishTexts = 30;
