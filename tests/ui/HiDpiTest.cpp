// Runs with QT_SCALE_FACTOR=2 (its own ctest entry): the window draws the pictures made at
// twice the size, not the ordinary ones stretched.
#include "resources/Resources.h"
#include "ui/Pictures.h"
#include "UiFixture.h"

class HiDpiTest : public TUiFixture {};

TEST_F(HiDpiTest, DrawsTheDoubleSizePicturesAtRatioTwo) {
  Start({3, 1});
  if (qgetenv("QT_SCALE_FACTOR") != "2") GTEST_SKIP() << "needs QT_SCALE_FACTOR=2";
  ASSERT_EQ(Window->devicePixelRatioF(), 2.0);
  ClickCell(5);  // the computer answers in its third look on cell 1
  const QImage shot = Window->grab().toImage().convertToFormat(QImage::Format_RGB32);
  ASSERT_EQ(shot.size(), QSize(600, 600));
  const QImage board = LoadBitmapResource("BACKGROUND@2").convertToFormat(QImage::Format_RGB32);
  const QImage ring = LoadBitmapResource("STEINSP@2").convertToFormat(QImage::Format_RGB32);
  const QImage cross = LoadBitmapResource("STEIN3@2").convertToFormat(QImage::Format_RGB32);
  ASSERT_EQ(board.size(), QSize(600, 600));
  const QRgb yellow = qRgb(255, 255, 0);
  // Every device pixel: the stone's where it has one, the board's everywhere else.
  int mismatches = 0;
  for (int y = 0; y < 600; ++y)
    for (int x = 0; x < 600; ++x) {
      QRgb want = board.pixel(x, y);
      for (auto [picture, left, top] : {std::tuple{&ring, 226, 226}, std::tuple{&cross, 26, 26}}) {
        if (x >= left && x < left + 150 && y >= top && y < top + 150) {
          const QRgb s = picture->pixel(x - left, y - top);
          if (s != yellow) want = s;
        }
      }
      mismatches += shot.pixel(x, y) != want;
    }
  EXPECT_EQ(mismatches, 0);
}
