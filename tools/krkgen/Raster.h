#pragma once
// Colours and pictures: straight colour with coverage while drawing, 8-bit colour and
// palette pictures for the files, and the reduction of one to the other.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "Maths.h"

struct Rgb {
  double R = 0, G = 0, B = 0;  // 0..255
};
inline Rgb operator+(Rgb a, Rgb b) { return {a.R + b.R, a.G + b.G, a.B + b.B}; }
inline Rgb operator*(Rgb a, double k) { return {a.R * k, a.G * k, a.B * k}; }
inline Rgb Mix(Rgb a, Rgb b, double t) { return {Mix(a.R, b.R, t), Mix(a.G, b.G, t), Mix(a.B, b.B, t)}; }
// Like laying a transparent ink of colour b over a.
inline Rgb Multiply(Rgb a, Rgb b) { return {a.R * b.R / 255, a.G * b.G / 255, a.B * b.B / 255}; }

struct Rgba {
  Rgb C;         // straight (not premultiplied) colour
  double A = 0;  // coverage
};

struct Rgb8 {
  std::uint8_t R = 0, G = 0, B = 0;
  bool operator==(const Rgb8&) const = default;
  std::uint32_t Key() const { return std::uint32_t(R) << 16 | std::uint32_t(G) << 8 | B; }
};

inline std::uint8_t To8(double v) { return std::uint8_t(std::lround(std::clamp(v, 0.0, 255.0))); }
inline Rgb8 To8(Rgb c) { return {To8(c.R), To8(c.G), To8(c.B)}; }

// The stones' ground; the window turns exactly this colour transparent.
constexpr Rgb8 kYellow{255, 255, 0};
// The board's mean paper tone: stone edges fade towards it instead of towards
// the ground, so no yellow seam shows on the board.
constexpr Rgb kPaperMean{236, 220, 184};

// Keeps a drawn pixel from ever being taken for the transparent ground.
inline Rgb8 NotGround(Rgb8 c) {
  if (c == kYellow) c.B = 32;
  return c;
}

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
Image Opaque(const Picture& p);

// A stone on its yellow ground. Pixels less than a third covered become
// ground; the rest fade towards the paper, never towards the ground.
Image OnGround(const Picture& p);

// Palette picture, top row first.
struct Indexed {
  int W = 0, H = 0;
  std::vector<Rgb8> Palette;
  std::vector<std::uint8_t> Idx;
};

// Reduces img to a palette of `colours` entries. With a ground colour, entry
// 0 is that colour and is used for the ground pixels only; no other entry
// equals it.
Indexed Quantize(const Image& img, std::size_t colours, const Rgb8* ground);
