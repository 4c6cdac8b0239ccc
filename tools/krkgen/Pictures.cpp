#include "Pictures.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "engine/Geometry.h"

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
    s[i].Pos = double(kCellSize) * (1 + i % 2) + 0.8 * rng.Signed();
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
  return Render(kBoardSize * scale, kBoardSize * scale, scale, 1, [&](double x, double y) {
    return Rgba{BoardAt(x, y, pix, strokes), 1};
  });
}

// ------------------------------------------------------------------- stones

constexpr double kMid = kStoneSize / 2.0;  // centre of a stone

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

StoneLook CrossLook(std::function<Rgb(double, double)> fill, double outline) {
  return {[](double x, double y) { return CrossSdf(x, y); }, 9.5, outline, kCrossLine, std::move(fill), 0.5};
}

StoneLook RingLook(double outline) {
  return {RingSdf, 7.5, outline, kRingLine, [](double, double) { return kBlue; }, 0.7};
}

Picture Stone(const StoneLook& look, int scale) {
  return Render(kStoneSize * scale, kStoneSize * scale, scale, scale > 1 ? 3 : 4,
                [&](double x, double y) { return ShadeStone(look, x, y); });
}

// --------------------------------------------------------- icon and about box

// The program icon in 32 units: a small board with a cross, a ring and a
// second cross on the diagonal. Transparent round its rounded corners. The
// flat variant leaves out the stones' relief, which at 32 pixels in 16
// colours would only be noise.
//
// The board's edge, its frame and the grid lines lie on whole pixels of the
// size drawn and are at least one pixel wide, so that they stay sharp down to
// 16 pixels; the cells share out the pixels between the lines, the middle one
// taking what is left over, and the stones sit in the middle of their cells.
// Below 32 pixels a stone would be a smudge of a few pixels: there the stones
// are marks drawn into their cells instead, a cross from corner pixel to corner
// pixel and a ring just inside the middle cell, in whole pixels.
struct IconLayout {
  double Pix;      // one pixel
  bool Marks;      // the stones drawn as marks
  double Lo, Hi;   // the board's outer edge, left/top and right/bottom
  double Frame;    // width of its frame
  double Line[2];  // left/top edges of the two grid lines
  double LineWidth;
  double GridFrom, GridTo;  // where the grid lines begin and end
  double Centre[3];         // the cells' centres
  double Cell[3][2];        // the cells' insides, from and to
  double Stone;             // a stone's box
};

IconLayout LayOutIcon(int size) {
  const double pix = 32.0 / size;
  const auto px = [&](double units) { return std::round(units / pix); };           // whole pixels
  const auto wide = [&](double units) { return std::max(1.0, px(units)) * pix; };  // at least one
  IconLayout l{};
  l.Pix = pix;
  l.Marks = size < 32;
  // the marks want every pixel the cells can have: no margin round the board
  l.Lo = l.Marks ? 0 : px(1.2) * pix;
  l.Hi = 32 - l.Lo;
  l.Frame = wide(1.3);
  l.LineWidth = wide(1.2);
  const double inside = l.Hi - l.Lo - 2 * l.Frame;  // between the frame's inner edges
  const double cell = std::floor((inside - 2 * l.LineWidth) / 3 / pix) * pix;
  const double middle = inside - 2 * l.LineWidth - 2 * cell;
  l.Line[0] = l.Lo + l.Frame + cell;
  l.Line[1] = l.Line[0] + l.LineWidth + middle;
  const double gap = wide(1.5);
  l.GridFrom = l.Lo + l.Frame + gap;
  l.GridTo = l.Hi - l.Frame - gap;
  l.Centre[0] = l.Line[0] - cell / 2;
  l.Centre[1] = l.Line[0] + l.LineWidth + middle / 2;
  l.Centre[2] = l.Line[1] + l.LineWidth + cell / 2;
  l.Cell[0][0] = l.Lo + l.Frame, l.Cell[0][1] = l.Line[0];
  l.Cell[1][0] = l.Line[0] + l.LineWidth, l.Cell[1][1] = l.Line[1];
  l.Cell[2][0] = l.Line[1] + l.LineWidth, l.Cell[2][1] = l.Hi - l.Frame;
  l.Stone = 1.2 * (l.Centre[1] - l.Centre[0]);
  return l;
}

Rgba IconAt(const IconLayout& l, double x, double y, bool flat) {
  const double half = (l.Hi - l.Lo) / 2, round = 3.6;
  const double qx = std::max(std::abs(x - 16) - (half - round), 0.0);
  const double qy = std::max(std::abs(y - 16) - (half - round), 0.0);
  const double bd = std::hypot(qx, qy) - round;
  if (bd >= 0) return {};
  Rgb c = Mix(Rgb{250, 240, 214}, Rgb{232, 212, 168}, Clamp01((x + y) / 64));
  // the frame, straight along the sides and following the rounded corners
  if (bd > -l.Frame) c = Rgb{128, 84, 42};
  // the grid, thirds of the inside
  const Rgb ink{212, 30, 36};
  for (double p : l.Line) {
    const bool vertical = x >= p && x < p + l.LineWidth && y >= l.GridFrom && y < l.GridTo;
    const bool horizontal = y >= p && y < p + l.LineWidth && x >= l.GridFrom && x < l.GridTo;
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
  if (l.Marks) {
    // Whole pixels, tested at their centres, as smoothing a diagonal this
    // short only blurs it: the cross's strokes one pixel on the diagonals,
    // the ring's as wide as at 32 pixels, and never under a pixel.
    const double r = std::max(0.5 * l.Pix, 1.05), inset = 0.5 * l.Pix;
    x = (std::floor(x / l.Pix) + 0.5) * l.Pix, y = (std::floor(y / l.Pix) + 0.5) * l.Pix;
    for (int i : {0, 2}) {
      const double a = l.Cell[i][0] + inset, b = l.Cell[i][1] - inset;
      const double d = std::min(Capsule(x, y, a, a, b, b, 0.6 * l.Pix), Capsule(x, y, b, a, a, b, 0.6 * l.Pix));
      if (d < 0) c = Rgb{160, 14, 40};
    }
    const double ringR = (l.Cell[1][1] - l.Cell[1][0]) / 2 - r;
    if (std::abs(std::hypot(x - l.Centre[1], y - l.Centre[1]) - ringR) < r) c = kBlue;
    return {c, 1};
  }
  for (int i = 0; i < 3; ++i) {
    const double sx = (x - l.Centre[i]) / l.Stone * kStoneSize + kMid;
    const double sy = (y - l.Centre[i]) / l.Stone * kStoneSize + kMid;
    if (sx < 0 || sy < 0 || sx > kStoneSize || sy > kStoneSize) continue;
    const Rgba s = ShadeStone(i == 1 ? (flat ? flatRing : ring) : (flat ? flatCross : cross), sx, sy);
    c = Mix(c, s.C, s.A);
  }
  return {c, 1};
}

// Small sizes are drawn flat; the icon file's 16 colours also want hard edges.
Picture Icon(int size, bool hard) {
  const bool flat = size <= 48;
  const IconLayout l = LayOutIcon(size);
  return Render(size, size, size / 32.0, hard ? 1 : 4, [&](double x, double y) { return IconAt(l, x, y, flat); });
}

// Krakelino himself for the About box: a fat cross on paper, grinning.
Rgba AboutAt(double x, double y) {
  Rgb c = PaperAt(x * 1.3 + 40, y * 1.3 + 40, Tooth(x, y));
  static const StoneLook body{
      [](double px, double py) { return CrossSdf(px, py, 21, 12.5); }, 12.5, 2.8, kCrossLine, GlowFill, 0.45};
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

Picture About(int scale) { return Render(50 * scale, 50 * scale, 50.0 * scale / kStoneSize, 4, AboutAt); }

// --------------------------------------------------------------- box icons

// A glazed disc in stone units, lit like the stones, with a white sign on it
// that `sign` gives as a signed distance (negative inside).
Rgba BoxIconAt(double x, double y, Rgb fill, Rgb outline, const std::function<double(double, double)>& sign) {
  const StoneLook disc{[](double px, double py) { return std::hypot(px - kMid, py - kMid) - 35; },
                       14,
                       2.6,
                       outline,
                       [fill](double, double) { return fill; },
                       0.55};
  Rgba c = ShadeStone(disc, x, y);
  if (c.A == 0) return c;
  const double d = sign(x, y);
  if (d < 0) {
    // the sign stands a little raised: lighter towards the upper left
    const Rgb white{255, 252, 246}, shade{226, 220, 214};
    c.C = Mix(white, shade, Smoothstep(-20, 20, (x - kMid) + (y - kMid)));
  } else if (d < 1.3) {
    // a thin dark rim round the sign keeps it clear of the glaze
    c.C = Mix(c.C, outline, 0.45 * (1 - d / 1.3));
  }
  return c;
}

Picture BoxIcon(int scale, Rgb fill, Rgb outline, const std::function<double(double, double)>& sign) {
  const int size = 48 * scale;
  return Render(size, size, size / double(kStoneSize), 4,
                [&](double x, double y) { return BoxIconAt(x, y, fill, outline, sign); });
}

Picture ErrorIcon(int scale) {
  return BoxIcon(scale, kCrimson, kCrossLine, [](double x, double y) {
    const double arm = 13.5, r = 5.2;
    return std::min(Capsule(x, y, kMid - arm, kMid - arm, kMid + arm, kMid + arm, r),
                    Capsule(x, y, kMid + arm, kMid - arm, kMid - arm, kMid + arm, r));
  });
}

Picture InformationIcon(int scale) {
  return BoxIcon(scale, kBlue, kRingLine, [](double x, double y) {
    const double dot = std::hypot(x - kMid, y - (kMid - 15.5)) - 5.2;
    const double stem = Capsule(x, y, kMid, kMid - 4, kMid, kMid + 17, 4.6);
    return std::min(dot, stem);
  });
}

// ---------------------------------------------------------------- OK glyph

// The 16-colour standard palette; olive (index 3) is the glyph's see-through
// colour.
const std::vector<Rgb8> kVga16 = {{0, 0, 0},       {128, 0, 0},   {0, 128, 0},   {128, 128, 0},
                                  {0, 0, 128},     {128, 0, 128}, {0, 128, 128}, {192, 192, 192},
                                  {128, 128, 128}, {255, 0, 0},   {0, 255, 0},   {255, 255, 0},
                                  {0, 0, 255},     {255, 0, 255}, {0, 255, 255}, {255, 255, 255}};

// The quaver of the glyph in its 16 units: the note's head, stem and flag,
// and the staff, as signed distances (negative inside).
double NoteSdf(double x, double y) {
  const double a = -0.42, dx = x - 5.9, dy = y - 11.05;
  const double u = dx * std::cos(a) + dy * std::sin(a), v = -dx * std::sin(a) + dy * std::cos(a);
  const double head = (std::hypot(u / 3.05, v / 1.8) - 1) * 1.8;
  const double stem = std::max(std::abs(x - 8.5) - 0.5, std::max(1.0 - y, y - 10.5));
  // the flag: a curve from the top of the stem out to the right and back
  double flag = 1e9;
  const double p[4][2] = {{8.6, 1.3}, {10.6, 2.6}, {12.9, 4.9}, {10.3, 7.9}};
  double qx = p[0][0], qy = p[0][1];
  for (int i = 1; i <= 24; ++i) {
    const double t = i / 24.0, s = 1 - t;
    const double bx = s * s * s * p[0][0] + 3 * s * s * t * p[1][0] + 3 * s * t * t * p[2][0] + t * t * t * p[3][0];
    const double by = s * s * s * p[0][1] + 3 * s * s * t * p[1][1] + 3 * s * t * t * p[2][1] + t * t * t * p[3][1];
    flag = std::min(flag, Capsule(x, y, qx, qy, bx, by, 0.62 - 0.22 * t));
    qx = bx, qy = by;
  }
  return std::min({head, stem, flag});
}

// The five lines of the staff, each as thin as a pixel allows at `scale`.
bool OnStaff(double x, double y, int scale) {
  if (x < 1 || x >= 15) return false;
  for (int line = 3; line <= 11; line += 2)
    if (y >= line + 0.5 - 0.5 / scale && y < line + 0.5 + 0.5 / scale) return true;
  return false;
}

// The glyph at twice the size, from the shapes above: the note in black with
// grey steps along its edge, the staff in grey; the greyed copy in grey on a
// silver staff, with a white relief.
Indexed OkGlyphDrawn(int scale) {
  enum : std::uint8_t { Black = 0, Olive = 3, Silver = 7, Grey = 8, White = 15 };
  const int n = 16 * scale;
  Indexed g{2 * n, n, kVga16, std::vector<std::uint8_t>(std::size_t(2 * n) * n, Olive)};
  const Picture note = Render(n, n, scale, 4, [](double x, double y) { return Rgba{{}, NoteSdf(x, y) < 0 ? 1.0 : 0}; });
  auto set = [&](int x, int y, std::uint8_t i) {
    if (x >= 0 && y >= 0 && x < 2 * n && y < n) g.Idx[std::size_t(y) * 2 * n + x] = i;
  };
  for (int y = 0; y < n; ++y)
    for (int x = 0; x < n; ++x)
      if (OnStaff((x + 0.5) / scale, (y + 0.5) / scale, scale)) set(x, y, Grey), set(x + n, y, Silver);
  for (int y = 0; y < n; ++y)
    for (int x = 0; x < n; ++x)
      if (note.At(x, y).A >= 0.5 && (x + scale >= n || y + scale >= n || note.At(x + scale, y + scale).A < 0.5))
        set(x + n + scale, y + scale, White);
  for (int y = 0; y < n; ++y)
    for (int x = 0; x < n; ++x) {
      const double a = note.At(x, y).A;
      if (a >= 0.6) set(x, y, Black);
      else if (a >= 0.25) set(x, y, Grey);
      if (a >= 0.5) set(x + n, y, Grey);
    }
  return g;
}

// A quaver on a five-line staff, for the OK button: normal on the left,
// greyed on the right.
Indexed OkGlyph(int scale) {
  if (scale != 1) return OkGlyphDrawn(scale);
  static const char* const art[16] = {"................", "........#.......", "........##......", ".-------#-#----.",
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
