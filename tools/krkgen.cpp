// krkgen: draws Krakelino's pictures, icons and sounds from code and writes
// them into one folder, together with krk_resources.cpp, which embeds them
// for FindResource (resources/Resources.h).
//
//   krkgen <output folder>
//
// Every picture is described in its own design units (300 for the board, 75
// for a stone, 32 for the icon) and rendered at the wanted pixel size, so the
// double-size pictures are drawn again from the same geometry. All noise comes
// from fixed seeds: the output is the same on every run.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <vector>

namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<std::uint8_t>;
constexpr double kPi = 3.14159265358979323846;

double Clamp01(double v) { return v < 0 ? 0 : (v > 1 ? 1 : v); }
double Mix(double a, double b, double t) { return a + (b - a) * t; }
double Sq(double v) { return v * v; }
double Smoothstep(double e0, double e1, double x) {
  const double t = Clamp01((x - e0) / (e1 - e0));
  return t * t * (3 - 2 * t);
}

// ------------------------------------------------------------------ colours

struct Rgb {
  double R = 0, G = 0, B = 0;  // 0..255
};
Rgb operator+(Rgb a, Rgb b) { return {a.R + b.R, a.G + b.G, a.B + b.B}; }
Rgb operator*(Rgb a, double k) { return {a.R * k, a.G * k, a.B * k}; }
Rgb Mix(Rgb a, Rgb b, double t) { return {Mix(a.R, b.R, t), Mix(a.G, b.G, t), Mix(a.B, b.B, t)}; }
// Like laying a transparent ink of colour b over a.
Rgb Multiply(Rgb a, Rgb b) { return {a.R * b.R / 255, a.G * b.G / 255, a.B * b.B / 255}; }

struct Rgba {
  Rgb C;         // straight (not premultiplied) colour
  double A = 0;  // coverage
};

struct Rgb8 {
  std::uint8_t R = 0, G = 0, B = 0;
  bool operator==(const Rgb8&) const = default;
  std::uint32_t Key() const { return std::uint32_t(R) << 16 | std::uint32_t(G) << 8 | B; }
};

std::uint8_t To8(double v) { return std::uint8_t(std::lround(std::clamp(v, 0.0, 255.0))); }
Rgb8 To8(Rgb c) { return {To8(c.R), To8(c.G), To8(c.B)}; }

// The stones' ground; the window turns exactly this colour transparent.
constexpr Rgb8 kYellow{255, 255, 0};
// The board's mean paper tone: stone edges fade towards it instead of towards
// the ground, so no yellow seam shows on the board.
constexpr Rgb kPaperMean{236, 220, 184};

// Keeps a drawn pixel from ever being taken for the transparent ground.
Rgb8 NotGround(Rgb8 c) {
  if (c == kYellow) c.B = 32;
  return c;
}

// ------------------------------------------------------------ random, noise

struct Rng {
  std::uint64_t State;
  explicit Rng(std::uint64_t seed) : State(seed) {}
  std::uint64_t Next() {  // splitmix64
    std::uint64_t z = (State += 0x9E3779B97F4A7C15ULL);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
  }
  double Uniform() { return double(Next() >> 11) / 9007199254740992.0; }  // [0, 1)
  double Signed() { return Uniform() * 2 - 1; }                           // [-1, 1)
};

double Lattice(int x, int y, std::uint32_t seed) {
  std::uint32_t h = seed * 0x9E3779B1u ^ std::uint32_t(x) * 0x85EBCA77u ^ std::uint32_t(y) * 0xC2B2AE3Du;
  h ^= h >> 15;
  h *= 0x2C1B3C6Du;
  h ^= h >> 12;
  h *= 0x297A2D39u;
  h ^= h >> 15;
  return h / 4294967296.0;
}

// Smooth value noise in [0, 1) with features about one unit apart.
double ValueNoise(double x, double y, std::uint32_t seed) {
  const double fx = std::floor(x), fy = std::floor(y);
  const int xi = int(fx), yi = int(fy);
  auto fade = [](double t) { return t * t * t * (t * (t * 6 - 15) + 10); };
  const double u = fade(x - fx), v = fade(y - fy);
  const double a = Mix(Lattice(xi, yi, seed), Lattice(xi + 1, yi, seed), u);
  const double b = Mix(Lattice(xi, yi + 1, seed), Lattice(xi + 1, yi + 1, seed), u);
  return Mix(a, b, v);
}

double Fbm(double x, double y, int octaves, std::uint32_t seed) {
  double sum = 0, amp = 1, norm = 0;
  for (int i = 0; i < octaves; ++i) {
    sum += amp * ValueNoise(x, y, seed + 101 * i);
    norm += amp;
    amp *= 0.5;
    x = x * 2.03 + 17.1;
    y = y * 2.03 + 5.3;
  }
  return sum / norm;
}

double Noise1(double t, std::uint32_t seed) { return ValueNoise(t, 0.37, seed); }

// ----------------------------------------------------------------- pictures

struct Picture {
  int W = 0, H = 0;
  std::vector<Rgba> Px;
  Picture(int w, int h) : W(w), H(h), Px(std::size_t(w) * h) {}
  Rgba& At(int x, int y) { return Px[std::size_t(y) * W + x]; }
  const Rgba& At(int x, int y) const { return Px[std::size_t(y) * W + x]; }
};

// Samples f on an ss × ss grid inside every pixel. f is given design units
// (pixel / scale) and returns straight colour plus coverage.
template <class F>
Picture Render(int w, int h, double scale, int ss, F&& f) {
  Picture pic(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      Rgb sum;
      double a = 0;
      for (int j = 0; j < ss; ++j)
        for (int i = 0; i < ss; ++i) {
          const Rgba s = f((x + (i + 0.5) / ss) / scale, (y + (j + 0.5) / ss) / scale);
          sum = sum + s.C * s.A;
          a += s.A;
        }
      Rgba& p = pic.At(x, y);
      p.A = a / (ss * ss);
      if (a > 0) p.C = sum * (1 / a);
    }
  return pic;
}

// True-colour raster, top row first.
struct Image {
  int W = 0, H = 0;
  std::vector<Rgb8> Px;
  Rgb8& At(int x, int y) { return Px[std::size_t(y) * W + x]; }
  const Rgb8& At(int x, int y) const { return Px[std::size_t(y) * W + x]; }
};

// An opaque picture as it is.
Image Opaque(const Picture& p) {
  Image img{p.W, p.H, {}};
  for (const Rgba& c : p.Px) img.Px.push_back(To8(c.C));
  return img;
}

// A stone on its yellow ground. Pixels less than a third covered become
// ground; the rest fade towards the paper, never towards the ground.
Image OnGround(const Picture& p) {
  Image img{p.W, p.H, {}};
  for (const Rgba& c : p.Px)
    img.Px.push_back(c.A < 1.0 / 3 ? kYellow : NotGround(To8(Mix(kPaperMean, c.C, c.A))));
  return img;
}

// Palette picture, top row first.
struct Indexed {
  int W = 0, H = 0;
  std::vector<Rgb8> Palette;
  std::vector<std::uint8_t> Idx;
};

// Median cut: up to maxColours colours that represent the given pixels,
// and for every colour that occurs the palette entry standing for it.
struct Reduction {
  std::vector<Rgb8> Palette;
  std::unordered_map<std::uint32_t, std::uint8_t> Index;  // by Rgb8::Key
};

Reduction MedianCut(const std::vector<Rgb8>& pixels, std::size_t maxColours) {
  std::vector<std::uint32_t> keys;
  keys.reserve(pixels.size());
  for (const Rgb8& c : pixels) keys.push_back(c.Key());
  std::sort(keys.begin(), keys.end());
  struct Entry {
    std::array<int, 3> C;
    std::uint32_t Key, N;
  };
  std::vector<Entry> e;
  for (std::uint32_t k : keys) {
    if (!e.empty() && e.back().Key == k) {
      ++e.back().N;
      continue;
    }
    e.push_back({{int(k >> 16), int(k >> 8 & 255), int(k & 255)}, k, 1});
  }
  Reduction out;
  if (e.empty()) return out;
  struct Box {
    std::size_t Lo, Hi;
    double N;
    int Axis, Range;
  };
  auto makeBox = [&](std::size_t lo, std::size_t hi) {
    Box b{lo, hi, 0, 0, -1};
    std::array<int, 3> mn{255, 255, 255}, mx{0, 0, 0};
    for (std::size_t i = lo; i < hi; ++i) {
      b.N += e[i].N;
      for (int a = 0; a < 3; ++a) mn[a] = std::min(mn[a], e[i].C[a]), mx[a] = std::max(mx[a], e[i].C[a]);
    }
    for (int a = 0; a < 3; ++a)
      if (mx[a] - mn[a] > b.Range) b.Range = mx[a] - mn[a], b.Axis = a;
    return b;
  };
  // Split the box that holds the most pixels times its widest extent, at
  // the median of that extent, until there are enough boxes.
  std::vector<Box> boxes{makeBox(0, e.size())};
  while (boxes.size() < maxColours) {
    int best = -1;
    double bestScore = 0;
    for (std::size_t i = 0; i < boxes.size(); ++i) {
      const double score = boxes[i].N * boxes[i].Range;
      if (boxes[i].Hi - boxes[i].Lo > 1 && score > bestScore) best = int(i), bestScore = score;
    }
    if (best < 0) break;
    const Box b = boxes[best];
    std::sort(e.begin() + b.Lo, e.begin() + b.Hi, [&](const Entry& p, const Entry& q) {
      return p.C[b.Axis] != q.C[b.Axis] ? p.C[b.Axis] < q.C[b.Axis] : p.Key < q.Key;
    });
    double sum = 0;
    std::size_t m = b.Lo + 1;
    for (std::size_t i = b.Lo; i < b.Hi; ++i) {
      sum += e[i].N;
      if (sum * 2 >= b.N) {
        m = i + 1;
        break;
      }
    }
    m = std::clamp(m, b.Lo + 1, b.Hi - 1);
    boxes[best] = makeBox(b.Lo, m);
    boxes.push_back(makeBox(m, b.Hi));
  }
  for (const Box& b : boxes) {
    std::array<double, 3> s{};
    for (std::size_t i = b.Lo; i < b.Hi; ++i) {
      for (int a = 0; a < 3; ++a) s[a] += double(e[i].C[a]) * e[i].N;
      out.Index[e[i].Key] = std::uint8_t(out.Palette.size());
    }
    out.Palette.push_back({To8(s[0] / b.N), To8(s[1] / b.N), To8(s[2] / b.N)});
  }
  return out;
}

// Reduces img to a palette of `colours` entries. With a ground colour, entry
// 0 is that colour and is used for the ground pixels only; no other entry
// equals it.
Indexed Quantize(const Image& img, std::size_t colours, const Rgb8* ground) {
  Indexed out{img.W, img.H, {}, {}};
  std::vector<Rgb8> shape;
  for (const Rgb8& c : img.Px)
    if (!ground || !(c == *ground)) shape.push_back(c);
  const std::size_t first = ground ? 1 : 0;
  if (ground) out.Palette.push_back(*ground);
  const Reduction r = MedianCut(shape, colours - first);
  for (Rgb8 c : r.Palette) out.Palette.push_back(ground ? NotGround(c) : c);
  for (const Rgb8& c : img.Px)
    out.Idx.push_back(ground && c == *ground ? 0 : std::uint8_t(first + r.Index.at(c.Key())));
  out.Palette.resize(colours);  // unused entries stay black
  return out;
}

// ------------------------------------------------------------- file formats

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
void PutTag(Bytes& b, const char* tag) { b.insert(b.end(), tag, tag + 4); }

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

int RowBytes(int w, int bits) { return (w * bits + 31) / 32 * 4; }

// Colour rows of an indexed picture, bottom row first, for 4 or 8 bits.
void PutIndexedRows(Bytes& b, const Indexed& img, int bits) {
  const int row = RowBytes(img.W, bits);
  for (int y = img.H - 1; y >= 0; --y) {
    Bytes line(std::size_t(row), 0);
    for (int x = 0; x < img.W; ++x) {
      const std::uint8_t i = img.Idx[std::size_t(y) * img.W + x];
      if (bits == 8)
        line[x] = i;
      else
        line[x / 2] |= std::uint8_t(x % 2 ? i : i << 4);
    }
    b.insert(b.end(), line.begin(), line.end());
  }
}

void PutPalette(Bytes& b, const std::vector<Rgb8>& palette) {
  for (const Rgb8& c : palette) b.insert(b.end(), {c.B, c.G, c.R, 0});
}

Bytes BmpIndexed(const Indexed& img, int bits) {
  const std::uint32_t colours = std::uint32_t(img.Palette.size());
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
    b.resize(b.size() + std::size_t(row - 3 * img.W), 0);
  }
  return b;
}

// A Windows icon file holding one 4-bit picture; mask bits mark the
// transparent pixels, whose colour index is 0.
Bytes Ico4(const Indexed& img, const std::vector<bool>& transparent) {
  const std::uint32_t xorSize = std::uint32_t(RowBytes(img.W, 4) * img.H);
  const std::uint32_t andSize = std::uint32_t(RowBytes(img.W, 1) * img.H);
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
    for (int x = 0; x < img.W; ++x)
      if (transparent[std::size_t(y) * img.W + x]) line[x / 8] |= std::uint8_t(0x80 >> (x % 8));
    b.insert(b.end(), line.begin(), line.end());
  }
  return b;
}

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

// PNG, 8 bits per channel, RGB or (with alpha) RGBA. The deflate stream uses
// stored blocks only: larger files, but no compressor needed.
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
  Bytes z{0x78, 0x01};
  std::size_t pos = 0;
  do {
    const std::size_t n = std::min<std::size_t>(65535, raw.size() - pos);
    z.push_back(pos + n == raw.size() ? 1 : 0);
    Put16(z, std::uint32_t(n));
    Put16(z, std::uint32_t(~n & 0xFFFF));
    z.insert(z.end(), raw.begin() + pos, raw.begin() + pos + n);
    pos += n;
  } while (pos < raw.size());
  std::uint32_t s1 = 1, s2 = 0;
  for (std::uint8_t c : raw) s1 = (s1 + c) % 65521, s2 = (s2 + s1) % 65521;
  PutBE32(z, s2 << 16 | s1);

  Bytes b{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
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

constexpr int kRate = 22050;

// RIFF WAVE, PCM, mono, 8 bits unsigned; samples in [-1, 1].
Bytes Wav(const std::vector<double>& s) {
  const std::uint32_t n = std::uint32_t(s.size());
  const std::uint32_t pad = n % 2;
  Bytes b;
  PutTag(b, "RIFF");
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
  for (double v : s) b.push_back(To8(128 + 127 * v));
  if (pad) b.push_back(0);
  return b;
}

// -------------------------------------------------------------------- board

// One line of the grid, drawn with a red crayon: it wobbles, changes its
// width and pressure, and its grain follows the tooth of the paper.
struct PenStroke {
  bool Vertical;
  double Pos, From, To, Tilt;
  std::uint32_t Seed;

  double Centre(double t) const {
    return Pos + Tilt * (t - 150) / 150 + 1.5 * (2 * Noise1(t / 70, Seed) - 1) +
           0.45 * (2 * Noise1(t / 16, Seed + 1) - 1);
  }
  double HalfWidth(double t) const {
    const double ends = Smoothstep(0, 16, std::min(t - From, To - t));
    return 0.5 * (4.1 + 1.0 * (2 * Noise1(t / 38, Seed + 2) - 1)) * (0.7 + 0.3 * ends);
  }
  // Ink laid at (x, y), 0..1; pix is the size of one pixel in board units.
  double Ink(double x, double y, double pix) const {
    const double t = Vertical ? y : x, q = Vertical ? x : y;
    if (std::abs(q - Pos) > 9) return 0;
    const double tc = std::clamp(t, From, To);
    const double c = Centre(tc), slope = Centre(tc + 0.5) - Centre(tc - 0.5);
    const double d = std::hypot((q - c) / std::sqrt(1 + slope * slope), t - tc);
    const double hw = HalfWidth(tc) + 0.5 * (ValueNoise(x / 1.1, y / 1.1, Seed + 9) - 0.5);
    const double cover = Clamp01((hw - d) / pix + 0.5);
    return cover * (0.8 + 0.2 * Noise1(tc / 23, Seed + 3));
  }
};

std::array<PenStroke, 4> GridStrokes() {
  Rng rng(0x4B72616B656CULL);
  std::array<PenStroke, 4> s{};
  for (int i = 0; i < 4; ++i) {
    s[i].Vertical = i < 2;
    s[i].Pos = 100.0 * (1 + i % 2) + 0.8 * rng.Signed();
    s[i].From = 7 + 6 * rng.Uniform();
    s[i].To = 293 - 6 * rng.Uniform();
    s[i].Tilt = 1.3 * rng.Signed();
    s[i].Seed = std::uint32_t(rng.Next());
  }
  return s;
}

// Fine grain of the paper, 0..1.
double Tooth(double x, double y) { return Fbm(x / 0.9, y / 0.9, 2, 7); }

// Warm, slightly cloudy paper with fibres, darker towards the edges.
Rgb PaperAt(double x, double y, double tooth) {
  const Rgb light{244, 231, 199}, dark{222, 198, 152}, edge{196, 160, 112};
  const double cloud = Fbm(x / 85, y / 85, 4, 11);
  const double mid = Fbm(x / 20, y / 20, 3, 23);
  const double u = x * 0.8 + y * 0.6, v = y * 0.8 - x * 0.6;
  const double fibre = Fbm(u / 9, v / 2.2, 2, 31);
  Rgb c = Mix(light, dark, Smoothstep(0.25, 0.8, cloud) * 0.75);
  const double dx = std::abs(x - 150) / 150, dy = std::abs(y - 150) / 150;
  const double r = std::sqrt(std::sqrt(Sq(Sq(dx)) + Sq(Sq(dy))));
  c = Mix(c, edge, 0.45 * Smoothstep(0.78, 1.02, r));
  const double tone = 1 + 0.05 * (mid - 0.5) + 0.03 * (fibre - 0.5) + 0.07 * (tooth - 0.5);
  return c * tone;
}

Rgb BoardAt(double x, double y, double pix, const std::array<PenStroke, 4>& strokes) {
  const Rgb ink{205, 28, 34}, white{255, 255, 255};
  const double tooth = Tooth(x, y);
  Rgb c = PaperAt(x, y, tooth);
  for (const PenStroke& s : strokes) {
    const double a = s.Ink(x, y, pix);
    if (a > 0) c = Multiply(c, Mix(white, ink, a * (0.62 + 0.5 * tooth)));
  }
  return c;
}

Picture Board(int scale) {
  const auto strokes = GridStrokes();
  const double pix = 1.0 / scale;
  return Render(300 * scale, 300 * scale, scale, 1,
                [&](double x, double y) { return Rgba{BoardAt(x, y, pix, strokes), 1}; });
}

// ------------------------------------------------------------------- stones

constexpr double kMid = 37.5;  // centre of a 75-unit stone

double Capsule(double px, double py, double ax, double ay, double bx, double by, double r) {
  const double vx = bx - ax, vy = by - ay;
  const double h = Clamp01(((px - ax) * vx + (py - ay) * vy) / (vx * vx + vy * vy));
  return std::hypot(px - ax - h * vx, py - ay - h * vy) - r;
}

double SmoothMin(double a, double b, double k) {
  const double h = Clamp01(0.5 + 0.5 * (b - a) / k);
  return Mix(b, a, h) - k * h * (1 - h);
}

// The cross: two rounded bars along the diagonals, with a soft fillet where
// they meet. Negative inside.
double CrossSdf(double x, double y, double arm = 22.5, double radius = 9.5) {
  const double a = Capsule(x, y, kMid - arm, kMid - arm, kMid + arm, kMid + arm, radius);
  const double b = Capsule(x, y, kMid + arm, kMid - arm, kMid - arm, kMid + arm, radius);
  return SmoothMin(a, b, 3);
}

double RingSdf(double x, double y) { return std::abs(std::hypot(x - kMid, y - kMid) - 22) - 7.5; }

struct StoneLook {
  std::function<double(double, double)> Sdf;
  double Profile;  // radius of the rounded cross-section
  double Outline;  // width of the dark outline
  Rgb OutlineColour;
  std::function<Rgb(double, double)> Fill;
  double Gloss;
  double Relief = 1;  // 0 draws the stone flat
};

// A stone lit from the upper left like a glazed, rounded piece, with a dark
// outline along its edge.
Rgba ShadeStone(const StoneLook& s, double x, double y) {
  const double d = s.Sdf(x, y);
  if (d >= 0) return {};
  const double e = 0.02;
  double gx = s.Sdf(x + e, y) - s.Sdf(x - e, y), gy = s.Sdf(x, y + e) - s.Sdf(x, y - e);
  const double gl = std::hypot(gx, gy);
  if (gl > 1e-9) gx /= gl, gy /= gl;
  const double depth = -d;
  const double u = Clamp01(1 - depth / s.Profile);
  const double nx = gx * u, ny = gy * u, nz = std::sqrt(1 - u * u);
  const double lx = -0.5, ly = -0.62, lz = 0.6;
  const double ll = std::sqrt(lx * lx + ly * ly + lz * lz);
  const double diff = std::max(0.0, (nx * lx + ny * ly + nz * lz) / ll);
  const double hx = lx / ll, hy = ly / ll, hz = lz / ll + 1, hl = std::sqrt(hx * hx + hy * hy + hz * hz);
  const double highlight = std::pow(std::max(0.0, (nx * hx + ny * hy + nz * hz) / hl), 28);
  Rgb c = s.Fill(x, y) * Mix(1.0, 0.45 + 0.68 * diff, s.Relief) + Rgb{255, 255, 255} * (s.Gloss * highlight);
  c = Mix(c, s.OutlineColour, Smoothstep(s.Outline + 0.35, s.Outline - 0.35, depth));
  return {c, 1};
}

const Rgb kCrimson{210, 36, 52}, kRose{255, 224, 206}, kDeep{176, 22, 46}, kOrange{252, 150, 56};
const Rgb kCrossLine{46, 8, 20};
const Rgb kBlue{28, 84, 196}, kRingLine{10, 22, 62};

// The three fillings of the computer's cross.
Rgb StripesFill(double, double y) {
  const double f = (y - kMid) / 8.5 + 0.25;
  return f - std::floor(f) < 0.5 ? kCrimson : kRose;
}

Rgb DotsFill(double x, double y) {
  const double g = 7.0 / std::sqrt(2.0);
  const double u = (x - kMid + y - kMid) / 2 / g, v = (x - kMid - (y - kMid)) / 2 / g;
  const double r = std::hypot(u - std::round(u), v - std::round(v)) * g;
  return r < 1.75 ? kRose : kCrimson;
}

Rgb MarbleFill(double x, double y) {
  const double r = std::hypot(x - kMid, y - kMid) / 30;
  const double swirl = std::sin((x * 0.6 + y * 0.4) / 2.6 + 7 * Fbm(x / 15, y / 15, 3, 77));
  const Rgb base = Mix(Mix(kDeep, kOrange, Smoothstep(-0.4, 0.5, swirl)), kDeep, 0.6 * Smoothstep(0.3, 1.0, r));
  return Mix(base, kRose, 0.8 * std::pow(Smoothstep(0.75, 1.0, swirl), 2));
}

// Warm in the middle, crimson in the arms: Krakelino's face in the About box.
Rgb GlowFill(double x, double y) {
  return Mix(kOrange, kCrimson, Smoothstep(0.1, 0.75, std::hypot(x - kMid, y - kMid) / 30));
}

StoneLook CrossLook(std::function<Rgb(double, double)> fill, double outline = 2.6) {
  return {[](double x, double y) { return CrossSdf(x, y); }, 9.5, outline, kCrossLine, std::move(fill), 0.5};
}

StoneLook RingLook(double outline = 2.6) {
  return {RingSdf, 7.5, outline, kRingLine, [](double, double) { return kBlue; }, 0.7};
}

Picture Stone(const StoneLook& look, int scale) {
  return Render(75 * scale, 75 * scale, scale, scale > 1 ? 3 : 4,
                [&](double x, double y) { return ShadeStone(look, x, y); });
}

// --------------------------------------------------------- icon and about box

// The program icon in 32 units: a small board with a cross, a ring and a
// second cross on the diagonal. Transparent round its rounded corners. The
// flat variant leaves out the stones' relief, which at 32 pixels in 16
// colours would only be noise.
Rgba IconAt(double x, double y, bool flat) {
  const double half = 14.8, round = 3.6;
  const double qx = std::max(std::abs(x - 16) - (half - round), 0.0);
  const double qy = std::max(std::abs(y - 16) - (half - round), 0.0);
  const double bd = std::hypot(qx, qy) - round;
  if (bd >= 0) return {};
  Rgb c = Mix(Rgb{250, 240, 214}, Rgb{232, 212, 168}, Clamp01((x + y) / 64));
  c = Mix(c, Rgb{128, 84, 42}, bd > -1.3 ? 1.0 : 0.0);
  // the grid, thirds of the inside
  const Rgb ink{212, 30, 36};
  for (double p : {11.5, 20.5}) {
    const bool vertical = std::abs(x - p) < 0.6 && y > 4 && y < 28;
    const bool horizontal = std::abs(y - p) < 0.6 && x > 4 && x < 28;
    if (vertical || horizontal) c = ink;
  }
  // the stones in cells (0,0), (1,1) and (2,2)
  static const StoneLook cross = CrossLook([](double, double) { return kCrimson; }, 4.2);
  static const StoneLook ring = RingLook(4.2);
  static const StoneLook flatCross = [] {
    StoneLook l = CrossLook([](double, double) { return Rgb{160, 14, 40}; }, 0);
    l.Sdf = [](double x, double y) { return CrossSdf(x, y, 23.5, 7.5); };
    l.Gloss = 0, l.Relief = 0;
    return l;
  }();
  static const StoneLook flatRing = [] {
    StoneLook l = RingLook(0);
    l.Gloss = 0, l.Relief = 0;
    return l;
  }();
  const double size = 10.8, cells[3] = {7.2, 16, 24.8};
  for (int i = 0; i < 3; ++i) {
    const double sx = (x - cells[i]) / size * 75 + kMid, sy = (y - cells[i]) / size * 75 + kMid;
    if (sx < 0 || sy < 0 || sx > 75 || sy > 75) continue;
    const Rgba s = ShadeStone(i == 1 ? (flat ? flatRing : ring) : (flat ? flatCross : cross), sx, sy);
    c = Mix(c, s.C, s.A);
  }
  return {c, 1};
}

// Small sizes are drawn flat; the icon file's 16 colours also want hard edges.
Picture Icon(int size, bool hard = false) {
  const bool flat = size <= 48;
  return Render(size, size, size / 32.0, hard ? 1 : 4, [=](double x, double y) { return IconAt(x, y, flat); });
}

// Krakelino himself for the About box: a fat cross on paper, grinning.
Rgba AboutAt(double x, double y) {
  Rgb c = PaperAt(x * 1.3 + 40, y * 1.3 + 40, Tooth(x, y));
  static const StoneLook body{[](double px, double py) { return CrossSdf(px, py, 21, 12.5); }, 12.5, 2.8,
                              kCrossLine, GlowFill, 0.45};
  const Rgba s = ShadeStone(body, x, y);
  if (s.A == 0) return {c, 1};
  c = s.C;
  const Rgb white{252, 250, 244}, dark{40, 6, 16};
  // eyes, looking up to the right
  for (double ex : {kMid - 7.6, kMid + 7.6}) {
    const double ey = kMid - 6.8;
    const double r = std::hypot((x - ex) / 5.1, (y - ey) / 6.1);
    if (r < 1) {
      c = r > 0.78 ? dark : white;
      if (std::hypot(x - ex - 1.4, y - ey + 1.0) < 2.5) c = dark;
    }
  }
  // a wide grin with teeth
  const double my = kMid + 3.4;
  const double m = std::hypot((x - kMid) / 12.5, (y - my) / 8.5);
  if (m < 1 && y > my) {
    c = m > 0.87 || y < my + 1.0 ? dark : (y < my + 3.8 ? white : Rgb{150, 20, 40});
    if (std::abs(x - kMid) < 0.5 && y < my + 3.8) c = dark;
  }
  return {c, 1};
}

// ---------------------------------------------------------------- OK glyph

// The 16-colour standard palette; olive (index 3) is the glyph's see-through
// colour.
const std::vector<Rgb8> kVga16 = {{0, 0, 0},     {128, 0, 0},   {0, 128, 0},   {128, 128, 0},
                                  {0, 0, 128},   {128, 0, 128}, {0, 128, 128}, {192, 192, 192},
                                  {128, 128, 128}, {255, 0, 0},   {0, 255, 0},   {255, 255, 0},
                                  {0, 0, 255},   {255, 0, 255}, {0, 255, 255}, {255, 255, 255}};

// A quaver on a five-line staff, for the OK button: normal on the left,
// greyed on the right.
Indexed OkGlyph() {
  static const char* const art[16] = {
      "................", "........#.......", "........##......", ".-------#-#----.",
      "........#.##....", ".-------#--#---.", "........#..#....", ".-------#-#----.",
      "........#.......", ".-----###------.", "....#####.......", ".--#####-------.",
      "...###..........", "................", "................", "................"};
  enum : std::uint8_t { Black = 0, Olive = 3, Silver = 7, Grey = 8, White = 15 };
  Indexed g{32, 16, kVga16, std::vector<std::uint8_t>(32 * 16, Olive)};
  auto set = [&](int x, int y, std::uint8_t i) {
    if (x < 32 && y < 16) g.Idx[std::size_t(y) * 32 + x] = i;
  };
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x)
      if (art[y][x] == '-') set(x, y, Grey), set(x + 16, y, Silver);
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x)
      if (art[y][x] == '#' && (x + 1 >= 16 || y + 1 >= 16 || art[y + 1][x + 1] != '#')) set(x + 17, y + 1, White);
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x)
      if (art[y][x] == '#') set(x, y, Black), set(x + 16, y, Grey);
  return g;
}

// ------------------------------------------------------------------- sounds

double Midi(double note) { return 440 * std::pow(2.0, (note - 69) / 12); }

double PolyBlep(double t, double dt) {
  if (t < dt) {
    t /= dt;
    return t + t - t * t - 1;
  }
  if (t > 1 - dt) {
    t = (t - 1) / dt;
    return t * t + t + t + 1;
  }
  return 0;
}

// Band-limited pulse wave of the given duty cycle at phase t (0..1).
double Pulse(double t, double dt, double duty) {
  double v = t < duty ? 1 : -1;
  v += PolyBlep(t, dt);
  v -= PolyBlep(std::fmod(t + 1 - duty, 1.0), dt);
  return v;
}
double Saw(double t, double dt) { return 2 * t - 1 - PolyBlep(t, dt); }

// Chamberlin state-variable filter.
struct Svf {
  double Low = 0, Band = 0;
  double Step(double in, double cutoff, double damping) {
    const double f = 2 * std::sin(kPi * std::min(cutoff, kRate / 6.0) / kRate);
    Low += f * Band;
    const double high = in - Low - damping * Band;
    Band += f * high;
    return Low;
  }
};

// Scales s so its loudest sample has the given level.
void Normalize(std::vector<double>& s, double peak) {
  double m = 0;
  for (double v : s) m = std::max(m, std::abs(v));
  if (m > 0)
    for (double& v : s) v *= peak / m;
}

// A grumpy, falling growl in two syllables ("grrr-mmh"): a voiced tone made
// of harmonics under moving vowel formants, rolled by a rough tremolo, with a
// little breath.
std::vector<double> Grumble(std::size_t n) {
  std::vector<double> out(n);
  Rng rng(0x6772756DULL);
  Svf breath;
  const double total = double(n) / kRate;
  double phase = 0, half = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const double t = double(i) / kRate;
    double f0 = 84 * std::pow(1.75, 1 - t / total);
    f0 *= 1 + 0.12 * std::exp(-Sq((t - 0.16) / 0.1)) + 0.09 * std::exp(-Sq((t - 1.0) / 0.09));
    f0 *= 1 + 0.025 * std::sin(2 * kPi * 5.3 * t) + 0.02 * (2 * Noise1(t * 30, 5) - 1);
    phase += f0 / kRate;
    phase -= std::floor(phase);
    half += f0 / 2 / kRate;
    half -= std::floor(half);
    const double m = Smoothstep(0.85, 1.45, t);
    const double f1 = Mix(560, 300, m), f2 = Mix(900, 1100, m), f3 = 2500;
    double voice = 0;
    for (int k = 1; k * f0 < 4000; ++k) {
      const double f = k * f0;
      const double env = 1 / (1 + Sq((f - f1) / 90)) + 0.5 / (1 + Sq((f - f2) / 130)) +
                         0.1 / (1 + Sq((f - f3) / 220)) + 0.03;
      voice += env / k * std::sin(2 * kPi * k * phase);
    }
    // vocal fry (half the pitch) and the rolled "r"
    const double fry = 1 - 0.35 * (0.5 + 0.5 * std::sin(2 * kPi * half));
    const double roll = 1 - 0.5 * Sq(0.5 + 0.5 * std::sin(2 * kPi * 26 * t + 3 * Noise1(t * 8, 9))) *
                                (1 - 0.7 * m);
    const double air = 0.05 * breath.Step(rng.Signed(), 1400, 0.6);
    double env = Smoothstep(0, 0.05, t) * (1 - 0.7 * std::exp(-Sq((t - 0.86) / 0.05)));
    env *= Smoothstep(total, total - 0.45, t) * (1 - 0.25 * m);
    out[i] = (voice * fry * roll + air) * env;
  }
  Normalize(out, 0.85);
  return out;
}

// The computer's victory: one and a half bars of funk in E minor at 128 bpm,
// slap bass, a square-wave riff, clavinet stabs, drums, ending on a chord.
std::vector<double> Funky(std::size_t n) {
  std::vector<double> out(n, 0.0);
  const double step = kRate * 60.0 / 128 / 4;  // samples per sixteenth
  Rng rng(0x66756E6BULL);
  auto add = [&](double at, double seconds, const std::function<double(double)>& voice) {
    const std::size_t i0 = std::size_t(at * step);
    for (std::size_t j = 0; j < std::size_t(seconds * kRate) && i0 + j < n; ++j) out[i0 + j] += voice(double(j) / kRate);
  };
  // Notes: start (in sixteenths), length (in sixteenths), MIDI note.
  struct Note {
    double At, Len, Key;
  };
  const double release = 0.05;
  auto gate = [&](double t, double len) {
    return Smoothstep(0, 0.004, t) * Smoothstep(len + release, len, t);
  };
  for (Note b : std::vector<Note>{{0, 1.5, 40}, {2, 0.5, 52}, {3, 1, 40}, {6, 0.5, 40}, {7, 1, 43}, {8, 1.5, 45},
                                  {10, 0.5, 57}, {11, 1, 45}, {12, 1, 47}, {14, 0.5, 50}, {15, 1, 52},
                                  {16, 1.5, 40}, {18, 0.5, 43}, {19, 1, 45}, {20, 4.5, 40}}) {
    auto osc = std::make_shared<std::pair<double, Svf>>();
    const double len = b.Len * step / kRate, f = Midi(b.Key);
    add(b.At, len + release, [=](double t) {
      auto& [ph, svf] = *osc;
      ph += f / kRate;
      ph -= std::floor(ph);
      const double src = 0.6 * Saw(ph, f / kRate) + 0.4 * Pulse(ph, f / kRate, 0.5);
      const double y = svf.Step(src, 160 + 1700 * std::exp(-t / 0.06), 0.5);
      return 0.55 * y * gate(t, len) * (0.7 + 0.3 * std::exp(-t / 0.25));
    });
  }
  for (Note l : std::vector<Note>{{2, 0.5, 71}, {3, 0.5, 74}, {4, 1.5, 76}, {6, 0.5, 74}, {7, 1, 76}, {9, 0.5, 79},
                                  {10, 1.5, 76}, {12, 0.5, 74}, {13, 0.5, 71}, {14, 1.5, 74}, {16, 0.5, 76},
                                  {17, 0.5, 79}, {18, 0.5, 81}, {19, 0.5, 83}, {20, 4.5, 76}}) {
    auto state = std::make_shared<std::pair<double, double>>(0.0, 0.0);
    const double len = l.Len * step / kRate;
    add(l.At, len + release, [=](double t) {
      auto& [ph, lp] = *state;
      const double f = Midi(l.Key) * (1 + 0.006 * Smoothstep(0.12, 0.3, t) * std::sin(2 * kPi * 6 * t));
      ph += f / kRate;
      ph -= std::floor(ph);
      lp += 0.45 * (Pulse(ph, f / kRate, 0.25) - lp);
      return 0.16 * lp * gate(t, len) * (0.6 + 0.4 * std::exp(-t / 0.12));
    });
  }
  // Clavinet stabs on the off-beats: E minor seventh.
  for (double at : {1.0, 5.0, 9.0, 10.5, 13.0, 17.0, 18.5, 20.0}) {
    const double len = at == 20.0 ? 0.5 : 0.06;
    for (double key : {55.0, 59.0, 62.0, 64.0}) {
      auto state = std::make_shared<std::pair<double, Svf>>();
      const double f = Midi(key);
      add(at, len + 0.2, [=](double t) {
        auto& [ph, svf] = *state;
        ph += f / kRate;
        ph -= std::floor(ph);
        svf.Step(Pulse(ph, f / kRate, 0.3), 1500, 0.7);
        return 0.05 * svf.Band * Smoothstep(0, 0.003, t) * std::exp(-t / (at == 20.0 ? 0.35 : 0.06)) *
               Smoothstep(len + 0.2, len, t);
      });
    }
  }
  // Drums.
  for (double at : {0.0, 7.0, 10.0, 16.0, 20.0}) {
    auto ph = std::make_shared<double>(0.0);
    add(at, 0.3, [=](double t) {
      *ph += (46 + 120 * std::exp(-t / 0.03)) / kRate;
      return 0.6 * std::sin(2 * kPi * *ph) * std::exp(-t / 0.13) * Smoothstep(0.3, 0.25, t);
    });
  }
  auto noise = [&](double at, double seconds, double decay, double level, double tone) {
    auto state = std::make_shared<std::pair<Svf, std::uint64_t>>(Svf{}, rng.Next());
    add(at, seconds, [=](double t) {
      auto& [svf, seed] = *state;
      Rng r(seed);
      seed = r.Next();
      const double white = r.Signed();
      const double high = white - svf.Step(white, tone, 1.0);
      return level * high * Smoothstep(0, 0.002, t) * std::exp(-t / decay) * Smoothstep(seconds, seconds - 0.02, t);
    });
  };
  for (double at : {4.0, 12.0, 20.0}) {
    noise(at, 0.25, 0.08, 0.3, 1500);
    add(at, 0.12, [](double t) { return 0.25 * std::sin(2 * kPi * 190 * t) * std::exp(-t / 0.04) * Smoothstep(0.12, 0.1, t); });
  }
  for (double at : {9.0, 15.0, 19.0}) noise(at, 0.1, 0.03, 0.08, 1500);  // ghost notes
  for (int s = 0; s < 20; ++s) {
    const bool open = s == 6 || s == 14;
    noise(s, open ? 0.2 : 0.05, open ? 0.07 : 0.015, s % 2 ? 0.05 : 0.09, 3600);
  }
  noise(20, 0.9, 0.35, 0.12, 3000);  // crash

  const double total = double(n) / kRate;
  for (std::size_t i = 0; i < n; ++i) {
    const double t = double(i) / kRate;
    out[i] = std::tanh(1.6 * out[i]) * Smoothstep(0, 0.003, t) * Smoothstep(total, total - 0.4, t);
  }
  Normalize(out, 0.9);
  return out;
}

// ------------------------------------------------------------------- output

struct Resource {
  std::string Name, File;
  Bytes Data;
};

void WriteFile(const fs::path& path, const Bytes& data) {
  fs::create_directories(path.parent_path());
  std::ofstream f(path, std::ios::binary);
  f.write(reinterpret_cast<const char*>(data.data()), std::streamsize(data.size()));
  if (!f) throw std::runtime_error("cannot write " + path.string());
}

// The embedding source: one string literal per resource (octal escapes for
// everything but plain characters), which compilers read much faster than a
// list of numbers.
Bytes EmbeddingSource(const std::vector<Resource>& res) {
  std::string s =
      "// Generated by krkgen from tools/krkgen.cpp; do not edit.\n"
      "#include \"resources/Resources.h\"\n\n#include <cstring>\n\nnamespace {\n\n";
  std::size_t bytes = 0;
  for (const Resource& r : res) bytes += r.Data.size();
  s.reserve(4 * bytes + 4096);
  for (std::size_t r = 0; r < res.size(); ++r) {
    s += "// " + res[r].Name + "\nconst unsigned char kRes" + std::to_string(r) + "[" +
         std::to_string(res[r].Data.size() + 1) + "] =\n\"";
    int col = 0;
    for (std::uint8_t c : res[r].Data) {
      if (col >= 120) {
        s += "\"\n\"";
        col = 0;
      }
      if (c >= 0x20 && c < 0x7F && c != '"' && c != '\\' && c != '?') {
        s += char(c);
        ++col;
      } else {
        const char oct[5] = {'\\', char('0' + (c >> 6)), char('0' + (c >> 3 & 7)), char('0' + (c & 7)), 0};
        s += oct;
        col += 4;
      }
    }
    s += "\";\n\n";
  }
  s += "struct TEntry {\n  const char* Name;\n  const unsigned char* Data;\n  std::size_t Size;\n};\n\n"
       "const TEntry kEntries[] = {\n";
  for (std::size_t r = 0; r < res.size(); ++r)
    s += "    {\"" + res[r].Name + "\", kRes" + std::to_string(r) + ", " + std::to_string(res[r].Data.size()) +
         "},\n";
  s += "};\n\n}  // namespace\n\n"
       "TResource FindResource(const char* name) {\n"
       "  if (!name) return {};\n"
       "  for (const TEntry& e : kEntries)\n"
       "    if (std::strcmp(e.Name, name) == 0) return {e.Data, e.Size};\n"
       "  return {};\n"
       "}\n";
  return Bytes(s.begin(), s.end());
}

// Stones laid on the board the way the window does it: the yellow ground is
// left out.
void Lay(Image& board, const Image& stone, int left, int top) {
  for (int y = 0; y < stone.H; ++y)
    for (int x = 0; x < stone.W; ++x)
      if (!(stone.At(x, y) == kYellow)) board.At(left + x, top + y) = stone.At(x, y);
}

Bytes IconPng(int size) {
  const Picture p = Icon(size);
  std::vector<Rgb8> rgb;
  std::vector<std::uint8_t> alpha;
  for (const Rgba& c : p.Px) rgb.push_back(To8(c.C)), alpha.push_back(To8(c.A * 255));
  return Png(size, size, rgb, &alpha);
}

Bytes MainIcon() {
  const Picture p = Icon(32, true);
  Image opaque{32, 32, {}};
  std::vector<bool> transparent;
  for (const Rgba& c : p.Px) {
    transparent.push_back(c.A < 0.5);
    if (c.A >= 0.5) opaque.Px.push_back(To8(c.C));
  }
  // Entry 0 (black) is kept for the transparent pixels.
  const Rgb8 black{0, 0, 0};
  Indexed q = Quantize(opaque, 16, &black);
  Indexed img{32, 32, q.Palette, {}};
  std::size_t k = 0;
  for (bool t : transparent) img.Idx.push_back(t ? 0 : q.Idx[k++]);
  return Ico4(img, transparent);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: krkgen <output folder>\n");
    return 2;
  }
  try {
    const fs::path out = argv[1];
    std::vector<Resource> res;
    auto add = [&](std::string name, std::string ext, Bytes data) {
      res.push_back({name, name + ext, std::move(data)});
    };

    const Image board1 = Opaque(Board(1)), board2 = Opaque(Board(2));
    add("BACKGROUND", ".bmp", BmpIndexed(Quantize(board1, 256, nullptr), 8));
    add("BACKGROUND@2", ".bmp", Bmp24(board2));

    const std::array<StoneLook, 4> looks = {CrossLook(StripesFill), CrossLook(DotsFill), CrossLook(MarbleFill),
                                            RingLook()};
    const std::array<const char*, 4> names = {"STEIN1", "STEIN2", "STEIN3", "STEINSP"};
    std::array<Image, 4> big;
    for (int i = 0; i < 4; ++i) {
      add(names[i], ".bmp", BmpIndexed(Quantize(OnGround(Stone(looks[i], 1)), 256, &kYellow), 8));
      big[i] = OnGround(Stone(looks[i], 2));
    }
    for (int i = 0; i < 4; ++i) add(std::string(names[i]) + "@2", ".bmp", Bmp24(big[i]));

    add("MAINICON", ".ico", MainIcon());
    add("ABOUTPIC", ".bmp", Bmp24(Opaque(Render(50, 50, 50.0 / 75, 4, AboutAt))));
    add("OKGLYPH", ".bmp", BmpIndexed(OkGlyph(), 4));
    add("SND_SHIT", ".wav", Wav(Grumble(38194)));
    add("SND_FUNKY", ".wav", Wav(Funky(63297)));

    for (const Resource& r : res) WriteFile(out / r.File, r.Data);
    // What every start reads sits together in the program file, apart from the pictures at
    // twice the size and the About box's, so that reading it maps as few pages as possible.
    const auto readAtStart = [](const Resource& r) {
      return r.Name.find('@') == std::string::npos && r.Name != "ABOUTPIC" && r.Name != "OKGLYPH";
    };
    std::stable_partition(res.begin(), res.end(), readAtStart);
    WriteFile(out / "krk_resources.cpp", EmbeddingSource(res));

    for (int size : {32, 48, 128, 256})
      WriteFile(out / "icons" / std::to_string(size) / "krakelino.png", IconPng(size));

    // A game in progress, for the software centres.
    Image shot = board2;
    const std::array<std::array<int, 3>, 5> moves = {{{0, 0, 0}, {3, 1, 1}, {1, 2, 0}, {3, 1, 0}, {2, 1, 2}}};
    for (const auto& [stone, col, row] : moves) Lay(shot, big[stone], 26 + 200 * col, 26 + 200 * row);
    WriteFile(out / "screenshot.png", Png(shot.W, shot.H, shot.Px, nullptr));
  } catch (const std::exception& e) {
    std::fprintf(stderr, "krkgen: %s\n", e.what());
    return 1;
  }
  return 0;
}
