#pragma once
// A profile (INI) file held as its bytes: values are read by the profile rules and written
// in place, and every byte the program does not own comes out exactly as it came in.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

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
  std::string Bytes() const;

 private:
  struct TLine {
    std::string Text;  // without its line end
    std::string End;   // "\r\n", "\n", "\r", or empty for a last line without one
  };
  struct TPlace;

  TPlace Locate(std::string_view section, std::string_view key) const;
  void InsertLine(std::size_t at, std::string text);

  std::string Bom_;
  std::vector<TLine> Lines_;
  std::string NewLineEnd_ = "\r\n";
};
