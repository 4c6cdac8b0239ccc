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
  std::string_view Name;     // section name for a header, key name for a key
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
  std::optional<std::size_t> Header;       // the section's header line
  std::optional<std::size_t> Key;          // the key's line
  std::size_t LastContent = 0;             // last line of the section neither blank nor a comment
  TParsed Parsed;                          // the key's line, parsed
};

TProfile::TProfile(std::string_view bytes) {
  if (bytes.substr(0, kBom.size()) == kBom) {
    Bom_ = kBom;
    bytes.remove_prefix(kBom.size());
  }
  bool endSeen = false;
  std::size_t start = 0;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (bytes[i] != '\r' && bytes[i] != '\n') continue;
    const std::size_t endLength = (bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') ? 2 : 1;
    Lines_.push_back({std::string(bytes.substr(start, i - start)), std::string(bytes.substr(i, endLength))});
    if (!endSeen) NewLineEnd_ = Lines_.back().End, endSeen = true;
    i += endLength - 1;
    start = i + 1;
  }
  if (start < bytes.size()) Lines_.push_back({std::string(bytes.substr(start)), {}});
}

TProfile::TPlace TProfile::Locate(std::string_view section, std::string_view key) const {
  TPlace place;
  for (std::size_t i = 0; i < Lines_.size(); ++i) {
    const TParsed p = ParseLine(Lines_[i].Text);
    if (p.Kind == TKind::Header) {
      if (place.Header) break;
      if (SameName(p.Name, section)) place.Header = place.LastContent = i;
      continue;
    }
    if (!place.Header) continue;
    if (p.Kind == TKind::Key && SameName(p.Name, key)) {
      place.Key = i;
      place.Parsed = p;
      return place;
    }
    if (p.Kind != TKind::Blank && p.Kind != TKind::Comment) place.LastContent = i;
  }
  return place;
}

std::optional<std::string_view> TProfile::Find(std::string_view section, std::string_view key) const {
  const TPlace place = Locate(section, key);
  if (!place.Key) return std::nullopt;
  const std::string_view line = Lines_[*place.Key].Text;
  return line.substr(place.Parsed.ValueBegin, place.Parsed.ValueEnd - place.Parsed.ValueBegin);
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

void TProfile::InsertLine(std::size_t at, std::string text) {
  std::string end = NewLineEnd_;
  if (at > 0) {
    TLine& before = Lines_[at - 1];
    if (before.End.empty()) before.End = NewLineEnd_;
    end = before.End;
  }
  Lines_.insert(Lines_.begin() + static_cast<std::ptrdiff_t>(at), TLine{std::move(text), std::move(end)});
}

void TProfile::WriteText(std::string_view section, std::string_view key, std::string_view value) {
  value = value.substr(0, value.find_first_of(std::string_view("\r\n\0", 3)));
  const TPlace place = Locate(section, key);
  if (place.Key) {
    Lines_[*place.Key].Text.replace(place.Parsed.ValueBegin, place.Parsed.ValueEnd - place.Parsed.ValueBegin, value);
    return;
  }
  std::string line = std::string(key) + "=" + std::string(value);
  if (place.Header) {
    InsertLine(place.LastContent + 1, std::move(line));
    return;
  }
  if (!Lines_.empty() && ParseLine(Lines_.back().Text).Kind != TKind::Blank) InsertLine(Lines_.size(), {});
  InsertLine(Lines_.size(), "[" + std::string(section) + "]");
  InsertLine(Lines_.size(), std::move(line));
}

void TProfile::WriteNumber(std::string_view section, std::string_view key, std::int32_t value) {
  WriteText(section, key, std::to_string(value));
}

void TProfile::WriteFlag(std::string_view section, std::string_view key, bool value) {
  WriteText(section, key, value ? "1" : "0");
}

std::string TProfile::Bytes() const {
  std::string out = Bom_;
  for (const TLine& line : Lines_) out += line.Text + line.End;
  return out;
}
