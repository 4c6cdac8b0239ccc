// The Windows-1252 codec against glibc's iconv.
#include <gtest/gtest.h>
#include <iconv.h>

#include <optional>
#include <string>

#include "text/Cp1252.h"

namespace {

// iconv's conversion of `in`, or nothing when iconv refuses it.
std::optional<std::string> Iconv(const char* to, const char* from, const std::string& in) {
  const iconv_t cd = iconv_open(to, from);
  // iconv_open signals failure with an all-ones handle, so an encoding name it does not know ends
  // in the same empty result as a text it refuses.
  if (cd == reinterpret_cast<iconv_t>(-1)) return std::nullopt;
  std::string src = in;
  // Four bytes of room for each input byte, plus eight, is more than either direction needs: a
  // single Windows-1252 byte grows to at most three bytes of UTF-8. The conversion therefore
  // cannot stop for want of space and be mistaken for a refusal.
  std::string out(in.size() * 4 + 8, '\0');
  char* inPtr = src.data();
  std::size_t inLeft = src.size();
  char* outPtr = out.data();
  std::size_t outLeft = out.size();
  const std::size_t r = iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft);
  iconv_close(cd);
  if (r == static_cast<std::size_t>(-1) || inLeft != 0) return std::nullopt;
  // outLeft counts the bytes not written, so the difference is the length of the result. Cutting
  // by length rather than at a NUL keeps byte 0 testable.
  out.resize(out.size() - outLeft);
  return out;
}

// Encodes by hand, so that the expected bytes come from neither the codec nor iconv. U+20AC takes
// the three-byte branch: 0xE0 | 0x2 is E2, 0x80 | 0x02 is 82 and 0x80 | 0x2C is AC. Surrogates are
// not filtered out here; the caller has to skip them.
std::string Utf8(char32_t c) {
  std::string s;
  if (c < 0x80) {
    s += static_cast<char>(c);
  } else if (c < 0x800) {
    s += static_cast<char>(0xC0 | (c >> 6));
    s += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    s += static_cast<char>(0xE0 | (c >> 12));
    s += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    s += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    s += static_cast<char>(0xF0 | (c >> 18));
    s += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    s += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    s += static_cast<char>(0x80 | (c & 0x3F));
  }
  return s;
}

// The bytes Windows-1252 leaves unassigned: iconv refuses them, we take them for C1 controls.
bool Unassigned(unsigned b) { return b == 0x81 || b == 0x8D || b == 0x8F || b == 0x90 || b == 0x9D; }

TEST(Cp1252, EveryByteDecodesAsIconvDoes) {
  for (unsigned b = 0; b < 256; ++b) {
    const std::string byte(1, static_cast<char>(b));
    const std::optional<std::string> reference = Iconv("UTF-8", "WINDOWS-1252", byte);
    if (Unassigned(b)) {
      // This checks the reference, not the codec: should iconv begin to assign one of the five
      // bytes, the failure names the byte instead of looking like a codec error.
      EXPECT_FALSE(reference) << "iconv now assigns byte " << b;
      EXPECT_EQ(Cp1252ToUnicode(static_cast<unsigned char>(b)), char32_t{b});
      EXPECT_EQ(Cp1252ToUtf8(byte), Utf8(b));
    } else {
      ASSERT_TRUE(reference) << "byte " << b;
      EXPECT_EQ(Cp1252ToUtf8(byte), *reference) << "byte " << b;
    }
  }
}

// Each character of the Basic Multilingual Plane, and a few beyond, is held exactly when iconv
// holds it (the five C1 controls apart), and as the same byte.
TEST(Cp1252, EveryCharacterEncodesAsIconvDoes) {
  auto check = [](char32_t c) {
    // Surrogates have no valid UTF-8 form, so there is no text to hand to iconv for them.
    if (c >= 0xD800 && c <= 0xDFFF) return;
    const std::optional<std::string> reference = Iconv("WINDOWS-1252", "UTF-8", Utf8(c));
    const std::optional<unsigned char> ours = UnicodeToCp1252(c);
    // Here the two sides differ on purpose: iconv refuses U+0081, the codec gives byte 0x81. The
    // return keeps these five away from the comparison below, which demands agreement.
    if (c < 0x100 && Unassigned(c)) {
      EXPECT_FALSE(reference);
      ASSERT_TRUE(ours);
      EXPECT_EQ(*ours, c);
      return;
    }
    // A failed ASSERT leaves only the lambda, so the loops below go on to the next character.
    ASSERT_EQ(ours.has_value(), reference.has_value()) << "U+" << std::hex << unsigned(c);
    EXPECT_EQ(Cp1252CanHold(c), ours.has_value());
    if (ours) {
      EXPECT_EQ(std::string(1, static_cast<char>(*ours)), *reference) << "U+" << std::hex << unsigned(c);
    }
  };
  for (char32_t c = 0; c < 0x10000; ++c) check(c);
  for (char32_t c : {0x10000u, 0x1F600u, 0x10FFFFu}) check(c);
}

TEST(Cp1252, AllBytesRoundTrip) {
  std::string bytes;
  for (int b = 0; b < 256; ++b) bytes += static_cast<char>(b);
  // Starts as the opposite of what is expected, so the check below also proves that the call sets
  // it.
  bool exact = false;
  EXPECT_EQ(Utf8ToCp1252(Cp1252ToUtf8(bytes), &exact), bytes);
  EXPECT_TRUE(exact);
  EXPECT_TRUE(Cp1252CanHoldText(Cp1252ToUtf8(bytes)));
}

struct TEncodeCase {
  const char* What;
  std::string Utf8;
  std::string Bytes;
  // Serves two checks: the flag that Utf8ToCp1252 reports and the answer of Cp1252CanHoldText.
  bool Exact;
};

const TEncodeCase kEncodeCases[] = {
    {"held characters", "J\xC3\xB6rg \xE2\x82\xAC\xE2\x84\xA2", "J\xF6rg \x80\x99", true},
    {"a character the code page lacks", "\xCE\xA9!", "?!", false},
    {"a character beyond the BMP", "\xF0\x9F\x98\x80", "?", false},
    {"a lone continuation byte",
     "a\x80"
     "b",
     "a?b", false},
    {"a sequence cut short", "a\xC3", "a?", false},
    {"a lead byte before ASCII",
     "\xE2\x82"
     "a",
     "??a", false},
    {"an overlong form", "\xC0\xAF", "??", false},
    {"a surrogate", "\xED\xA0\x80", "???", false},
    {"beyond U+10FFFF", "\xF4\x90\x80\x80", "????", false},
    {"a NUL", std::string("a\0b", 3), std::string("a\0b", 3), true},
};

TEST(Cp1252, EncodesHeldTextAndMarksTheRestWithQuestionMarks) {
  for (const TEncodeCase& c : kEncodeCases) {
    bool exact = !c.Exact;
    EXPECT_EQ(Utf8ToCp1252(c.Utf8, &exact), c.Bytes) << c.What;
    EXPECT_EQ(exact, c.Exact) << c.What;
    EXPECT_EQ(Cp1252CanHoldText(c.Utf8), c.Exact) << c.What;
  }
}

// A name takes what KRK.Ini can hold on one line: no control character, C1 controls included.
TEST(Cp1252, NameCharactersAreHeldAndPrintable) {
  for (char32_t c : {U' ', U'A', U'~', U'\u00A0', U'\u00FF', U'\u20AC', U'\u2122'})
    EXPECT_TRUE(IsNameCharacter(c)) << std::hex << static_cast<unsigned>(c);
  // U+0080 and U+0081 show that this test is stricter than the codec, which can encode both.
  for (char32_t c : {U'\0', U'\t', U'\n', U'\r', U'\x1F', U'\x7F', U'\u0080', U'\u0081', U'\u009F', U'\u0100',
                     U'\u03A9', U'\U0001F600'})
    EXPECT_FALSE(IsNameCharacter(c)) << std::hex << static_cast<unsigned>(c);
}

}  // namespace
