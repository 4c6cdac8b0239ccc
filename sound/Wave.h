#pragma once
// Reading a RIFF WAVE file in memory far enough to play its samples where they lie.
#include <cstddef>
#include <cstdint>

struct TWavePcm {
  int Rate = 0;
  int Channels = 0;
  int Bits = 0;  // 8 (unsigned) or 16 (signed, little-endian)
  const std::uint8_t* Samples = nullptr;
  std::size_t Size = 0;  // bytes, whole frames only
};

// The uncompressed samples of a WAVE file: false for anything else (other encodings, a
// missing or cut-off chunk), which the caller leaves to a full decoder.
bool FindWavePcm(const std::uint8_t* data, std::size_t size, TWavePcm& pcm);
