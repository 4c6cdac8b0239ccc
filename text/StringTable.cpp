/*
 * Finds a text by number in a table compiled in from an include file, and puts a number into a
 * text.
 */
#include "text/StringTable.h"

#include <array>
#include <cstddef>

namespace {

struct TEntry {
  unsigned Number;
  std::string_view Text;
};

constexpr TEntry kEntries[] = {
#define KRK_TEXT(n, s) {n, s},
#include "resources/StringTable.inc"
#undef KRK_TEXT
};

constexpr std::size_t kMaxChars = 1023;

// Cuts UTF-8 text after `limit` characters (continuation bytes do not count).
std::string_view CutChars(std::string_view s, std::size_t limit) {
  std::size_t chars = 0;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if ((static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) {
      // Cuts only where a further character begins, so no multi-byte sequence is split: "Üb" with
      // limit 1 is cut at byte 2.
      if (chars == limit) return s.substr(0, i);
      ++chars;
    }
  }
  return s;
}

}  // namespace

std::string LoadText(unsigned number) {
  // If a number occurs twice, the first entry wins.
  for (const TEntry& e : kEntries)
    if (e.Number == number) return std::string(CutChars(e.Text, kMaxChars));
  return {};
}

std::string FillNumber(std::string_view text, std::int32_t value) {
  std::string out(text);
  const std::size_t at = out.find("%d");
  // Without "%d" the text stays unchanged.
  if (at != std::string::npos) out.replace(at, 2, std::to_string(value));
  return out;
}
