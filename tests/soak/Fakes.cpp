/*
 * Names the log entries for the violation texts and plays the user at the name box. An answer is
 * drawn from the shared generator, filtered as the real box would filter it, and logged before it
 * is returned, so the checks know what the window was given.
 */
#include "Fakes.h"

#include <QString>

#include "text/Cp1252.h"

const char* KindName(TEntry::TKind kind) {
  switch (kind) {
    case TEntry::Turn: return "a computer turn";
    case TEntry::Result: return "a result box";
    case TEntry::Refusal: return "an occupied-cell box";
    case TEntry::Sound: return "a sound";
    case TEntry::Name: return "the name box";
    case TEntry::Stop: return "a refused-save box";
  }
  return "?";
}

namespace {

char32_t RandomCharacter(TGenerator& g) {
  switch (g.Range(0, 11)) {
    case 0:
    case 1:
    case 2:
    case 3: return static_cast<char32_t>(g.Range(0x20, 0x7E));  // '=', ';', '[' among them
    case 4: return U' ';
    case 5: return static_cast<char32_t>(g.Range(0xA0, 0xFF));
    case 6: return Cp1252ToUnicode(static_cast<unsigned char>(g.Range(0x80, 0x9F)));  // the euro sign and its row
    // Control characters and unassigned codes, to try the filter in InputName.
    case 7: {
      const char32_t controls[] = {0x00, 0x09, 0x0A, 0x0D, 0x1B, 0x1F, 0x7F, 0x80, 0x81, 0x8D, 0x9F};
      return controls[g.Range(0, 10)];
    }
    case 8: return static_cast<char32_t>(g.Range(0x100, 0x7FF));  // Latin Extended and beyond
    case 9: {
      char32_t c;
      // Surrogates are not characters by themselves, so such a draw is repeated.
      do c = static_cast<char32_t>(g.Range(0x800, 0xFFFD));
      while (c >= 0xD800 && c <= 0xDFFF);
      return c;
    }
    case 10: return static_cast<char32_t>(g.Range(0x10000, 0x10FFFF));
    default: return static_cast<char32_t>(g.Range(0x2010, 0x2122));  // quotes, dashes, the trade mark
  }
}

std::string Utf8(const std::u32string& s) {
  return QString::fromUcs4(s.data(), static_cast<qsizetype>(s.size())).toStdString();
}

}  // namespace

std::optional<std::string> TInstantDialogs::InputName(QWidget*, const std::string&, const std::string&,
                                                      const std::string& preset) {
  TEntry e{TEntry::Name};
  e.Caption = preset;
  std::optional<std::string> answer;
  const int how = static_cast<int>(Gen_.Range(1, 100));
  if (how <= 15) {
    // cancelled
  } else if (how <= 25) {
    answer = preset;  // OK on the name as it stood
  } else {
    std::u32string typed, taken;
    // Up to 300 characters, so that some texts run past the limit of 255. Refused characters do
    // not count towards it.
    const int length = static_cast<int>(Gen_.Range(0, 300));
    for (int i = 0; i < length; ++i) typed += RandomCharacter(Gen_);
    if (Gen_.Chance(10)) typed = U"  " + typed + U"  ";
    for (char32_t c : typed)
      if (IsNameCharacter(c) && taken.size() < 255) taken += c;
    answer = Utf8(taken);
  }
  // Kept apart from the text, because OK on an empty line is not a cancel.
  e.Answered = answer.has_value();
  if (answer) e.Text = *answer;
  Log_(e);
  return answer;
}
