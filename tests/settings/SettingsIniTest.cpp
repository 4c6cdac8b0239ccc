/*
 * Checks how the settings text is read and written, on strings alone: no test here opens a file.
 * ReadSettings turns a file's bytes into TSettings, and WriteSettings takes the old bytes with the
 * settings and gives the new bytes, so the old text always has to be handed in for its other lines
 * to be kept. The tables pair a file with a change to the defaults, and whole TSettings are
 * compared, so a field that moved by mistake fails too. Several tests then read or save the result
 * again, which must change nothing more.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "settings/SettingsIni.h"
#include "text/Cp1252.h"

namespace {

using namespace std::string_literals;

// Fields not set here keep what TSettings starts with; the literal bytes in the first test pin
// those down.
TSettings Defaults() {
  TSettings s;
  s.PlayerName = "Rudi Ratlos";
  return s;
}

TEST(SettingsIni, NoFileGivesTheDefaultsAndTheFirstSaveTheseBytes) {
  const TSettings loaded = ReadSettings("");
  EXPECT_EQ(loaded, Defaults());
  EXPECT_EQ(WriteSettings("", loaded),
            "[Config]\r\nStart=0\r\nModus=1\r\nSprache=0\r\n"
            "\r\n"
            "[Stand]\r\nSpieler_Name=Rudi Ratlos\r\nSiege_KRK=0\r\nSiege_Spieler=0\r\nUnentschieden=0\r\n");
}

struct TLoadCase {
  std::string File;
  std::function<void(TSettings&)> Expect;  // applied to the defaults
};

// Numbers may be decimal, 0x or $ hex. Sprache keeps the low byte: 286 is 256 + 30 and gives 30,
// 256 gives 0, which is the default, and -1 gives 255. A tally in hex may fill all 32 bits, so
// 0xFFFFFFFF is -1, but decimal 2147483648 is one too large and leaves the default. An empty name
// is a value and clears the name, while a key without '=' or under the wrong section leaves it
// alone.
const TLoadCase kLoadCases[] = {
    {"[Config]\nStart=5", [](TSettings& s) { s.ComputerStarts = true; }},
    {"[Config]\nStart=abc", [](TSettings&) {}},
    {"[Config]\nStart=-1", [](TSettings& s) { s.ComputerStarts = true; }},
    {"[Config]\nModus=abc", [](TSettings&) {}},
    {"[Config]\nModus=", [](TSettings&) {}},
    {"[Config]\nModus=0x0", [](TSettings& s) { s.StrongMode = false; }},
    {"[Config]\nModus=0", [](TSettings& s) { s.StrongMode = false; }},
    {"[Config]\nSprache=30", [](TSettings& s) { s.Language = 30; }},
    {"[Config]\nSprache=0x1E", [](TSettings& s) { s.Language = 30; }},
    {"[Config]\nSprache=$1e", [](TSettings& s) { s.Language = 30; }},
    {"[Config]\nSprache=286", [](TSettings& s) { s.Language = 30; }},
    {"[Config]\nSprache=256", [](TSettings&) {}},
    {"[Config]\nSprache=1", [](TSettings& s) { s.Language = 1; }},
    {"[Config]\nSprache=-1", [](TSettings& s) { s.Language = 255; }},
    {"[Config]\nSprache=English", [](TSettings&) {}},
    {"[Stand]\nSiege_KRK=-7", [](TSettings& s) { s.ComputerWins = -7; }},
    {"[Stand]\nSiege_KRK=0xFFFFFFFF", [](TSettings& s) { s.ComputerWins = -1; }},
    {"[Stand]\nSiege_KRK=2147483648", [](TSettings&) {}},
    {"[Stand]\nSiege_Spieler=12\nUnentschieden=$10", [](TSettings& s) { s.PlayerWins = 12, s.Draws = 16; }},
    {"[Stand]\nSpieler_Name=", [](TSettings& s) { s.PlayerName.clear(); }},
    {"[Stand]\nSpieler_Name=J\xF6rg \x80", [](TSettings& s) { s.PlayerName = "J\xC3\xB6rg \xE2\x82\xAC"; }},
    {"[Config]\nSprache=30\n[Stand]\nSiege_KRK=1", [](TSettings& s) { s.Language = 30, s.ComputerWins = 1; }},
    {"[Stand]\nSpieler_Name\n[Config]\nSpieler_Name=Ina", [](TSettings&) {}},
};

TEST(SettingsIni, LoadsEachValueByItsRule) {
  for (const TLoadCase& c : kLoadCases) {
    // Fresh defaults for each case, so nothing carries over from the one before.
    TSettings expected = Defaults();
    c.Expect(expected);
    EXPECT_EQ(ReadSettings(c.File), expected) << c.File;
  }
}

TEST(SettingsIni, SaveWritesBackWhatWasLoadedInItsOwnForm) {
  // Each value is saved as it was understood: Start=5 as 1, the unreadable Modus as its default 1,
  // 286 as 30. The empty name must stay empty and not turn into the default. The two missing
  // tallies follow the last [Stand] line, with its LF.
  const std::string file = "[Config]\nStart=5\nModus=abc\nSprache=286\n[Stand]\nSpieler_Name=\nSiege_KRK=0xFFFFFFFF\n";
  EXPECT_EQ(WriteSettings(file, ReadSettings(file)),
            "[Config]\nStart=1\nModus=1\nSprache=30\n[Stand]\nSpieler_Name=\nSiege_KRK=-1\n"
            "Siege_Spieler=0\nUnentschieden=0\n");
}

TEST(SettingsIni, SaveKeepsEveryLineItDoesNotOwn) {
  // Traps for the save: a section name in lower case, blanks around a key and its value, a key
  // under the wrong section, a second Siege_KRK, a second [Config], all three line endings and a
  // last line without one. The first [Config] lacks Sprache, and the one in the second does not
  // count, so the key is added to the first, ahead of its trailing empty lines.
  const std::string before =
      "\xEF\xBB\xBF; hand-made\r\n"
      "[Fenster]\r\nLinks=10\r\n\r\n"
      "[config]\r\n  start = 0 \r\nModus=1\r\nSpieler_Name=not this one\r\n\r\n\r\n"
      "; tallies\r\n"
      "[Stand]\nSiege_KRK = 3\nSiege_KRK=99\n\xFF\x81 odd =\t\x01\n"
      "[Config]\rSprache=30\r"
      "[Ende]";
  TSettings s;
  s.ComputerStarts = true;
  s.StrongMode = false;
  s.Language = 30;
  s.PlayerName = "Ina";
  s.ComputerWins = 4;
  s.PlayerWins = -2;
  // The largest 32-bit value, which must come back whole from the read below.
  s.Draws = 2147483647;
  const std::string after = WriteSettings(before, s);
  EXPECT_EQ(after,
            "\xEF\xBB\xBF; hand-made\r\n"
            "[Fenster]\r\nLinks=10\r\n\r\n"
            "[config]\r\n  start = 1 \r\nModus=0\r\nSpieler_Name=not this one\r\nSprache=30\r\n\r\n\r\n"
            "; tallies\r\n"
            "[Stand]\nSiege_KRK = 4\nSiege_KRK=99\n\xFF\x81 odd "
            "=\t\x01\nSpieler_Name=Ina\nSiege_Spieler=-2\nUnentschieden=2147483647\n"
            "[Config]\rSprache=30\r"
            "[Ende]");
  // Holds only if the first of two equal keys wins: Siege_KRK reads as 4, not as the 99 after it.
  EXPECT_EQ(ReadSettings(after), s);
  EXPECT_EQ(WriteSettings(after, s), after);
}

struct TNameCase {
  const char* What;
  std::string Stored;  // the value as it stands in the file
  std::string Read;    // the name it reads as (same bytes, code page Windows-1252)
};

// The third case fixes the order: the cut at 1023 leaves 1021 letters and two blanks, and only
// then are the blanks trimmed. The last shows that the limit counts characters of the file, since
// each of these takes two bytes in UTF-8.
const TNameCase kNameCases[] = {
    {"1023 characters come back whole", std::string(1023, 'n'), std::string(1023, 'n')},
    {"a longer value comes back as its first 1023", std::string(1023, 'n') + "xyz", std::string(1023, 'n')},
    {"blanks left at the end of the cut go", std::string(1021, 'n') + "  xyz", std::string(1021, 'n')},
    {"1023 characters beyond ASCII", std::string(1023, '\xE4'), std::string(1023, '\xE4')},
};

TEST(SettingsIni, NamesAreCutAt1023CharactersAndThenStayAsTheyAre) {
  for (const TNameCase& c : kNameCases) {
    SCOPED_TRACE(c.What);
    const std::string file = "[Stand]\r\nSpieler_Name=" + c.Stored + "\r\n";
    const TSettings loaded = ReadSettings(file);
    EXPECT_EQ(Utf8ToCp1252(loaded.PlayerName), c.Read);
    const std::string saved = WriteSettings(file, loaded);
    // With the line breaks on both sides, a name saved longer or shorter than expected is not
    // found.
    EXPECT_NE(saved.find("\r\nSpieler_Name=" + c.Read + "\r\n"), std::string::npos);
    EXPECT_EQ(ReadSettings(saved), loaded);
  }
}

// Every byte that can stand inside a line: all but NUL, LF and CR. (Blanks would be trimmed at
// either end, so the name starts and ends with other bytes.)
std::string EveryLineByte() {
  std::string bytes;
  // Counts in an int, as an unsigned char would wrap to 0 and never reach 256. The result has 253
  // bytes, well under the cut at 1023.
  for (int b = 1; b < 256; ++b)
    if (b != '\n' && b != '\r') bytes += static_cast<char>(b);
  return bytes;
}

TEST(SettingsIni, EveryByteOfALineSurvivesInAName) {
  const std::string bytes = EveryLineByte();
  const std::string file = "[Stand]\r\nSpieler_Name=" + bytes + "\r\n";
  const TSettings loaded = ReadSettings(file);
  EXPECT_EQ(loaded.PlayerName, Cp1252ToUtf8(bytes));
  EXPECT_TRUE(CanStoreName(loaded.PlayerName));
  EXPECT_NE(WriteSettings("", loaded).find("\r\nSpieler_Name=" + bytes + "\r\n"), std::string::npos);
  // Only the front is compared, because the save appends the missing tallies and the [Config]
  // section after it.
  EXPECT_EQ(WriteSettings(file, loaded).substr(0, file.size()), file);
}

TEST(SettingsIni, ANameGoesInUpToItsFirstLineBreakOrNul) {
  const std::string before = "[Stand]\nSpieler_Name=Ina\nSiege_KRK=1\n";
  // The s suffix keeps the NUL and what follows it; a plain literal would end there. The last
  // name, written whole, would bring a [Config] section of its own into the file.
  for (const std::string& name :
       {"Anna\rBerta"s, "Anna\nBerta"s, "Anna\r\nBerta"s, "Anna\0Berta"s, "Anna\n[Config]\nStart=1"s}) {
    TSettings s = ReadSettings(before);
    s.PlayerName = name;
    const std::string after = WriteSettings(before, s);
    EXPECT_EQ(after,
              "[Stand]\nSpieler_Name=Anna\nSiege_KRK=1\nSiege_Spieler=0\nUnentschieden=0\n"
              "\n[Config]\nStart=0\nModus=1\nSprache=0\n")
        << name;
    EXPECT_EQ(ReadSettings(after).PlayerName, "Anna");
  }
}

TEST(SettingsIni, ANameMustHoldOnlyCharactersTheFileCanHold) {
  EXPECT_TRUE(CanStoreName("J\xC3\xB6rg \xE2\x82\xAC \xC5\xB8"));  // Jörg € Ÿ
  EXPECT_TRUE(CanStoreName("\xC2\x81"));                           // U+0081, byte 0x81
  EXPECT_TRUE(CanStoreName("Ina\n\xCE\xA9"));                      // what follows the break is not written
  EXPECT_FALSE(CanStoreName("\xCE\xA9mega"));                      // Ω
  EXPECT_FALSE(CanStoreName("\xC2\x80"));                          // U+0080 is not the byte 0x80 (€)
  EXPECT_FALSE(CanStoreName("J\xF6rg"));                           // not UTF-8

  TSettings s = Defaults();
  s.PlayerName = "\xCE\xA9mega";
  // The save does not refuse a name that CanStoreName rejects: the two UTF-8 bytes of the one
  // character Ω become a single '?'.
  EXPECT_NE(WriteSettings("", s).find("\r\nSpieler_Name=?mega\r\n"), std::string::npos);
}

// A file of a million empty lines of every kind, the settings somewhere in the middle: read
// right, and every line kept by the save.
TEST(SettingsIni, AFileOfManyEmptyLinesStaysWhole) {
  std::string before;
  // Three empty lines a round, ended by CR LF, LF and CR: 900000 here and 100000 more below.
  for (int i = 0; i < 300000; ++i) before += "\r\n\n\r";
  before += "[Config]\r\nStart=1\r\n";
  // The place just after Start=1, where the missing [Config] keys must go, ahead of the empty
  // lines that follow.
  const std::size_t keysEnd = before.size();
  for (int i = 0; i < 100000; ++i) before += "\n";
  // Has no line ending, so the save must end this line before it adds keys, or the first would run
  // on into the 12.
  before += "[Stand]\nSiege_KRK=12";

  TSettings expected = Defaults();
  expected.ComputerStarts = true;
  expected.ComputerWins = 12;
  EXPECT_EQ(ReadSettings(before), expected);

  expected.Draws = 3;
  const std::string after = WriteSettings(before, expected);
  // Compared inside EXPECT_TRUE, since EXPECT_EQ would print both texts on a failure, each over
  // 1.3 million bytes.
  EXPECT_TRUE(after == before.substr(0, keysEnd) + "Modus=1\r\nSprache=0\r\n" + before.substr(keysEnd) +
                           "\r\nSpieler_Name=Rudi Ratlos\r\nSiege_Spieler=0\r\nUnentschieden=3\r\n")
      << "lines lost or changed";
  EXPECT_EQ(ReadSettings(after), expected);
}

// The bytes of UTF-16 text in the byte order asked for, after the byte-order mark.
std::string Utf16(std::u16string_view text, bool bigEndian) {
  std::string out = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
  // Goes unit by unit without checking pairs, so a lone surrogate passes through. For example
  // 0x20AC gives the bytes 20 AC in big endian and AC 20 in little endian.
  for (const char16_t unit : text) {
    const char high = static_cast<char>(unit >> 8), low = static_cast<char>(unit & 0xFF);
    out += bigEndian ? high : low;
    out += bigEndian ? low : high;
  }
  return out;
}

struct TUtf16Case {
  const char* What;
  std::u16string Before;
  std::function<void(TSettings&)> Expect;  // what is read, applied to the defaults
  std::u16string After;                    // once saved with Siege_KRK one higher and Modus off
};

const char16_t kLoneSurrogate[] = {0xD800, 0};

// The emoji is two units but one character, so it reads as one '?'. The mark alone counts as an
// empty file: new lines end in CR LF, and Siege_KRK goes from 0 to 1.
const TUtf16Case kUtf16Cases[] = {
    {"values read, other lines and CR LF kept, missing keys added in place",
     u"; Notizen \u03A9 \U0001F600\r\n[Config]\r\nStart=1\r\nSprache=30\r\n\r\n[Stand]\r\n"
     u"Spieler_Name=J\u00FCrgen \u20AC\r\nSiege_KRK=4\r\n[Fremd]\r\nx=\u03A9\u2014" +
         std::u16string(kLoneSurrogate) + u"\r\n",
     [](TSettings& s) {
       s.ComputerStarts = true, s.Language = 30, s.PlayerName = "J\xC3\xBCrgen \xE2\x82\xAC", s.ComputerWins = 4;
     },
     u"; Notizen \u03A9 \U0001F600\r\n[Config]\r\nStart=1\r\nSprache=30\r\nModus=0\r\n\r\n[Stand]\r\n"
     u"Spieler_Name=J\u00FCrgen "
     u"\u20AC\r\nSiege_KRK=5\r\nSiege_Spieler=0\r\nUnentschieden=0\r\n[Fremd]\r\nx=\u03A9\u2014" +
         std::u16string(kLoneSurrogate) + u"\r\n"},
    {"a name beyond Windows-1252 reads with '?' and is saved so", u"[Stand]\nSpieler_Name=\u03A9mega \U0001F600\n",
     [](TSettings& s) { s.PlayerName = "?mega ?"; },
     u"[Stand]\nSpieler_Name=?mega "
     u"?\nSiege_KRK=1\nSiege_Spieler=0\nUnentschieden=0\n\n[Config]\nStart=0\nModus=0\nSprache=0\n"},
    {"a file of the mark alone gets the new file's lines", u"", [](TSettings&) {},
     u"[Config]\r\nStart=0\r\nModus=0\r\nSprache=0\r\n\r\n[Stand]\r\nSpieler_Name=Rudi Ratlos\r\nSiege_KRK=1\r\n"
     u"Siege_Spieler=0\r\nUnentschieden=0\r\n"},
};

// A KRK.Ini saved as UTF-16 by a text editor is read as such and written back in the same
// byte order with its mark, every line the program does not own kept unit for unit.
TEST(SettingsIni, AUtf16FileIsReadAndWrittenAsUtf16) {
  for (const TUtf16Case& c : kUtf16Cases)
    for (const bool bigEndian : {false, true}) {
      SCOPED_TRACE(std::string(c.What) + (bigEndian ? ", big endian" : ", little endian"));
      const std::string before = Utf16(c.Before, bigEndian);
      TSettings expected = Defaults();
      c.Expect(expected);
      TSettings loaded = ReadSettings(before);
      EXPECT_EQ(loaded, expected);

      // These two changes are what each After text assumes; Modus stands in none of the Before
      // texts, so its line has to be added.
      loaded.ComputerWins += 1;
      loaded.StrongMode = false;
      const std::string after = WriteSettings(before, loaded);
      EXPECT_EQ(after, Utf16(c.After, bigEndian));
      EXPECT_EQ(ReadSettings(after), loaded);
      EXPECT_EQ(WriteSettings(after, loaded), after) << "a second save changed the file";
    }
}

// A last byte that makes no whole unit stays where it is.
TEST(SettingsIni, AUtf16FileKeepsAnOddLastByte) {
  const std::string before = Utf16(u"[Stand]\r\nSiege_KRK=4\r\n", false) + "\x41";
  TSettings s = ReadSettings(before);
  EXPECT_EQ(s.ComputerWins, 4);
  const std::string after = WriteSettings(before, s);
  // The new lines go in before the odd byte: after it, every later unit would be shifted by one
  // byte.
  EXPECT_EQ(after, Utf16(u"[Stand]\r\nSiege_KRK=4\r\nSpieler_Name=Rudi Ratlos\r\nSiege_Spieler=0\r\nUnentschieden=0\r\n"
                         u"\r\n[Config]\r\nStart=0\r\nModus=1\r\nSprache=0\r\n",
                         false) +
                       "\x41");
}

}  // namespace
