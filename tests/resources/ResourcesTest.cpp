// The embedded pictures, icon and sounds, read the way the window reads them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "resources/Resources.h"

namespace {

// Reads two bytes, least significant first: 00 01 gives 256. The unsigned 32-bit result lets U32
// shift the upper half by 16 without running into a sign bit.
std::uint32_t U16(const unsigned char* p) { return p[0] | p[1] << 8; }
std::uint32_t U32(const unsigned char* p) { return U16(p) | U16(p + 2) << 16; }
// The length is given because a four-letter tag in the data has no terminating zero.
std::string Tag(const unsigned char* p) { return std::string(reinterpret_cast<const char*>(p), 4); }

struct TColour {
  int R = 0, G = 0, B = 0;
  bool operator==(const TColour&) const = default;
};
constexpr TColour kYellow{255, 255, 0};
constexpr TColour kOlive{128, 128, 0};

// Red must lead both other channels by more than 60: (200, 130, 130) passes, while pure yellow
// fails because its green equals its red.
bool Reddish(TColour c) { return c.R > c.G + 60 && c.R > c.B + 60; }
// What an edge blended towards the yellow ground would look like.
bool Yellowish(TColour c) { return c.R > 100 && c.G > 100 && c.B * 2 < std::min(c.R, c.G); }

// An uncompressed BMP; Valid only when its headers and size agree.
struct TBitmap {
  bool Valid = false;
  std::size_t Size = 0;
  std::uint32_t FileSize = 0, Offset = 0, HeaderSize = 0, Planes = 0, Compression = 0, ColoursUsed = 0;
  int Width = 0, Height = 0, Bits = 0;
  std::vector<TColour> Palette;
  // Points into the resource's own bytes, which are not copied; Offset leads from here to the
  // pixel rows.
  const unsigned char* Data = nullptr;

  // Bytes per row, rounded up to a multiple of four as BMP demands. 75 pixels at 8 bits are 600
  // bits, which gives 19 words or 76 bytes.
  int Stride() const { return (Width * Bits + 31) / 32 * 4; }
  // y = 0 is the top row as displayed.
  TColour At(int x, int y) const {
    // Rows are stored bottom-up, so y = 0 of a 300-row picture is stored row 299. Coordinates are
    // not checked here; callers stay within Width and Height of a Valid bitmap.
    const unsigned char* row = Data + Offset + std::size_t(Height - 1 - y) * Stride();
    // BMP stores blue first, so red is the third byte of a pixel.
    if (Bits == 32) return {row[4 * x + 2], row[4 * x + 1], row[4 * x]};
    if (Bits == 24) return {row[3 * x + 2], row[3 * x + 1], row[3 * x]};
    // At 4 bits, two pixels share a byte with the left one in the high half: x = 4 reads the upper
    // and x = 5 the lower four bits of byte 2.
    const int i = Bits == 8 ? row[x] : (x % 2 ? row[x / 2] & 15 : row[x / 2] >> 4);
    // at() throws on an index beyond the palette, so a bad pixel value fails the test instead of
    // reading past the table.
    return Palette.at(std::size_t(i));
  }
  // Coverage, 0 to 255: only 32 bits per pixel carry one.
  int Alpha(int x, int y) const {
    if (Bits != 32) return 255;
    return Data[Offset + std::size_t(Height - 1 - y) * Stride() + 4 * x + 3];
  }
};

// Picks the header fields out at their fixed file offsets. Every early return leaves Valid false,
// so tests assert Valid before they read a pixel.
TBitmap LoadBitmap(const char* name) {
  TBitmap b;
  const TResource r = FindResource(name);
  // 54 bytes are the 14-byte file header and the 40-byte info header; the field reads below rely
  // on this check.
  if (r.Size < 54 || r.Data[0] != 'B' || r.Data[1] != 'M') return b;
  const unsigned char* p = r.Data;
  b.Data = p;
  b.Size = r.Size;
  b.FileSize = U32(p + 2);
  b.Offset = U32(p + 10);
  b.HeaderSize = U32(p + 14);
  b.Width = int(U32(p + 18));
  // A top-down BMP has a negative height, which the conversion to int brings out and the Valid
  // check then rejects.
  b.Height = int(U32(p + 22));
  b.Planes = U16(p + 26);
  b.Bits = int(U16(p + 28));
  b.Compression = U32(p + 30);
  b.ColoursUsed = U32(p + 46);
  // A colour count of zero means the full palette for the depth, 16 entries at 4 bits or 256 at 8.
  // Deeper pictures carry none here.
  const std::size_t colours = b.Bits <= 8 ? (b.ColoursUsed ? b.ColoursUsed : 1u << b.Bits) : 0;
  // Checked before the entries are read. With 256 colours the palette ends at byte 54 + 1024 =
  // 1078.
  if (54 + 4 * colours > r.Size) return b;
  for (std::size_t i = 0; i < colours; ++i) {
    const unsigned char* q = p + 54 + 4 * i;
    // A palette entry is blue, green, red and one unused byte.
    b.Palette.push_back({q[2], q[1], q[0]});
  }
  // The last pixel row must end within the resource, which is what lets At and Alpha read without
  // checks of their own.
  b.Valid = b.Width > 0 && b.Height > 0 && b.Offset + std::size_t(b.Stride()) * b.Height <= r.Size;
  return b;
}

// GoogleTest accepts only letters, digits and underscores in the names of parameterized tests, so
// STEIN1@2 becomes STEIN1_2.
std::string ParamName(std::string s) {
  std::replace(s.begin(), s.end(), '@', '_');
  return s;
}

// ------------------------------------------------------------------ formats

struct TBitmapCase {
  const char* Name;
  int Width, Height, Bits;
  std::uint32_t Colours;  // palette entries, 0 for true colour
};
// GoogleTest finds this by overload and shows the picture's name in its messages instead of the
// raw bytes of the case.
void PrintTo(const TBitmapCase& c, std::ostream* os) { *os << c.Name; }

class BitmapFormat : public testing::TestWithParam<TBitmapCase> {};

TEST_P(BitmapFormat, HeadersDescribeAnUncompressedPictureOfTheRightShape) {
  const TBitmapCase& c = GetParam();
  const TBitmap b = LoadBitmap(c.Name);
  ASSERT_TRUE(b.Valid) << c.Name;
  EXPECT_EQ(b.FileSize, b.Size);
  EXPECT_EQ(b.HeaderSize, 40u);
  EXPECT_EQ(b.Width, c.Width);
  EXPECT_EQ(b.Height, c.Height);  // positive: bottom-up rows
  EXPECT_EQ(b.Planes, 1u);
  EXPECT_EQ(b.Bits, c.Bits);
  EXPECT_EQ(b.Compression, 0u);
  // The count must be written out: a zero standing for the full palette loads just as well but
  // fails here.
  EXPECT_EQ(b.ColoursUsed, c.Colours);
  EXPECT_EQ(b.Offset, 54 + 4 * c.Colours);
  // Nothing may follow the pixels. OKGLYPH has 54 + 64 bytes before them and 16 rows of 16 bytes,
  // 374 in all.
  EXPECT_EQ(b.Size, b.Offset + std::size_t(b.Stride()) * b.Height);
}

INSTANTIATE_TEST_SUITE_P(
    All, BitmapFormat,
    testing::Values(TBitmapCase{"BACKGROUND", 300, 300, 8, 256}, TBitmapCase{"STEIN1", 75, 75, 8, 256},
                    TBitmapCase{"STEIN2", 75, 75, 8, 256}, TBitmapCase{"STEIN3", 75, 75, 8, 256},
                    TBitmapCase{"STEINSP", 75, 75, 8, 256}, TBitmapCase{"BACKGROUND@2", 600, 600, 24, 0},
                    TBitmapCase{"STEIN1@2", 150, 150, 24, 0}, TBitmapCase{"STEIN2@2", 150, 150, 24, 0},
                    TBitmapCase{"STEIN3@2", 150, 150, 24, 0}, TBitmapCase{"STEINSP@2", 150, 150, 24, 0},
                    TBitmapCase{"ABOUTPIC", 50, 50, 24, 0}, TBitmapCase{"ABOUTPIC@2", 100, 100, 24, 0},
                    TBitmapCase{"OKGLYPH", 32, 16, 4, 16}, TBitmapCase{"OKGLYPH@2", 64, 32, 4, 16},
                    TBitmapCase{"ERRORICON", 48, 48, 32, 0}, TBitmapCase{"ERRORICON@2", 96, 96, 32, 0},
                    TBitmapCase{"INFOICON", 48, 48, 32, 0}, TBitmapCase{"INFOICON@2", 96, 96, 32, 0}),
    [](const auto& info) { return ParamName(info.param.Name); });

// ------------------------------------------------------------------- stones

struct TStoneCase {
  const char* Name;
  // Pixels per unit of the 75-unit stone coordinates, 1 or 2.
  int Scale;
  bool Ring;
};
void PrintTo(const TStoneCase& c, std::ostream* os) { *os << c.Name; }

class Stone : public testing::TestWithParam<TStoneCase> {};

TEST_P(Stone, LiesOnPureYellowThatOccursOnlyAsGround) {
  const TStoneCase& c = GetParam();
  const TBitmap b = LoadBitmap(c.Name);
  ASSERT_TRUE(b.Valid);
  const int n = b.Width - 1;
  // The four corners lie outside the shape and so must show the ground.
  for (auto [x, y] : {std::pair{0, 0}, {n, 0}, {0, n}, {n, n}}) EXPECT_EQ(b.At(x, y), kYellow) << x << "," << y;
  // With a single yellow entry the ground is one palette index. True-colour pictures have no
  // palette and skip this.
  if (!b.Palette.empty()) {
    EXPECT_EQ(std::count(b.Palette.begin(), b.Palette.end(), kYellow), 1);
  }

  // Points well inside the shape, in 75-unit stone coordinates: the ring's
  // band all round, or the cross's centre and both diagonals.
  std::vector<std::pair<double, double>> inside;
  if (c.Ring) {
    // Sixteen points on a circle of radius 22 about the centre, 0.3927 radians or 22.5 degrees
    // apart; a = 4 gives about (37.5, 59.5).
    for (int a = 0; a < 16; ++a) inside.push_back({37.5 + 22 * std::cos(a * 0.3927), 37.5 + 22 * std::sin(a * 0.3927)});
  } else {
    // Steps along both diagonals from 13.5 to 61.5, passing through the centre at k = 0.
    for (double k = -24; k <= 24; k += 3)
      inside.push_back({37.5 + k, 37.5 + k}), inside.push_back({37.5 + k, 37.5 - k});
  }
  // Scaling comes before the cut to whole pixels, so 13.5 reads pixel 13 at scale 1 and pixel 27
  // at scale 2.
  for (auto [x, y] : inside) EXPECT_NE(b.At(int(x * c.Scale), int(y * c.Scale)), kYellow) << "at " << x << "," << y;
  if (c.Ring) {
    EXPECT_EQ(b.At(37 * c.Scale, 37 * c.Scale), kYellow) << "the ring's hole shows the board";
  }
}

TEST_P(Stone, EdgesAreNotBlendedTowardsTheGround) {
  const TBitmap b = LoadBitmap(GetParam().Name);
  ASSERT_TRUE(b.Valid);
  // The outermost pixels are left out, so the four neighbours read below always exist.
  for (int y = 1; y + 1 < b.Height; ++y)
    for (int x = 1; x + 1 < b.Width; ++x) {
      const TColour c = b.At(x, y);
      if (c == kYellow) continue;
      // An edge pixel belongs to the shape and touches the ground at a side; touching it only at a
      // corner does not count.
      const bool edge = b.At(x - 1, y) == kYellow || b.At(x + 1, y) == kYellow || b.At(x, y - 1) == kYellow ||
                        b.At(x, y + 1) == kYellow;
      // Black mixed half and half with the ground would be about (128, 128, 0), which Yellowish
      // catches. Such a pixel would show as a yellow fringe once the ground is left out.
      if (edge) {
        ASSERT_FALSE(Yellowish(c)) << x << "," << y << ": " << c.R << " " << c.G << " " << c.B;
      }
    }
}

INSTANTIATE_TEST_SUITE_P(All, Stone,
                         testing::Values(TStoneCase{"STEIN1", 1, false}, TStoneCase{"STEIN2", 1, false},
                                         TStoneCase{"STEIN3", 1, false}, TStoneCase{"STEINSP", 1, true},
                                         TStoneCase{"STEIN1@2", 2, false}, TStoneCase{"STEIN2@2", 2, false},
                                         TStoneCase{"STEIN3@2", 2, false}, TStoneCase{"STEINSP@2", 2, true}),
                         [](const auto& info) { return ParamName(info.param.Name); });

class Crosses : public testing::TestWithParam<std::string> {};

// The three moods of the computer: one outline, told apart by the filling.
TEST_P(Crosses, ShareOneShapeAndDifferInFilling) {
  const std::string suffix = GetParam();
  std::vector<TBitmap> b;
  for (const char* name : {"STEIN1", "STEIN2", "STEIN3"}) {
    b.push_back(LoadBitmap((name + suffix).c_str()));
    ASSERT_TRUE(b.back().Valid) << name << suffix;
  }
  // Compares the pairs 1-2, 1-3 and 2-3. Both pictures are walked with the first one's bounds, so
  // they must be of one size, as BitmapFormat checks.
  for (int i = 0; i < 3; ++i)
    for (int j = i + 1; j < 3; ++j) {
      int shape = 0, differing = 0;
      for (int y = 0; y < b[i].Height; ++y)
        for (int x = 0; x < b[i].Width; ++x) {
          const TColour p = b[i].At(x, y), q = b[j].At(x, y);
          // Ground must meet ground at the same pixel in both pictures, or the outlines differ.
          ASSERT_EQ(p == kYellow, q == kYellow) << "STEIN" << i + 1 << " and " << j + 1 << " at " << x << "," << y;
          if (p == kYellow) continue;
          ++shape;
          // The three channel differences are summed: 20 + 10 + 20 = 50 still passes for the same
          // colour, 61 does not.
          if (std::abs(p.R - q.R) + std::abs(p.G - q.G) + std::abs(p.B - q.B) > 60) ++differing;
        }
      // More than a fifth of the shape must differ; of 2000 shape pixels that is at least 401.
      EXPECT_GT(differing * 5, shape) << "STEIN" << i + 1 << " and STEIN" << j + 1 << " look alike";
    }
}

// An empty suffix cannot serve as a test name, so the two sizes get words of their own.
INSTANTIATE_TEST_SUITE_P(BothSizes, Crosses, testing::Values("", "@2"),
                         [](const auto& info) { return info.param.empty() ? std::string("Normal") : "Double"; });

// -------------------------------------------------------------------- board

struct TBoardCase {
  const char* Name;
  // Pixels per unit of the ordinary picture, so the tests can state positions once for both sizes.
  int Scale;
};
void PrintTo(const TBoardCase& c, std::ostream* os) { *os << c.Name; }

class Board : public testing::TestWithParam<TBoardCase> {};

TEST_P(Board, RedGridLiesOnTheCellBordersOnly) {
  const auto [name, s] = GetParam();
  const TBitmap b = LoadBitmap(name);
  ASSERT_TRUE(b.Valid);
  // The borders between the 100-unit cells lie at 100 and 200. They are sampled every 4 units,
  // leaving out the outer 20 units at both ends.
  for (int line : {100, 200})
    for (int t = 20; t <= 280; t += 4) {
      bool vertical = false, horizontal = false;
      // One red pixel within 6 units either side is enough, so for the line at 100 anything from
      // 94 to 106 counts.
      for (int d = -6; d <= 6; ++d) {
        vertical = vertical || Reddish(b.At((line + d) * s, t * s));
        horizontal = horizontal || Reddish(b.At(t * s, (line + d) * s));
      }
      EXPECT_TRUE(vertical) << "no red near x=" << line << " at y=" << t;
      EXPECT_TRUE(horizontal) << "no red near y=" << line << " at x=" << t;
    }
  // Searches the middle 60 by 60 units of each cell, for example 20 to 79 around centre 50, which
  // stays clear of the tolerance band around the lines.
  for (int cy : {50, 150, 250})
    for (int cx : {50, 150, 250})
      for (int y = (cy - 30) * s; y < (cy + 30) * s; ++y)
        for (int x = (cx - 30) * s; x < (cx + 30) * s; ++x)
          ASSERT_FALSE(Reddish(b.At(x, y))) << "red inside the cell at " << x << "," << y;
}

INSTANTIATE_TEST_SUITE_P(BothSizes, Board, testing::Values(TBoardCase{"BACKGROUND", 1}, TBoardCase{"BACKGROUND@2", 2}),
                         [](const auto& info) { return ParamName(info.param.Name); });

// ------------------------------------------------------- glyph, icon, sound

class OkGlyph : public testing::TestWithParam<TBoardCase> {};

TEST_P(OkGlyph, BlackNoteLeftGreyedCopyRightOnOlive) {
  const auto [name, s] = GetParam();
  const TBitmap b = LoadBitmap(name);
  ASSERT_TRUE(b.Valid);
  // The glyph holds two square pictures side by side, and n is the side of one in pixels.
  const int n = 16 * s;
  ASSERT_EQ(b.Width, 2 * n);
  ASSERT_EQ(b.Height, n);
  EXPECT_EQ(b.At(0, n - 1), kOlive) << "the bottom-left pixel names the transparent colour";
  // x / n is 0 in the left picture and 1 in the right one, so one pass counts both halves.
  int black[2] = {0, 0};
  for (int y = 0; y < n; ++y)
    for (int x = 0; x < 2 * n; ++x) black[x / n] += b.At(x, y) == TColour{0, 0, 0};
  // The threshold grows with the area: more than 10 black pixels at scale 1, more than 40 at scale
  // 2.
  EXPECT_GT(black[0], 10 * s * s);
  EXPECT_EQ(black[1], 0);
}

INSTANTIATE_TEST_SUITE_P(BothSizes, OkGlyph, testing::Values(TBoardCase{"OKGLYPH", 1}, TBoardCase{"OKGLYPH@2", 2}),
                         [](const auto& info) { return ParamName(info.param.Name); });

// ------------------------------------------------------------ twice the size

// A picture as the screen shows it: channels as numbers, laid over the message boxes' grey
// where it has a coverage.
struct TRaster {
  int W = 0, H = 0;
  std::vector<double> V;  // red, green, blue of each pixel, row by row
  // Three numbers per pixel, row by row: in a picture 48 wide, green of (2, 1) is V[(48 + 2) * 3 +
  // 1] = V[151].
  double& At(int x, int y, int c) { return V[(std::size_t(y) * W + x) * 3 + c]; }
  double At(int x, int y, int c) const { return V[(std::size_t(y) * W + x) * 3 + c]; }
};

// Blends by coverage over a grey of 239, so colours stored under transparent pixels do not count.
// Black at coverage 128 becomes about 119; pictures without coverage keep their colours.
TRaster Shown(const TBitmap& b) {
  TRaster r{b.Width, b.Height, std::vector<double>(std::size_t(3) * b.Width * b.Height)};
  for (int y = 0; y < b.Height; ++y)
    for (int x = 0; x < b.Width; ++x) {
      const TColour c = b.At(x, y);
      const double a = b.Alpha(x, y) / 255.0;
      const int rgb[3] = {c.R, c.G, c.B};
      for (int k = 0; k < 3; ++k) r.At(x, y, k) = a * rgb[k] + (1 - a) * 239;
    }
  return r;
}

// The ordinary picture stretched to twice its size: each pixel doubled, or smoothly, the
// samples taken between the pixels' centres.
TRaster Doubled(const TRaster& p, bool smooth) {
  // Twice the width, twice the height and three channels make 12 numbers per source pixel.
  TRaster r{2 * p.W, 2 * p.H, std::vector<double>(std::size_t(12) * p.W * p.H)};
  for (int y = 0; y < r.H; ++y)
    for (int x = 0; x < r.W; ++x) {
      // Maps the centre of a target pixel back to the source: x = 1 falls at 0.25 and x = 2 at
      // 0.75. At x = 0 the result is -0.25, which the clamp moves to 0.
      const double sx = std::clamp((x + 0.5) / 2 - 0.5, 0.0, p.W - 1.0);
      const double sy = std::clamp((y + 0.5) / 2 - 0.5, 0.0, p.H - 1.0);
      // At the right and bottom borders the second sample is held on the last pixel, so nothing is
      // read outside the picture.
      const int x0 = int(sx), y0 = int(sy), x1 = std::min(x0 + 1, p.W - 1), y1 = std::min(y0 + 1, p.H - 1);
      const double fx = sx - x0, fy = sy - y0;
      // Smoothing weights four source pixels by their nearness; doubling takes the one that x / 2
      // and y / 2 fall in.
      for (int k = 0; k < 3; ++k)
        r.At(x, y, k) = smooth ? (1 - fy) * ((1 - fx) * p.At(x0, y0, k) + fx * p.At(x1, y0, k)) +
                                     fy * ((1 - fx) * p.At(x0, y1, k) + fx * p.At(x1, y1, k))
                               : p.At(x / 2, y / 2, k);
    }
  return r;
}

// The mean difference of two pictures of one size, per channel.
double MeanDifference(const TRaster& a, const TRaster& b) {
  double sum = 0;
  for (std::size_t i = 0; i < a.V.size(); ++i) sum += std::abs(a.V[i] - b.V[i]);
  return sum / double(a.V.size());
}

// How much the picture changes from one pixel to the next, per channel: fine detail and
// sharp edges raise it, stretching lowers it.
double Detail(const TRaster& p) {
  // The last row and column serve only as neighbours, which is why the sum is divided by (W - 1) *
  // (H - 1). The picture must be at least 2 by 2.
  double sum = 0;
  for (int y = 0; y + 1 < p.H; ++y)
    for (int x = 0; x + 1 < p.W; ++x)
      for (int k = 0; k < 3; ++k)
        sum += std::abs(p.At(x + 1, y, k) - p.At(x, y, k)) + std::abs(p.At(x, y + 1, k) - p.At(x, y, k));
  return sum / (3.0 * (p.W - 1) * (p.H - 1));
}

class TwiceSize : public testing::TestWithParam<const char*> {};

// The picture at twice the size is the ordinary one drawn again with twice the pixels each
// way: averaged down it gives the ordinary picture back, but it is neither that picture's
// pixels doubled nor those smoothed, and it holds more detail than the smoothed stretch.
TEST_P(TwiceSize, IsTheSamePictureDrawnAgainNotStretched) {
  const std::string name = GetParam();
  const TBitmap once = LoadBitmap(name.c_str()), twice = LoadBitmap((name + "@2").c_str());
  ASSERT_TRUE(once.Valid && twice.Valid);
  // These must hold before the averaging, which reads column 2x + 1 and row 2y + 1 of the large
  // picture.
  ASSERT_EQ(twice.Width, 2 * once.Width);
  ASSERT_EQ(twice.Height, 2 * once.Height);
  const TRaster small = Shown(once), big = Shown(twice);
  // Each pixel becomes the mean of the 2 by 2 block that covers it in the large picture.
  TRaster down{small.W, small.H, std::vector<double>(small.V.size())};
  for (int y = 0; y < down.H; ++y)
    for (int x = 0; x < down.W; ++x)
      for (int k = 0; k < 3; ++k)
        down.At(x, y, k) = (big.At(2 * x, 2 * y, k) + big.At(2 * x + 1, 2 * y, k) + big.At(2 * x, 2 * y + 1, k) +
                            big.At(2 * x + 1, 2 * y + 1, k)) /
                           4;
  const TRaster doubled = Doubled(small, false), smoothed = Doubled(small, true);
  // The limits are mean differences in channel levels out of 255: under 3 counts as the same
  // picture, over 3 as a different one.
  EXPECT_LT(MeanDifference(down, small), 3.0) << "averaged down it is another picture";
  EXPECT_GT(MeanDifference(big, doubled), 3.0) << "the ordinary picture with its pixels doubled";
  EXPECT_GT(MeanDifference(big, smoothed), 3.0) << "the ordinary picture stretched smoothly";
  // The five per cent margin keeps a picture that merely equals the smoothed stretch from passing.
  EXPECT_GT(Detail(big), 1.05 * Detail(smoothed)) << "no sharper than the ordinary picture stretched";
}

INSTANTIATE_TEST_SUITE_P(Pictures, TwiceSize, testing::Values("ABOUTPIC", "ERRORICON", "INFOICON"),
                         [](const auto& info) { return std::string(info.param); });

TEST(MainIcon, HoldsOne32By32SixteenColourPictureWithMask) {
  const TResource r = FindResource("MAINICON");
  // 6 bytes of icon header, 16 of its single directory entry and 40 of the bitmap header; the
  // reads up to the size check below stay within them.
  ASSERT_GE(r.Size, 22u + 40u);
  const unsigned char* p = r.Data;
  EXPECT_EQ(U16(p), 0u);
  EXPECT_EQ(U16(p + 2), 1u);  // icon, not cursor
  ASSERT_EQ(U16(p + 4), 1u);
  const unsigned char* e = p + 6;
  EXPECT_EQ(e[0], 32);
  EXPECT_EQ(e[1], 32);
  EXPECT_EQ(e[2], 16);
  EXPECT_EQ(U16(e + 6), 4u);
  const std::uint32_t bytes = U32(e + 8), offset = U32(e + 12);
  // The image must end exactly where the resource does, with no bytes after it.
  ASSERT_EQ(offset + bytes, r.Size);
  // Rows of 32 pixels take 16 bytes at 4 bits and 4 bytes at 1 bit, so this is 40 + 64 + 512 + 128
  // = 744.
  const std::uint32_t image = 40 + 16 * 4 + 32 * 16 + 32 * 4;  // header, palette, colours, mask
  ASSERT_EQ(bytes, image);
  const unsigned char* h = p + offset;
  EXPECT_EQ(U32(h), 40u);
  EXPECT_EQ(U32(h + 4), 32u);
  EXPECT_EQ(U32(h + 8), 64u);  // colour rows and mask rows
  EXPECT_EQ(U16(h + 14), 4u);
  EXPECT_EQ(U32(h + 16), 0u);
  // Rows run bottom-up; a set mask bit is a see-through pixel.
  const unsigned char* mask = h + 40 + 64 + 32 * 16;
  // The highest bit of a mask byte is its leftmost pixel. For (16, 16) this reads byte 2 of stored
  // row 15 and shifts it by 7.
  auto seeThrough = [&](int x, int y) { return (mask[(31 - y) * 4 + x / 8] >> (7 - x % 8) & 1) != 0; };
  EXPECT_TRUE(seeThrough(0, 0)) << "rounded corner";
  EXPECT_FALSE(seeThrough(16, 16));
}

struct TSoundCase {
  const char* Name;
  // Also the size of the data in bytes, as one mono sample of 8 bits takes one byte.
  std::uint32_t Samples;
};
void PrintTo(const TSoundCase& c, std::ostream* os) { *os << c.Name; }

class Sound : public testing::TestWithParam<TSoundCase> {};

TEST_P(Sound, IsEightBitMonoPcmOfExactLengthAudibleAndClickFree) {
  const auto [name, samples] = GetParam();
  const TResource r = FindResource(name);
  ASSERT_GE(r.Size, 44u);
  const unsigned char* p = r.Data;
  ASSERT_EQ(Tag(p), "RIFF");
  // The RIFF size leaves out the tag and the size field itself, 8 bytes together.
  EXPECT_EQ(U32(p + 4) + 8, r.Size);
  ASSERT_EQ(Tag(p + 8), "WAVE");
  const unsigned char* fmt = nullptr;
  const unsigned char* data = nullptr;
  std::uint32_t dataSize = 0;
  // Steps from chunk to chunk after the 12-byte header, so the order of the chunks and extra ones
  // between them do not matter.
  for (std::size_t at = 12; at + 8 <= r.Size;) {
    const std::uint32_t size = U32(p + at + 4);
    if (Tag(p + at) == "fmt ") fmt = p + at + 8;
    if (Tag(p + at) == "data") data = p + at + 8, dataSize = size;
    ASSERT_LE(at + 8 + size, r.Size);
    // Chunks start at even offsets: after an odd size such as 63297 comes one padding byte that
    // the size does not count.
    at += 8 + size + size % 2;
  }
  ASSERT_TRUE(fmt && data);
  EXPECT_EQ(U16(fmt), 1u);      // PCM
  EXPECT_EQ(U16(fmt + 2), 1u);  // mono
  EXPECT_EQ(U32(fmt + 4), 22050u);
  // Bytes per second, equal to the sample rate because a sample is one byte.
  EXPECT_EQ(U32(fmt + 8), 22050u);
  EXPECT_EQ(U16(fmt + 12), 1u);
  EXPECT_EQ(U16(fmt + 14), 8u);
  ASSERT_EQ(dataSize, samples);

  int peak = 0;
  std::uint32_t railed = 0;
  for (std::uint32_t i = 0; i < dataSize; ++i) {
    // Eight-bit PCM is unsigned with silence at 128, so loudness is the distance from 128.
    peak = std::max(peak, std::abs(data[i] - 128));
    railed += data[i] == 0 || data[i] == 255;
  }
  EXPECT_GE(peak, 64) << "too quiet";
  // Fewer than one sample in a thousand may sit at either limit; of 38194 samples that allows 38.
  EXPECT_LT(railed * 1000, dataSize) << "clipped";
  // A sound that begins or ends far from silence makes the speaker jump, so the first and last
  // samples must lie from 126 to 130.
  EXPECT_LE(std::abs(data[0] - 128), 2) << "starts with a click";
  EXPECT_LE(std::abs(data[dataSize - 1] - 128), 2) << "ends with a click";
}

INSTANTIATE_TEST_SUITE_P(All, Sound, testing::Values(TSoundCase{"SND_SHIT", 38194}, TSoundCase{"SND_FUNKY", 63297}),
                         [](const auto& info) { return std::string(info.param.Name); });

// A name must match as a whole: neither an empty name nor the beginning of a real one may find a
// resource.
TEST(Lookup, UnknownNameGivesNothing) {
  EXPECT_FALSE(FindResource("NO_SUCH_THING"));
  EXPECT_FALSE(FindResource(""));
  EXPECT_FALSE(FindResource("STEIN"));  // a prefix of real names
}

}  // namespace
