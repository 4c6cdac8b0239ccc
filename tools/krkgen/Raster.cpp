/*
 * Turns drawn pictures into 8-bit images, and those into palette pictures. Opaque or OnGround
 * supplies the image; Quantize then sets the ground pixels aside, lets MedianCut choose colours
 * for the rest, and looks each pixel up in the map that comes back.
 */
#include "Raster.h"

#include <array>
#include <unordered_map>

Image Opaque(const Picture& p) {
  Image img{p.W, p.H, {}};
  for (const Rgba& c : p.Px) img.Px.push_back(To8(c.C));
  return img;
}

// NotGround comes after the rounding because the ground is recognised by its exact 8-bit value. A
// half covered black pixel becomes (118, 110, 92), half the paper tone.
Image OnGround(const Picture& p) {
  Image img{p.W, p.H, {}};
  for (const Rgba& c : p.Px) img.Px.push_back(c.A < 1.0 / 3 ? kYellow : NotGround(To8(Mix(kPaperMean, c.C, c.A))));
  return img;
}

namespace {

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
  // Sorting brings equal colours together, so one pass can count them.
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
  // Describes the entries from lo up to but not including hi. Range starts at -1 so that even a
  // box with a single colour gets a real axis and a range of 0.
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
    // Reorders only this box's own entries, so the bounds of the other boxes stay valid. The key
    // breaks ties and makes the order definite.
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
    // Both halves must keep an entry. With counts 1, 1, 6 the median falls in the last entry and m
    // would equal Hi; the clamp splits off that heavy colour instead.
    m = std::clamp(m, b.Lo + 1, b.Hi - 1);
    boxes[best] = makeBox(b.Lo, m);
    boxes.push_back(makeBox(m, b.Hi));
  }
  for (const Box& b : boxes) {
    std::array<double, 3> s{};
    for (std::size_t i = b.Lo; i < b.Hi; ++i) {
      for (int a = 0; a < 3; ++a) s[a] += double(e[i].C[a]) * e[i].N;
      // The index is a byte, so the palette may have at most 256 entries.
      out.Index[e[i].Key] = std::uint8_t(out.Palette.size());
    }
    out.Palette.push_back({To8(s[0] / b.N), To8(s[1] / b.N), To8(s[2] / b.N)});
  }
  return out;
}

}  // namespace

Indexed Quantize(const Image& img, std::size_t colours, const Rgb8* ground) {
  Indexed out{img.W, img.H, {}, {}};
  std::vector<Rgb8> shape;
  for (const Rgb8& c : img.Px)
    if (!ground || !(c == *ground)) shape.push_back(c);
  const std::size_t first = ground ? 1 : 0;
  if (ground) out.Palette.push_back(*ground);
  const Reduction r = MedianCut(shape, colours - first);
  // An average can round to the ground although no pixel had it: (254, 255, 0), (255, 254, 0) and
  // (255, 255, 1) average to (255, 255, 0).
  for (Rgb8 c : r.Palette) out.Palette.push_back(ground ? NotGround(c) : c);
  for (const Rgb8& c : img.Px)
    out.Idx.push_back(ground && c == *ground ? 0 : std::uint8_t(first + r.Index.at(c.Key())));
  out.Palette.resize(colours);  // unused entries stay black
  return out;
}
