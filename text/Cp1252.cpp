/*
 * Converts text between UTF-8 and the single-byte Windows code page 1252, with one table serving
 * both directions. Cp1252CanHoldText runs the full conversion just for its exact flag and drops
 * the text.
 */
#include "text/Cp1252.h"

#include <array>
#include <cstdint>

#include "text/Utf8.h"

namespace {

// The characters of bytes 0x80 to 0x9F; the rest of the code page is Latin-1.
constexpr std::array<char16_t, 32> kHigh = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,  // 0x80
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,  // 0x88
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 0x90
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,  // 0x98
};

}  // namespace

char32_t Cp1252ToUnicode(unsigned char byte) {
  if (byte >= 0x80 && byte <= 0x9F) return kHigh[byte - 0x80];
  return byte;
}

std::optional<unsigned char> UnicodeToCp1252(char32_t c) {
  // U+0080 to U+009F must go on to the search: U+0081 sits at index 1 and gives 0x81, while U+0080
  // is not in the table and gives nothing.
  if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) return static_cast<unsigned char>(c);
  for (std::size_t i = 0; i < kHigh.size(); ++i)
    if (kHigh[i] == c) return static_cast<unsigned char>(0x80 + i);
  return std::nullopt;
}

bool Cp1252CanHoldText(std::string_view utf8) {
  bool exact = false;
  Utf8ToCp1252(utf8, &exact);
  return exact;
}

std::string Cp1252ToUtf8(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (const char b : bytes) AppendUtf8(out, Cp1252ToUnicode(static_cast<unsigned char>(b)));
  return out;
}

std::string Utf8ToCp1252(std::string_view utf8, bool* exact) {
  std::string out;
  out.reserve(utf8.size());
  bool all = true;
  for (std::size_t at = 0; at < utf8.size();) {
    // The loop has no step of its own and relies on NextUtf8 to move `at` forward.
    const std::optional<char32_t> c = NextUtf8(utf8, at);
    const std::optional<unsigned char> b = c ? UnicodeToCp1252(*c) : std::nullopt;
    if (!b) all = false;
    // A real question mark looks the same in the result, so only `exact` tells a loss.
    out += b ? static_cast<char>(*b) : '?';
  }
  if (exact) *exact = all;
  return out;
}
