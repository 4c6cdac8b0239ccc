#pragma once
// A profile (INI) file held as its bytes: values are read by the profile rules and written
// in place, and every byte the program does not own comes out exactly as it came in.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// The number stored as `text`, or `def` when `text` is no number:
// - a text longer than two characters that starts with "0x" or "0X" has those two replaced by "$";
// - leading spaces (spaces only) are skipped;
// - "$" and one to eight significant hexadecimal digits (leading zeros do not count) give
//   the 32 bits as they stand, so "$FFFFFFFF" is -1;
// - otherwise an optional sign and decimal digits, within -2147483648 ... 2147483647;
// - anything else, a trailing blank or a sign before "$" included, gives `def`.
std::int32_t ReadProfileNumber(std::string_view text, std::int32_t def);

class TProfile {
 public:
  // The longest text a read gives back, in characters (bytes of the 8-bit code page).
  static constexpr std::size_t kMaxTextChars = 1023;

  TProfile() = default;
  explicit TProfile(std::string_view bytes);

  // The stored value of `key` in `section`, trimmed but otherwise raw; nothing when missing.
  std::optional<std::string_view> Find(std::string_view section, std::string_view key) const;

  // The stored text (cut as the reader describes), or `def` only when the key is missing.
  std::string ReadText(std::string_view section, std::string_view key, std::string_view def) const;
  std::int32_t ReadNumber(std::string_view section, std::string_view key, std::int32_t def) const;
  // A number read with the default 1 or 0, true when not 0.
  bool ReadFlag(std::string_view section, std::string_view key, bool def) const;

  // Sets `key` in `section` to `value`: an existing key is changed in place, a new one goes
  // at the end of its section, a new section at the end of the file. A value goes into one
  // line only, so it is written up to its first CR, LF or NUL.
  void WriteText(std::string_view section, std::string_view key, std::string_view value);
  void WriteNumber(std::string_view section, std::string_view key, std::int32_t value);
  void WriteFlag(std::string_view section, std::string_view key, bool value);

  // The file's bytes as they are now.
  const std::string& Bytes() const { return Bytes_; }
  // The same, handed over: the profile is empty afterwards.
  std::string TakeBytes();

 private:
  // One line of the file, as places in Bytes_: [Begin, TextEnd) is its text, [TextEnd, Next)
  // its end ("\r\n", "\n", "\r", or nothing for a last line without one).
  struct TLine {
    std::size_t Begin = 0;
    std::size_t TextEnd = 0;
    std::size_t Next = 0;
  };
  struct TPlace;

  TLine LineAt(std::size_t begin) const;
  std::string_view TextOf(const TLine& line) const;
  TPlace Locate(std::string_view section, std::string_view key) const;
  // Puts a line holding `text` right after `before`, ending as `before` ends, or as the first
  // line of an empty file. Returns the new line.
  TLine InsertAfter(std::optional<TLine> before, std::string_view text);

  // The file is kept as its bytes alone and its lines are found anew for each read and write:
  // a file of many short lines costs no more than its size.
  std::string Bytes_;
  std::size_t BodyBegin_ = 0;  // after the byte-order mark
  std::string NewLineEnd_ = "\r\n";
};
