#include "settings/Profile.h"

#include <limits>

// How the profile file is read. These rules are the whole of the format; nothing else about a
// line has a meaning.
//
// - A UTF-8 byte-order mark (EF BB BF) at the very start is skipped; it stays in the file.
// - A line ends in CR LF, LF or a lone CR, alike; the last line may have no end at all.
// - Blanks are spaces and tabs. Blanks around section names, key names, "=" and values are
//   trimmed.
// - A line whose first non-blank character is ";" is a comment. A line of blanks only is blank.
// - A line whose first non-blank character is "[" and that holds a "]" further on starts a
//   section; its name is what stands between the "[" and the first "]". The rest of the line
//   after the "]" means nothing. A "[" line without "]" means nothing.
// - Any other line that holds a "=" is a key: its name is what stands before the first "=",
//   its value all that follows it. A line with nothing before its "=" is no key, nor is a line
//   without "=". Values are never quoted: quotes are part of the value.
// - Section and key names match regardless of letter case (A-Z against a-z; the names of this
//   program are ASCII).
// - Of two sections of the same name only the first counts, and within it the first of two
//   equal keys; the others are kept in the file but never read. Lines before the first section
//   belong to none.
// - A text value is read up to its first NUL byte and at most 1023 characters long; a longer
//   one gives its first 1023 characters, less any blanks this leaves at its end (so the text
//   reads the same after it has been written back).
//
// Writing changes only the value of the key it sets (the bytes between the "=" with its blanks
// and the line's trailing blanks), or adds lines:
// - a new key goes right after the last line of its section that is neither blank nor a
//   comment (so the blank lines and comments in front of the next section stay there);
// - a new section goes at the end of the file, after a blank line unless the file is empty
//   or already ends in a blank line;
// - an added line ends like the line it follows (so no CR of one line and LF of the next can
//   run together into one CR LF); a last line without an end first gets the end of the first
//   line that has one, or CR LF when none has. A new file therefore has CR LF throughout.

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool SameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (Lower(a[i]) != Lower(b[i])) return false;
  return true;
}

std::string_view TrimRight(std::string_view s) {
  while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
  return s;
}

std::string_view Trim(std::string_view s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  return TrimRight(s);
}

enum class TKind { Blank, Comment, Header, Key, Other };

struct TParsed {
  TKind Kind = TKind::Other;
  std::string_view Name;       // section name for a header, key name for a key
  std::size_t ValueBegin = 0;  // value of a key: [ValueBegin, ValueEnd) of the line
  std::size_t ValueEnd = 0;
};

TParsed ParseLine(std::string_view line) {
  TParsed p;
  std::size_t b = 0;
  while (b < line.size() && IsBlank(line[b])) ++b;
  if (b == line.size() || line[b] == ';') {
    p.Kind = b == line.size() ? TKind::Blank : TKind::Comment;
    return p;
  }
  if (line[b] == '[') {
    const std::size_t close = line.find(']', b + 1);
    if (close == std::string_view::npos) return p;
    p.Kind = TKind::Header;
    p.Name = Trim(line.substr(b + 1, close - b - 1));
    return p;
  }
  const std::size_t eq = line.find('=', b);
  if (eq == std::string_view::npos) return p;
  p.Name = TrimRight(line.substr(b, eq - b));
  if (p.Name.empty()) return p;
  p.Kind = TKind::Key;
  p.ValueBegin = eq + 1;
  while (p.ValueBegin < line.size() && IsBlank(line[p.ValueBegin])) ++p.ValueBegin;
  p.ValueEnd = p.ValueBegin + TrimRight(line.substr(p.ValueBegin)).size();
  return p;
}

constexpr std::string_view kBom = "\xEF\xBB\xBF";

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

std::int32_t ReadProfileNumber(std::string_view text, std::int32_t def) {
  std::string s(text);
  if (s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) s.replace(0, 2, "$");
  std::size_t i = 0;
  while (i < s.size() && s[i] == ' ') ++i;
  if (i == s.size()) return def;

  if (s[i] == '$') {
    ++i;
    if (i == s.size()) return def;
    std::uint32_t value = 0;
    int significant = 0;
    for (; i < s.size(); ++i) {
      const int d = HexDigit(s[i]);
      if (d < 0) return def;
      if (value == 0 && d == 0) continue;
      if (++significant > 8) return def;
      value = (value << 4) | static_cast<std::uint32_t>(d);
    }
    return static_cast<std::int32_t>(value);
  }

  bool negative = false;
  if (s[i] == '+' || s[i] == '-') negative = s[i++] == '-';
  if (i == s.size()) return def;
  constexpr std::int64_t kLimit = std::int64_t{std::numeric_limits<std::int32_t>::max()} + 1;
  std::int64_t value = 0;
  for (; i < s.size(); ++i) {
    if (s[i] < '0' || s[i] > '9') return def;
    value = value * 10 + (s[i] - '0');
    if (value > kLimit) return def;
  }
  if (negative) value = -value;
  if (value > std::numeric_limits<std::int32_t>::max()) return def;
  return static_cast<std::int32_t>(value);
}

struct TProfile::TPlace {
  std::optional<TLine> Header;  // the section's header line
  std::optional<TLine> Key;     // the key's line
  TLine LastContent;            // last line of the section neither blank nor a comment
  std::optional<TLine> Last;    // the file's last line, when the search went that far
  TParsed Parsed;               // the key's line, parsed
};

TProfile::TProfile(std::string_view bytes) : Bytes_(bytes) {
  if (std::string_view(Bytes_).substr(0, kBom.size()) == kBom) BodyBegin_ = kBom.size();
  const std::size_t end = Bytes_.find_first_of("\r\n", BodyBegin_);
  if (end != std::string::npos) NewLineEnd_ = Bytes_.substr(end, LineAt(end).Next - end);
}

TProfile::TLine TProfile::LineAt(std::size_t begin) const {
  const char* const data = Bytes_.data();
  const std::size_t size = Bytes_.size();
  std::size_t i = begin;
  while (i < size && data[i] != '\r' && data[i] != '\n') ++i;
  TLine line{begin, i, i};
  if (i < size) line.Next = (data[i] == '\r' && i + 1 < size && data[i + 1] == '\n') ? i + 2 : i + 1;
  return line;
}

std::string_view TProfile::TextOf(const TLine& line) const {
  return std::string_view(Bytes_).substr(line.Begin, line.TextEnd - line.Begin);
}

TProfile::TPlace TProfile::Locate(std::string_view section, std::string_view key) const {
  TPlace place;
  const char* const data = Bytes_.data();
  const std::size_t size = Bytes_.size();
  for (std::size_t at = BodyBegin_; at < size;) {
    if (data[at] == '\n' || data[at] == '\r') {  // an empty line, blank: the common case of a huge file
      const std::size_t next = (data[at] == '\r' && at + 1 < size && data[at + 1] == '\n') ? at + 2 : at + 1;
      place.Last = TLine{at, at, next};
      at = next;
      continue;
    }
    const TLine line = LineAt(at);
    at = line.Next;
    place.Last = line;
    const TParsed p = ParseLine(TextOf(line));
    if (p.Kind == TKind::Header) {
      if (place.Header) {
        place.Last.reset();
        break;
      }
      if (SameName(p.Name, section)) place.Header = place.LastContent = line;
      continue;
    }
    if (!place.Header) continue;
    if (p.Kind == TKind::Key && SameName(p.Name, key)) {
      place.Key = line;
      place.Parsed = p;
      return place;
    }
    if (p.Kind != TKind::Blank && p.Kind != TKind::Comment) place.LastContent = line;
  }
  return place;
}

std::optional<std::string_view> TProfile::Find(std::string_view section, std::string_view key) const {
  const TPlace place = Locate(section, key);
  if (!place.Key) return std::nullopt;
  return TextOf(*place.Key).substr(place.Parsed.ValueBegin, place.Parsed.ValueEnd - place.Parsed.ValueBegin);
}

std::string TProfile::ReadText(std::string_view section, std::string_view key, std::string_view def) const {
  const std::optional<std::string_view> found = Find(section, key);
  if (!found) return std::string(def);
  std::string_view value = *found;
  value = value.substr(0, value.find('\0'));
  value = TrimRight(value.substr(0, kMaxTextChars));
  return std::string(value);
}

std::int32_t TProfile::ReadNumber(std::string_view section, std::string_view key, std::int32_t def) const {
  return ReadProfileNumber(ReadText(section, key, {}), def);
}

bool TProfile::ReadFlag(std::string_view section, std::string_view key, bool def) const {
  return ReadNumber(section, key, def ? 1 : 0) != 0;
}

TProfile::TLine TProfile::InsertAfter(std::optional<TLine> before, std::string_view text) {
  std::size_t at = BodyBegin_;
  std::string end = NewLineEnd_;
  if (before) {
    if (before->Next == before->TextEnd) {  // a last line without an end gets one first
      Bytes_.insert(before->TextEnd, NewLineEnd_);
      before->Next += NewLineEnd_.size();
    }
    end = Bytes_.substr(before->TextEnd, before->Next - before->TextEnd);
    at = before->Next;
  }
  Bytes_.insert(at, std::string(text) + end);
  return TLine{at, at + text.size(), at + text.size() + end.size()};
}

void TProfile::WriteText(std::string_view section, std::string_view key, std::string_view value) {
  value = value.substr(0, value.find_first_of(std::string_view("\r\n\0", 3)));
  const TPlace place = Locate(section, key);
  if (place.Key) {
    Bytes_.replace(place.Key->Begin + place.Parsed.ValueBegin, place.Parsed.ValueEnd - place.Parsed.ValueBegin, value);
    return;
  }
  const std::string line = std::string(key) + "=" + std::string(value);
  if (place.Header) {
    InsertAfter(place.LastContent, line);
    return;
  }
  std::optional<TLine> last = place.Last;
  if (last && ParseLine(TextOf(*last)).Kind != TKind::Blank) last = InsertAfter(last, {});
  last = InsertAfter(last, "[" + std::string(section) + "]");
  InsertAfter(last, line);
}

void TProfile::WriteNumber(std::string_view section, std::string_view key, std::int32_t value) {
  WriteText(section, key, std::to_string(value));
}

void TProfile::WriteFlag(std::string_view section, std::string_view key, bool value) {
  WriteText(section, key, value ? "1" : "0");
}

std::string TProfile::TakeBytes() {
  std::string bytes = std::move(Bytes_);
  Bytes_.clear();
  BodyBegin_ = 0;
  return bytes;
}
