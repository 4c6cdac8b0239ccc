/*
 * Checks how TProfile reads and changes INI text, driven by two tables. Each read row is joined
 * into a text by Lines() for every line end, parsed, and asked for one key through Find() and
 * ReadText(). Each write row parses a text, sets one key with WriteText() and compares the whole
 * of Bytes() with the expected file. Two further tests cover line ends mixed in one text and bytes
 * that must survive parsing unchanged.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "settings/Profile.h"

namespace {

using namespace std::string_literals;

const std::string kLineEnds[] = {"\r\n", "\n", "\r"};

// Joins lines with `end` between them, and after the last one only if `lastEnd` is set: {"a", "b"}
// with LF gives "a\nb\n" or "a\nb".
std::string Lines(const std::vector<std::string>& lines, const std::string& end, bool lastEnd) {
  std::string out;
  for (std::size_t i = 0; i < lines.size(); ++i)
    if (i + 1 < lines.size() || lastEnd) out += lines[i] + end;
    else out += lines[i];
  return out;
}

struct TReadCase {
  const char* Rule;
  std::vector<std::string> File;
  const char* Section;
  const char* Key;
  std::optional<std::string> Expected;  // the text read; nothing for a missing key
};

// Where a key or section occurs twice, the values differ, so a match on the wrong one shows. Texts
// holding a NUL need the s suffix: a string made from a plain literal would stop at the NUL, and
// the row would no longer test what follows it.
const TReadCase kReadCases[] = {
    {"names match regardless of case", {"[config]", "START=1"}, "Config", "Start", "1"},
    {"blanks around names, = and values are trimmed",
     {"  [ Config ]  ", " \t Start \t = \t 1 \t"},
     "Config",
     "Start",
     "1"},
    {"blanks inside a value stay",
     {"[Stand]", "Spieler_Name =  Rudi  Ratlos  "},
     "Stand",
     "Spieler_Name",
     "Rudi  Ratlos"},
    {"a ; line is a comment", {"[Config]", ";Start=1"}, "Config", "Start", std::nullopt},
    {"a ; after blanks is a comment too", {"[Config]", "  ; Start=1", "Start=2"}, "Config", "Start", "2"},
    {"a ; after a value is part of it", {"[Config]", "Start=1 ; note"}, "Config", "Start", "1 ; note"},
    {"the first of two equal keys counts", {"[Config]", "Start=1", "start=2"}, "Config", "Start", "1"},
    {"the first of two equal sections counts",
     {"[Config]", "Modus=1", "[CONFIG]", "Start=2"},
     "Config",
     "Start",
     std::nullopt},
    {"a key before any section belongs to none", {"Start=1", "[Config]"}, "Config", "Start", std::nullopt},
    {"a key of another section is not read", {"[Stand]", "Start=1", "[Config]"}, "Config", "Start", std::nullopt},
    {"blank lines mean nothing", {"", "[Config]", "", "  \t ", "Start=1", ""}, "Config", "Start", "1"},
    {"a value runs to the end of the line, = and quotes included",
     {"[Stand]", "Spieler_Name=\"a=b\""},
     "Stand",
     "Spieler_Name",
     "\"a=b\""},
    {"an empty value is not a missing key", {"[Stand]", "Spieler_Name=  "}, "Stand", "Spieler_Name", ""},
    {"a line without = is no key", {"[Stand]", "Spieler_Name"}, "Stand", "Spieler_Name", std::nullopt},
    {"a line with nothing before = is no key",
     {"[Stand]", "=Rudi", "Spieler_Name=Ina"},
     "Stand",
     "Spieler_Name",
     "Ina"},
    {"a [ line without ] starts no section", {"[Config", "Start=1"}, "Config", "Start", std::nullopt},
    {"what follows ] means nothing", {"[Config] Start=2", "Start=1"}, "Config", "Start", "1"},
    {"a UTF-8 byte-order mark is skipped", {"\xEF\xBB\xBF[Config]", "Start=1"}, "Config", "Start", "1"},
    {"a byte-order mark later on is part of the line",
     {"[Stand]", "\xEF\xBB\xBF[Config]", "Start=1"},
     "Config",
     "Start",
     std::nullopt},
    {"a text is read up to its first NUL", {"[Stand]", "Spieler_Name=ab\0cd"s}, "Stand", "Spieler_Name", "ab"},
    {"blanks before a NUL go with it", {"[Stand]", "Spieler_Name=ab \0cd"s}, "Stand", "Spieler_Name", "ab"},
};

// Every rule holds alike for CR LF, LF and CR files, with or without an end to the last line.
TEST(ProfileLex, RulesHoldForEveryLineEnd) {
  // Each row is tried as six texts: three line ends, each with and without one on the last line.
  for (const TReadCase& c : kReadCases)
    for (const std::string& end : kLineEnds)
      for (const bool lastEnd : {true, false}) {
        const TProfile ini(Lines(c.File, end, lastEnd));
        const std::optional<std::string_view> found = ini.Find(c.Section, c.Key);
        SCOPED_TRACE(std::string(c.Rule) + ", line end " +
                     (end == "\r\n" ? "CR LF"
                      : end == "\n" ? "LF"
                                    : "CR") +
                     (lastEnd ? "" : ", none on the last line"));
        // Find() is asked first because ReadText() alone cannot tell a missing key from one whose
        // value happens to be "default". A mismatch here ends the whole test, so later rows do not
        // run.
        ASSERT_EQ(found.has_value(), c.Expected.has_value());
        // For a key that is present but empty this expects "", not the default.
        if (c.Expected) EXPECT_EQ(ini.ReadText(c.Section, c.Key, "default"), *c.Expected);
        else EXPECT_EQ(ini.ReadText(c.Section, c.Key, "default"), "default");
      }
}

TEST(ProfileLex, LineEndsMayBeMixedInOneFile) {
  // The runs of breaks must split into whole line ends: CR CR LF after 30 is a CR and then a blank
  // line ended by CR LF, and LF CR after [Stand] is an LF and then a blank line ended by CR. The
  // default of -1 occurs nowhere in the text, so a key that was not found shows.
  const TProfile ini("[Config]\r\nStart=1\rModus=0\nSprache=30\r\r\n[Stand]\n\rSiege_KRK=4");
  EXPECT_EQ(ini.ReadNumber("Config", "Start", -1), 1);
  EXPECT_EQ(ini.ReadNumber("Config", "Modus", -1), 0);
  EXPECT_EQ(ini.ReadNumber("Config", "Sprache", -1), 30);
  EXPECT_EQ(ini.ReadNumber("Stand", "Siege_KRK", -1), 4);
}

TEST(ProfileLex, BytesComeOutAsTheyCameIn) {
  // Mixes what a parser might tidy away: a byte-order mark, stray line ends, a tab after a
  // section, an empty key name, a NUL, bytes that are not UTF-8 and trailing blanks without a line
  // end.
  const std::string odd = "\xEF\xBB\xBF; x\r\r\n\n\r[a]\t\r\n=\0\xFF\x81\r\n  b = c  "s;
  EXPECT_EQ(TProfile(odd).Bytes(), odd);
  EXPECT_EQ(TProfile("").Bytes(), "");
}

// One call of WriteText() and the whole file before and after it, so a change to any byte outside
// the written key fails the row too.
struct TWriteCase {
  const char* Rule;
  std::string Before;
  const char* Section;
  const char* Key;
  std::string Value;
  std::string After;
};

// Added lines need a line end chosen for them. With "a=1\r[Config]\n" the new key follows the
// section line and so takes LF, although the file begins with CR. With "x=1" there is none to
// copy, so CR LF is used: it closes the last line, makes the blank line, and ends the section and
// key lines.
const TWriteCase kWriteCases[] = {
    {"a key is changed in place, blanks and line end kept", "; top\r\n[Config]\r\n  Start = 0   \r\nModus=1\r\n",
     "Config", "Start", "1", "; top\r\n[Config]\r\n  Start = 1   \r\nModus=1\r\n"},
    {"names match regardless of case", "[CONFIG]\nSTART=0\n", "Config", "Start", "1", "[CONFIG]\nSTART=1\n"},
    {"the first of two keys and sections is written", "[Config]\nStart=0\nStart=5\n[Config]\nStart=7\n", "Config",
     "Start", "1", "[Config]\nStart=1\nStart=5\n[Config]\nStart=7\n"},
    {"an empty value is filled in", "[Stand]\rSpieler_Name=\r", "Stand", "Spieler_Name", "Ina",
     "[Stand]\rSpieler_Name=Ina\r"},
    {"a value is emptied, not removed", "[Stand]\nSpieler_Name=Ina\n", "Stand", "Spieler_Name", "",
     "[Stand]\nSpieler_Name=\n"},
    {"a new key goes after the section's last key, before blank lines and comments",
     "[Config]\nStart=1\n\n; the tallies\n[Stand]\n", "Config", "Modus", "1",
     "[Config]\nStart=1\nModus=1\n\n; the tallies\n[Stand]\n"},
    {"a new key in an empty section", "[Config]\r\n[Stand]\r\n", "Config", "Modus", "1",
     "[Config]\r\nModus=1\r\n[Stand]\r\n"},
    {"a new section goes at the end after a blank line", "[Other]\nx=1\n", "Config", "Modus", "1",
     "[Other]\nx=1\n\n[Config]\nModus=1\n"},
    {"no second blank line before a new section", "[Other]\rx=1\r\r", "Config", "Modus", "1",
     "[Other]\rx=1\r\r[Config]\rModus=1\r"},
    {"a last line without end gets one", "[Config]\rStart=1", "Config", "Modus", "1", "[Config]\rStart=1\rModus=1\r"},
    {"a file without line ends gets CR LF", "x=1", "Config", "Modus", "1", "x=1\r\n\r\n[Config]\r\nModus=1\r\n"},
    {"an empty file", "", "Config", "Modus", "1", "[Config]\r\nModus=1\r\n"},
    {"the byte-order mark stays in front", "\xEF\xBB\xBF", "Config", "Modus", "1",
     "\xEF\xBB\xBF[Config]\r\nModus=1\r\n"},
    {"an added line ends like the line before it", "a=1\r[Config]\n\n[Stand]", "Config", "Modus", "1",
     "a=1\r[Config]\nModus=1\n\n[Stand]"},
    {"a value goes in up to its first line break", "[Stand]\r\n", "Stand", "Spieler_Name", "ab\r\ncd",
     "[Stand]\r\nSpieler_Name=ab\r\n"},
    {"a value goes in up to its first NUL", "[Stand]\r\nSpieler_Name=x\r\n", "Stand", "Spieler_Name", "ab\0cd"s,
     "[Stand]\r\nSpieler_Name=ab\r\n"},
};

TEST(ProfileWrite, ChangesOnlyWhatItSets) {
  for (const TWriteCase& c : kWriteCases) {
    TProfile ini(c.Before);
    ini.WriteText(c.Section, c.Key, c.Value);
    // A failed row is reported by its rule and the loop goes on; each row has a profile of its
    // own, so no write carries over.
    EXPECT_EQ(ini.Bytes(), c.After) << c.Rule;
  }
}

}  // namespace
