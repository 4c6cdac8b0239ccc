// Reads the board off a screenshot of the game window: prints nine characters, one a cell in
// cell order: '.' empty, '1' '2' '3' the computer's looks, 'O' the player's ring, '?' unclear.
// With --find it looks for the board in a shot of a whole screen and prints where its top-left
// corner is ("X Y"); with -x X -y Y it reads the board found there.
#include <QImage>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "engine/Geometry.h"
#include "resources/Resources.h"

namespace {

QImage Bitmap(const char* name) {
  const TResource res = FindResource(name);
  QImage image;
  if (res) image.loadFromData(res.Data, static_cast<int>(res.Size), "BMP");
  return image.convertToFormat(QImage::Format_RGB32);
}

bool Near(QRgb a, QRgb b) {
  return std::abs(qRed(a) - qRed(b)) <= 8 && std::abs(qGreen(a) - qGreen(b)) <= 8 && std::abs(qBlue(a) - qBlue(b)) <= 8;
}

}  // namespace

// The board's outer three rows and columns: no stone and no focus mark ever covers them.
bool BoardAt(const QImage& shot, const QImage& board, int x0, int y0) {
  for (int i = 0; i < kBoardSize; i += 7)
    for (int d = 0; d < 3; ++d)
      if (!Near(shot.pixel(x0 + i, y0 + d), board.pixel(i, d)) ||
          !Near(shot.pixel(x0 + d, y0 + i), board.pixel(d, i)) ||
          !Near(shot.pixel(x0 + i, y0 + (kBoardSize - 1) - d), board.pixel(i, (kBoardSize - 1) - d)) ||
          !Near(shot.pixel(x0 + (kBoardSize - 1) - d, y0 + i), board.pixel((kBoardSize - 1) - d, i)))
        return false;
  return true;
}

int main(int argc, char** argv) {
  bool find = false;
  int x0 = 0, y0 = 0;
  const char* path = nullptr;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--find") find = true;
    else if (arg == "-x" && i + 1 < argc) x0 = std::atoi(argv[++i]);
    else if (arg == "-y" && i + 1 < argc) y0 = std::atoi(argv[++i]);
    else path = argv[i];
  }
  if (!path) {
    std::fprintf(stderr, "usage: board_reader [--find | -x X -y Y] SHOT.png\n");
    return 2;
  }
  QImage shot(QString::fromLocal8Bit(path));
  if (shot.isNull() || shot.width() < x0 + kBoardSize || shot.height() < y0 + kBoardSize) {
    std::fprintf(stderr, "board_reader: no 300 x 300 picture in %s\n", path);
    return 2;
  }
  shot = shot.convertToFormat(QImage::Format_RGB32);
  const QImage board = Bitmap(kBackgroundResource);
  if (find) {
    for (int y = 0; y + kBoardSize <= shot.height(); ++y)
      for (int x = 0; x + kBoardSize <= shot.width(); ++x)
        if (Near(shot.pixel(x, y), board.pixel(0, 0)) && BoardAt(shot, board, x, y)) {
          std::printf("%d %d\n", x, y);
          return 0;
        }
    std::fprintf(stderr, "board_reader: no board in %s\n", path);
    return 1;
  }
  if (x0 || y0) shot = shot.copy(x0, y0, kBoardSize, kBoardSize);
  QImage stones[4];
  for (int i = 0; i < 4; ++i) stones[i] = Bitmap(kStoneResources[i]);
  const char marks[5] = {'1', '2', '3', 'O', '.'};
  const QRgb yellow = qRgb(255, 255, 0);
  for (int cell = 1; cell <= 9; ++cell) {
    const auto [x0, y0] = StoneTopLeft(cell);
    // Score every candidate: the share of its opaque pixels that the shot shows.
    int best = -1;
    double bestScore = 0;
    for (int i = 0; i < 5; ++i) {
      int same = 0, counted = 0;
      for (int y = 0; y < kStoneSize; ++y)
        for (int x = 0; x < kStoneSize; ++x) {
          QRgb want;
          if (i < 4) {
            const QRgb s = stones[i].pixel(x, y);
            if ((s & 0xFFFFFF) == (yellow & 0xFFFFFF)) continue;
            want = s;
          } else {
            want = board.pixel(x0 + x, y0 + y);
          }
          ++counted;
          same += Near(shot.pixel(x0 + x, y0 + y), want);
        }
      const double score = counted ? double(same) / counted : 0;
      if (score > bestScore) bestScore = score, best = i;
    }
    std::putchar(bestScore > 0.97 ? marks[best] : '?');
  }
  std::putchar('\n');
  return 0;
}
