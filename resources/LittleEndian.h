#pragma once
// Numbers in the little-endian files the program embeds (BMP, WAVE).
#include <cstdint>

// The unsigned number held in the `bytes` (1 to 4) bytes at `p`, least significant first.
inline std::uint32_t ReadLe(const unsigned char* p, int bytes) {
  std::uint32_t v = 0;
  for (int i = bytes - 1; i >= 0; --i) v = v << 8 | p[i];
  return v;
}
