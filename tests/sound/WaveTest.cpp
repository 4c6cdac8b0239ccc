// Finding the samples of a WAVE file where they lie, and refusing what is not plain PCM.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "resources/Resources.h"
#include "sound/Wave.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// Appends the low `bytes` bytes of `v`, lowest first, as WAVE stores numbers: 22050 (0x5622) in
// four bytes becomes 22 56 00 00.
void Put(Bytes& b, std::uint32_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

// `claimed` lets the header lie about the size of the body; its default, UINT32_MAX, stands for
// the true size and so can't itself be claimed.
Bytes Chunk(const char* id, const Bytes& body, std::uint32_t claimed = UINT32_MAX) {
  Bytes b(id, id + 4);
  Put(b, claimed == UINT32_MAX ? static_cast<std::uint32_t>(body.size()) : claimed, 4);
  b.insert(b.end(), body.begin(), body.end());
  // An odd body gets a padding byte that the size field leaves out, so a reader has to step over
  // it to find the next chunk.
  if (body.size() % 2) b.push_back(0);
  return b;
}

Bytes Format(int tag, int channels, int rate, int bits) {
  Bytes b;
  Put(b, tag, 2), Put(b, channels, 2), Put(b, rate, 4);
  // Bytes per second, then bytes per frame: 16-bit stereo at 44100 gives 176400 and 4. The body is
  // 16 bytes in all.
  Put(b, rate * channels * bits / 8, 4), Put(b, channels * bits / 8, 2), Put(b, bits, 2);
  return b;
}

Bytes Riff(const std::vector<Bytes>& chunks) {
  Bytes body{'W', 'A', 'V', 'E'};
  for (const Bytes& c : chunks) body.insert(body.end(), c.begin(), c.end());
  Bytes b{'R', 'I', 'F', 'F'};
  // The size counts "WAVE" and the chunks, but not the eight bytes of "RIFF" and the size itself.
  Put(b, static_cast<std::uint32_t>(body.size()), 4);
  b.insert(b.end(), body.begin(), body.end());
  return b;
}

// Seven bytes, an odd number, so the data chunk is padded and 16-bit stereo doesn't divide it
// evenly.
const Bytes kSamples{1, 2, 3, 4, 5, 6, 7};

}  // namespace

TEST(WaveTest, TheEmbeddedSoundsArePlainPcmOfTheirExactLength) {
  const struct {
    const char* name;
    std::size_t samples;
  } cases[] = {{"SND_SHIT", 38194}, {"SND_FUNKY", 63297}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const TResource res = FindResource(c.name);
    ASSERT_TRUE(res);
    TWavePcm pcm;
    ASSERT_TRUE(FindWavePcm(res.Data, res.Size, pcm));
    EXPECT_EQ(pcm.Rate, 22050);
    EXPECT_EQ(pcm.Channels, 1);
    EXPECT_EQ(pcm.Bits, 8);
    EXPECT_EQ(pcm.Size, c.samples);
    // 44 is 12 bytes of RIFF header, 8 + 16 of format chunk and 8 of data header.
    EXPECT_EQ(pcm.Samples, res.Data + 44);  // right after the canonical header
  }
}

// The three-byte LIST chunk takes 8 + 3 + 1 bytes, which moves the samples from 44 to 56. Frames
// of four bytes leave 4 of the 7 bytes usable.
TEST(WaveTest, FindsTheSamplesPastOtherChunks) {
  const struct {
    const char* what;
    Bytes file;
    int bits, channels;
    std::size_t offset, size;
  } cases[] = {
      {"plain", Riff({Chunk("fmt ", Format(1, 1, 22050, 8)), Chunk("data", kSamples)}), 8, 1, 44, 7},
      {"an odd chunk before the data, padded",
       Riff({Chunk("fmt ", Format(1, 1, 22050, 8)), Chunk("LIST", {9, 9, 9}), Chunk("data", kSamples)}), 8, 1, 56, 7},
      {"16-bit stereo: whole frames only", Riff({Chunk("fmt ", Format(1, 2, 44100, 16)), Chunk("data", kSamples)}), 16,
       2, 44, 4},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TWavePcm pcm;
    ASSERT_TRUE(FindWavePcm(c.file.data(), c.file.size(), pcm));
    EXPECT_EQ(pcm.Bits, c.bits);
    EXPECT_EQ(pcm.Channels, c.channels);
    // The samples are pointed to inside the file's own bytes, so `pcm` is good only as long as
    // `file` lives.
    EXPECT_EQ(pcm.Samples, c.file.data() + c.offset);
    EXPECT_EQ(pcm.Size, c.size);
  }
}

// The claim of 0xFFFFFFF0 bytes is there for the arithmetic: added to offset 44 in 32 bits it
// wraps round to 28, which would seem to lie inside the file.
TEST(WaveTest, RefusesWhatItCannotPlayAsItLies) {
  const Bytes pcm8 = Chunk("fmt ", Format(1, 1, 22050, 8));
  Bytes cut = Riff({pcm8, Chunk("data", kSamples)});
  // Three bytes take the padding and two samples, leaving 5 of the 7 claimed; dropping one byte
  // would lose only the padding.
  cut.resize(cut.size() - 3);
  const struct {
    const char* what;
    Bytes file;
  } cases[] = {
      {"empty", {}},
      {"not RIFF", Bytes(64, 'x')},
      {"no data chunk", Riff({pcm8})},
      {"data before the format", Riff({Chunk("data", kSamples), pcm8})},
      {"data running past the end", cut},
      {"a chunk claiming more than the file", Riff({pcm8, Chunk("data", kSamples, 0xFFFFFFF0u)})},
      {"compressed (ADPCM)", Riff({Chunk("fmt ", Format(2, 1, 22050, 4)), Chunk("data", kSamples)})},
      {"floating point", Riff({Chunk("fmt ", Format(3, 1, 22050, 32)), Chunk("data", kSamples)})},
      {"24-bit", Riff({Chunk("fmt ", Format(1, 1, 22050, 24)), Chunk("data", kSamples)})},
      {"no channels", Riff({Chunk("fmt ", Format(1, 0, 22050, 8)), Chunk("data", kSamples)})},
      {"a short format chunk", Riff({Chunk("fmt ", {1, 0, 1, 0}), Chunk("data", kSamples)})},
      {"no whole frame", Riff({Chunk("fmt ", Format(1, 2, 22050, 16)), Chunk("data", {1, 2, 3})})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TWavePcm pcm;
    EXPECT_FALSE(FindWavePcm(c.file.data(), c.file.size(), pcm));
  }
}
