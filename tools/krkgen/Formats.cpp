/*
 * Builds complete picture and sound files in memory and returns each as one byte vector. The small
 * writers append to the end of that vector, so the order of calls is the layout of the file, and
 * sizes and offsets are worked out before the data they describe. The BMP and icon functions share
 * one info header writer; PNG wraps its data in checksummed big-endian chunks, while the other
 * formats are little-endian.
 */
#include "Formats.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <stdexcept>

namespace {

void Put16(Bytes& b, std::uint32_t v) {
  b.push_back(std::uint8_t(v));
  b.push_back(std::uint8_t(v >> 8));
}
void Put32(Bytes& b, std::uint32_t v) {
  Put16(b, v & 0xFFFF);
  Put16(b, v >> 16);
}
void PutBE32(Bytes& b, std::uint32_t v) {
  for (int s = 24; s >= 0; s -= 8) b.push_back(std::uint8_t(v >> s));
}
void PutTag(Bytes& b, const char* tag) {
  for (int i = 0; i < 4; ++i) b.push_back(std::uint8_t(tag[i]));
}

// BITMAPINFOHEADER for a bottom-up, uncompressed picture. In an icon the
// height counts the colour rows and the mask rows.
void PutInfoHeader(Bytes& b, int w, int h, int bits, std::uint32_t imageSize, std::uint32_t colours) {
  Put32(b, 40);
  Put32(b, std::uint32_t(w));
  Put32(b, std::uint32_t(h));
  Put16(b, 1);  // planes
  Put16(b, std::uint32_t(bits));
  Put32(b, 0);  // BI_RGB
  Put32(b, imageSize);
  Put32(b, 2835);  // 72 dpi
  Put32(b, 2835);
  Put32(b, colours);
  Put32(b, 0);
}

// Rows are rounded up to whole groups of four bytes, as BMP demands: 5 pixels of 24 bits are 120
// bits, (120 + 31) / 32 gives 4 groups, so 16 bytes.
int RowBytes(int w, int bits) { return (w * bits + 31) / 32 * 4; }

// Colour rows of an indexed picture, bottom row first, for 4 or 8 bits.
void PutIndexedRows(Bytes& b, const Indexed& img, int bits) {
  const int row = RowBytes(img.W, bits);
  for (int y = img.H - 1; y >= 0; --y) {
    Bytes line(std::size_t(row), 0);
    for (int x = 0; x < img.W; ++x) {
      const std::uint8_t i = img.Idx[std::size_t(y) * img.W + x];
      // At 4 bits two pixels share a byte, the left one in the high half: indices 3 and 10 give
      // 0x3A. Indices must therefore stay below 16.
      if (bits == 8) line[x] = i;
      else line[x / 2] |= std::uint8_t(x % 2 ? i : i << 4);
    }
    b.insert(b.end(), line.begin(), line.end());
  }
}

void PutPalette(Bytes& b, const std::vector<Rgb8>& palette) {
  for (const Rgb8& c : palette) b.insert(b.end(), {c.B, c.G, c.R, 0});
}

// CRC-32 as PNG uses it, one table lookup per byte. The value is inverted on entry and on return,
// so an earlier result passed as crc carries the sum on over further bytes.
std::uint32_t Crc32(const std::uint8_t* p, std::size_t n, std::uint32_t crc = 0) {
  static const auto table = [] {
    std::array<std::uint32_t, 256> t{};
    for (std::uint32_t i = 0; i < 256; ++i) {
      std::uint32_t c = i;
      for (int k = 0; k < 8; ++k) c = c & 1 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      t[i] = c;
    }
    return t;
  }();
  crc = ~crc;
  for (std::size_t i = 0; i < n; ++i) crc = table[(crc ^ p[i]) & 255] ^ (crc >> 8);
  return ~crc;
}

}  // namespace

Bytes BmpIndexed(const Indexed& img, int bits) {
  const std::uint32_t colours = std::uint32_t(img.Palette.size());
  // Both headers and the palette precede the pixels: with 256 colours that is 14 + 40 + 1024 =
  // 1078.
  const std::uint32_t offset = 14 + 40 + 4 * colours;
  const std::uint32_t imageSize = std::uint32_t(RowBytes(img.W, bits) * img.H);
  Bytes b{'B', 'M'};
  Put32(b, offset + imageSize);
  Put32(b, 0);
  Put32(b, offset);
  PutInfoHeader(b, img.W, img.H, bits, imageSize, colours);
  PutPalette(b, img.Palette);
  PutIndexedRows(b, img, bits);
  return b;
}

Bytes Bmp24(const Image& img) {
  const int row = RowBytes(img.W, 24);
  const std::uint32_t imageSize = std::uint32_t(row * img.H);
  Bytes b{'B', 'M'};
  Put32(b, 54 + imageSize);
  Put32(b, 0);
  Put32(b, 54);
  PutInfoHeader(b, img.W, img.H, 24, imageSize, 0);
  for (int y = img.H - 1; y >= 0; --y) {
    for (int x = 0; x < img.W; ++x) {
      const Rgb8 c = img.At(x, y);
      b.insert(b.end(), {c.B, c.G, c.R});
    }
    // Fills the row up to its multiple of four: 5 pixels take 15 bytes and get one zero.
    b.resize(b.size() + std::size_t(row - 3 * img.W), 0);
  }
  return b;
}

Bytes Bmp32(const Picture& pic) {
  const std::uint32_t imageSize = std::uint32_t(4 * pic.W * pic.H);
  Bytes b{'B', 'M'};
  Put32(b, 54 + imageSize);
  Put32(b, 0);
  Put32(b, 54);
  PutInfoHeader(b, pic.W, pic.H, 32, imageSize, 0);
  for (int y = pic.H - 1; y >= 0; --y)
    for (int x = 0; x < pic.W; ++x) {
      const Rgba& p = pic.At(x, y);
      const Rgb8 c = p.A > 0 ? To8(p.C) : Rgb8{};
      b.insert(b.end(), {c.B, c.G, c.R, To8(p.A * 255)});
    }
  return b;
}

Bytes Ico4(const Indexed& img, const std::vector<bool>& transparent) {
  const std::uint32_t xorSize = std::uint32_t(RowBytes(img.W, 4) * img.H);
  const std::uint32_t andSize = std::uint32_t(RowBytes(img.W, 1) * img.H);
  // The palette is counted as 16 entries whatever its real length, so img.Palette must hold
  // exactly 16 or the stored size is wrong.
  const std::uint32_t bytes = 40 + 4 * 16 + xorSize + andSize;
  Bytes b;
  Put16(b, 0);  // reserved
  Put16(b, 1);  // icon
  Put16(b, 1);  // one picture
  b.insert(b.end(), {std::uint8_t(img.W), std::uint8_t(img.H), 16, 0});
  Put16(b, 1);  // planes
  Put16(b, 4);  // bits
  Put32(b, bytes);
  Put32(b, 6 + 16);
  PutInfoHeader(b, img.W, 2 * img.H, 4, xorSize + andSize, 0);
  PutPalette(b, img.Palette);
  PutIndexedRows(b, img, 4);
  const int row = RowBytes(img.W, 1);
  for (int y = img.H - 1; y >= 0; --y) {
    Bytes line(std::size_t(row), 0);
    // The leftmost pixel is the highest bit: x = 10 sets 0x20 in the second byte.
    for (int x = 0; x < img.W; ++x)
      if (transparent[std::size_t(y) * img.W + x]) line[x / 8] |= std::uint8_t(0x80 >> (x % 8));
    b.insert(b.end(), line.begin(), line.end());
  }
  return b;
}

// The rows unfiltered, compressed by zlib at its best, which gives the same bytes every time.
Bytes Png(int w, int h, const std::vector<Rgb8>& rgb, const std::vector<std::uint8_t>* alpha) {
  Bytes raw;
  for (int y = 0; y < h; ++y) {
    raw.push_back(0);  // no filter
    for (int x = 0; x < w; ++x) {
      const std::size_t i = std::size_t(y) * w + x;
      raw.insert(raw.end(), {rgb[i].R, rgb[i].G, rgb[i].B});
      if (alpha) raw.push_back((*alpha)[i]);
    }
  }
  // Room for the worst case, since compress2 fails if the buffer is too small. It then overwrites
  // size with the length really used, to which z is cut.
  uLongf size = compressBound(uLong(raw.size()));
  Bytes z(size);
  if (compress2(z.data(), &size, raw.data(), uLong(raw.size()), Z_BEST_COMPRESSION) != Z_OK)
    throw std::runtime_error("zlib could not compress a picture");
  z.resize(size);

  Bytes b{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  // The length counts the data alone, but the checksum also covers the tag, so start is taken
  // between the two.
  auto chunk = [&](const char* type, const Bytes& data) {
    PutBE32(b, std::uint32_t(data.size()));
    const std::size_t start = b.size();
    PutTag(b, type);
    b.insert(b.end(), data.begin(), data.end());
    PutBE32(b, Crc32(b.data() + start, b.size() - start));
  };
  Bytes ihdr;
  PutBE32(ihdr, std::uint32_t(w));
  PutBE32(ihdr, std::uint32_t(h));
  ihdr.insert(ihdr.end(), {8, std::uint8_t(alpha ? 6 : 2), 0, 0, 0});
  chunk("IHDR", ihdr);
  chunk("IDAT", z);
  chunk("IEND", {});
  return b;
}

Bytes Wav(const std::vector<double>& s) {
  const std::uint32_t n = std::uint32_t(s.size());
  const std::uint32_t pad = n % 2;
  Bytes b;
  PutTag(b, "RIFF");
  // Counts everything after this field, the pad byte included: 3 samples give 36 + 3 + 1 = 40. The
  // data chunk's own length leaves the pad out.
  Put32(b, 4 + 8 + 16 + 8 + n + pad);
  PutTag(b, "WAVE");
  PutTag(b, "fmt ");
  Put32(b, 16);
  Put16(b, 1);  // PCM
  Put16(b, 1);  // mono
  Put32(b, kRate);
  Put32(b, kRate);  // bytes per second
  Put16(b, 1);      // block align
  Put16(b, 8);
  PutTag(b, "data");
  Put32(b, n);
  // Silence sits at 128: -1 maps to 1, 0 to 128 and 1 to 255.
  for (double v : s) b.push_back(To8(128 + 127 * v));
  if (pad) b.push_back(0);
  return b;
}
