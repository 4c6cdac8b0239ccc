// Reads the board off a screenshot of the game window: prints nine characters, one a cell in
// cell order: '.' empty, '1' '2' '3' the computer's looks, 'O' the player's ring, '?' unclear.
#include <QImage>
#include <cstdio>
#include <cstdlib>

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

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: board_reader SHOT.png\n");
    return 2;
  }
  QImage shot(QString::fromLocal8Bit(argv[1]));
  if (shot.isNull() || shot.width() < kBoardSize || shot.height() < kBoardSize) {
    std::fprintf(stderr, "board_reader: no 300 x 300 picture in %s\n", argv[1]);
    return 2;
  }
  shot = shot.convertToFormat(QImage::Format_RGB32);
  const QImage board = Bitmap("BACKGROUND");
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
