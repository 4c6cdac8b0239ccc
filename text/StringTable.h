#pragma once
// The numbered string table and the texts composed from it.
#include <cstdint>
#include <string>
#include <string_view>

#include "text/TextSlots.h"

// Text of entry `number` (UTF-8), at most 1023 characters; empty when there is none.
std::string LoadText(unsigned number);

// Text of `slot` in the language selected by the offset `language` (0 German, 30 English).
// The sum is formed in full width, so it never wraps.
inline std::string LoadText(std::uint8_t language, TTextSlot slot) { return LoadText(TextNumber(language, slot)); }

// `text` with its first "%d" replaced by `value` in decimal. The text is never used as a
// format, so whatever an entry holds is shown as it stands.
std::string FillNumber(std::string_view text, std::int32_t value);

// The line break of every composed message: line feed, then carriage return.
inline constexpr std::string_view kLineBreak = "\n\r";
