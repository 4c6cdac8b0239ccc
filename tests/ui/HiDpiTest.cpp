// Runs with QT_SCALE_FACTOR=2, as a program and ctest entry of its own: the window, the About
// box and the message boxes draw the pictures made at twice the size, not the ordinary ones
// stretched.
#include <QAction>
#include <QDir>
#include <QFile>
#include <QIcon>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <cstdlib>
#include <string>
#include <utility>

#include "UiFixture.h"
#include "engine/Geometry.h"
#include "resources/Resources.h"
#include "ui/Dialogs.h"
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

// The About box's picture and the OK button's glyph: the ones drawn at twice the size, not the
// ordinary ones stretched.
TEST_F(HiDpiTest, AboutBoxShowsThePictureAndTheGlyphDrawnAtTwiceTheSize) {
  Start();
  Window->About->trigger();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(About));
  ASSERT_EQ(About->devicePixelRatioF(), 2.0);

  const QImage shown = About->ProgramIcon->grab().toImage().convertToFormat(QImage::Format_RGB32);
  ASSERT_EQ(shown.size(), QSize(130, 130)) << "the 65-pixel picture in device pixels";
  const QImage once = LoadBitmapResource("ABOUTPIC"), twice = LoadBitmapResource("ABOUTPIC@2");
  ASSERT_EQ(twice.size(), 2 * once.size());
  auto stretched = [](const QImage& picture) {
    return picture.scaled(130, 130, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
        .convertToFormat(QImage::Format_RGB32);
  };
  EXPECT_EQ(shown, stretched(twice));
  const QImage blurred = stretched(once);
  int differing = 0;
  for (int y = 0; y < 130; ++y)
    for (int x = 0; x < 130; ++x) {
      const QRgb a = shown.pixel(x, y), b = blurred.pixel(x, y);
      differing += std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) + std::abs(qBlue(a) - qBlue(b)) > 24;
    }
  EXPECT_GT(differing, 130 * 130 / 10) << "the ordinary picture stretched";

  // The glyph's normal image, 32 device pixels square, two pixels from the button's left edge
  // and centred in its height; its olive ground is left out.
  const QImage button = About->OKButton->grab().toImage().convertToFormat(QImage::Format_RGB32);
  const QImage strip = LoadBitmapResource("OKGLYPH@2");
  ASSERT_EQ(strip.size(), QSize(64, 32));
  const QRgb olive = strip.pixel(0, 31);
  const int left = 2 * 2, top = 2 * ((About->OKButton->height() - 16) / 2);
  int opaque = 0, mismatches = 0;
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 32; ++x) {
      if (strip.pixel(x, y) == olive) continue;
      ++opaque;
      mismatches += button.pixel(left + x, top + y) != strip.pixel(x, y);
    }
  EXPECT_GT(opaque, 100);
  EXPECT_EQ(mismatches, 0);
}

// The message boxes' pictures: the desktop's icon theme's where it has them as sharp as the
// screen, else the game's own at the ratio's size.
class BoxIconTest : public testing::Test {
 protected:
  QTemporaryDir Themes;
  ~BoxIconTest() override {
    QIcon::setThemeName(QString());
    QIcon::setThemeSearchPaths(SearchPaths_);
  }
  // An icon theme of the test's own whose error and information icons come in the sizes given,
  // each filled with one colour.
  void UseTheme(std::initializer_list<int> sizes) {
    QString dirs;
    for (int size : sizes) {
      const QString dir = QStringLiteral("%1x%1/status").arg(size);
      dirs += (dirs.isEmpty() ? "" : ",") + dir;
      QDir().mkpath(Themes.path() + "/krktest/" + dir);
      for (const char* name : {"dialog-error", "dialog-information"}) {
        QImage icon(size, size, QImage::Format_ARGB32);
        icon.fill(kThemeColour);
        ASSERT_TRUE(icon.save(Themes.path() + "/krktest/" + dir + "/" + name + ".png"));
      }
    }
    QFile index(Themes.path() + "/krktest/index.theme");
    ASSERT_TRUE(index.open(QIODevice::WriteOnly));
    QString text = "[Icon Theme]\nName=krktest\nDirectories=" + dirs + "\n";
    for (int size : sizes) text += QStringLiteral("\n[%1x%1/status]\nSize=%1\nType=Fixed\n").arg(size);
    index.write(text.toUtf8());
    index.close();
    QIcon::setThemeSearchPaths({Themes.path()});
    QIcon::setThemeName(QStringLiteral("krktest"));
  }
  static constexpr QRgb kThemeColour = 0xFF10A020u;

 private:
  QStringList SearchPaths_ = QIcon::themeSearchPaths();
};

TEST_F(BoxIconTest, ThemeIconWhereSharpEnoughElseTheGamesOwn) {
  struct Case {
    std::initializer_list<int> ThemeSizes;
    qreal Ratio;
    bool Themed;
  };
  const Case cases[] = {
      {{}, 1.0, false},      {{}, 2.0, false},       // no theme: the game's own at both sizes
      {{48}, 1.0, true},     {{48}, 2.0, false},     // a theme that stops at 48 pixels
      {{48, 96}, 1.0, true}, {{48, 96}, 2.0, true},  // one that has them twice as large
  };
  for (const Case& c : cases) {
    if (c.ThemeSizes.size() != 0) UseTheme(c.ThemeSizes);
    else QIcon::setThemeName(QString());
    for (auto [kind, name] : {std::pair{TBoxIcon::Error, "ERRORICON"}, {TBoxIcon::Information, "INFOICON"}}) {
      const QPixmap icon = BoxIcon(kind, 48, c.Ratio);
      const std::string what = std::string(name) + " at ratio " + std::to_string(c.Ratio) + " with " +
                               std::to_string(c.ThemeSizes.size()) + " theme sizes";
      EXPECT_EQ(icon.size(), QSize(48, 48) * c.Ratio) << what;
      EXPECT_EQ(icon.devicePixelRatio(), c.Ratio) << what;
      const QImage image = icon.toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
      if (c.Themed) {
        EXPECT_EQ(image.pixel(24, 24), kThemeColour) << what;  // opaque: the same premultiplied
      } else {
        const std::string own = c.Ratio > 1.5 ? TwiceSizeName(name) : std::string(name);
        EXPECT_EQ(image, LoadBitmapResource(own.c_str()).convertToFormat(QImage::Format_ARGB32_Premultiplied)) << what;
      }
    }
  }
}
