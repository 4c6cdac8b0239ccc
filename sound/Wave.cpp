/*
 * Walks the chunks of a WAVE file in memory and points `pcm` at the samples without copying, so
 * `data` must outlive their use. The format chunk has to come before the data chunk, which ends
 * the walk; other chunks are skipped. After false, `pcm` may be partly filled.
 */
#include "sound/Wave.h"

#include <cstring>

#include "resources/LittleEndian.h"

bool FindWavePcm(const std::uint8_t* data, std::size_t size, TWavePcm& pcm) {
  pcm = {};
  if (!data || size < 12 || std::memcmp(data, "RIFF", 4) != 0 || std::memcmp(data + 8, "WAVE", 4) != 0) return false;
  bool haveFormat = false;
  std::size_t at = 12;
  while (size - at >= 8) {
    const std::uint8_t* chunk = data + at;
    const std::size_t length = ReadLe(chunk + 4, 4);
    if (length > size - at - 8) return false;  // a chunk running past the end
    const std::uint8_t* body = chunk + 8;
    if (std::memcmp(chunk, "fmt ", 4) == 0) {
      if (length < 16 || ReadLe(body, 2) != 1) return false;  // PCM only
      pcm.Channels = static_cast<int>(ReadLe(body + 2, 2));
      pcm.Rate = static_cast<int>(ReadLe(body + 4, 4));
      pcm.Bits = static_cast<int>(ReadLe(body + 14, 2));
      const std::uint32_t align = ReadLe(body + 12, 2);
      if (pcm.Channels < 1 || pcm.Channels > 2 || (pcm.Bits != 8 && pcm.Bits != 16) || pcm.Rate <= 0 ||
          align != static_cast<std::uint32_t>(pcm.Channels * pcm.Bits / 8))
        return false;
      haveFormat = true;
    } else if (std::memcmp(chunk, "data", 4) == 0) {
      if (!haveFormat) return false;
      const std::size_t frame = static_cast<std::size_t>(pcm.Channels * pcm.Bits / 8);
      pcm.Samples = body;
      // Drops an incomplete last frame: of 7 bytes in 16-bit stereo, 4 remain.
      pcm.Size = length / frame * frame;
      return pcm.Size > 0;
    }
    at += 8 + length + (length & 1);  // chunks are padded to an even length
    // An odd last chunk without its pad byte puts `at` one past `size`, and `size - at` would wrap
    // around.
    if (at > size) return false;
  }
  return false;
}
