// Runs with QT_SCALE_FACTOR=2, as a program and ctest entry of its own: the window draws the
// pictures made at twice the size, not the ordinary ones stretched.
#include "UiFixture.h"
#include "engine/Geometry.h"
#include "resources/Resources.h"
#include "ui/Pictures.h"

class HiDpiTest : public TUiFixture {};

TEST_F(HiDpiTest, DrawsTheDoubleSizePicturesAtRatioTwo) {
  Start({3, 1});
  ASSERT_EQ(Window->devicePixelRatioF(), 2.0) << "QT_SCALE_FACTOR=2 is missing";
  ClickCell(5);  // the computer answers in its third look on cell 1
  constexpr int kTwice = 2 * kBoardSize;
  const QImage shot = Window->grab().toImage().convertToFormat(QImage::Format_RGB32);
  ASSERT_EQ(shot.size(), QSize(kTwice, kTwice));
  const QImage board = LoadBitmapResource("BACKGROUND@2").convertToFormat(QImage::Format_RGB32);
  const QImage ring = LoadBitmapResource("STEINSP@2").convertToFormat(QImage::Format_RGB32);
  const QImage cross = LoadBitmapResource("STEIN3@2").convertToFormat(QImage::Format_RGB32);
  ASSERT_EQ(board.size(), QSize(kTwice, kTwice));
  const QRgb yellow = qRgb(255, 255, 0);
  // Every device pixel: the stone's where it has one, the board's everywhere else.
  int mismatches = 0;
  for (int y = 0; y < kTwice; ++y)
    for (int x = 0; x < kTwice; ++x) {
      QRgb want = board.pixel(x, y);
      for (auto [picture, cell] : {std::pair{&ring, 5}, std::pair{&cross, 1}}) {
        const int left = 2 * StoneTopLeft(cell).X, top = 2 * StoneTopLeft(cell).Y;
        if (x >= left && x < left + 2 * kStoneSize && y >= top && y < top + 2 * kStoneSize) {
          const QRgb s = picture->pixel(x - left, y - top);
          if (s != yellow) want = s;
        }
      }
      mismatches += shot.pixel(x, y) != want;
    }
  EXPECT_EQ(mismatches, 0);
}
