#include <QApplication>
#include <QMouseEvent>
#include <QPixmap>
#include <chrono>

#include "UiFixture.h"
#include "engine/Geometry.h"
#include "resources/Resources.h"
#include "ui/Pictures.h"

namespace {

const QRgb kYellow = qRgb(255, 255, 0);

// Which of the stone pictures (0-3) shows in the cell's square of `shot`, -1 for none;
// compares against the embedded bitmaps themselves.
int StoneShownAt(const QImage& shot, int cell) {
  const auto [x0, y0] = StoneTopLeft(cell);
  static const QImage board = LoadBitmapResource("BACKGROUND").convertToFormat(QImage::Format_RGB32);
  static const std::vector<QImage> stones = [] {
    std::vector<QImage> pictures;
    for (const char* name : kStoneResources)
      pictures.push_back(LoadBitmapResource(name).convertToFormat(QImage::Format_RGB32));
    return pictures;
  }();
  int shown = -1;
  for (int i = 0; i < 4; ++i) {
    const QImage& stone = stones[i];
    // The stone's pixels show as they are, and its yellow ground lets the board through.
    bool matches = true;
    for (int y = 0; y < kStoneSize && matches; ++y)
      for (int x = 0; x < kStoneSize && matches; ++x) {
        const QRgb s = stone.pixel(x, y) & 0xFFFFFF;
        const QRgb got = shot.pixel(x0 + x, y0 + y) & 0xFFFFFF;
        matches = got == (s == (kYellow & 0xFFFFFF) ? board.pixel(x0 + x, y0 + y) & 0xFFFFFF : s);
      }
    if (matches) shown = i;
  }
  return shown;
}

QImage Shot(QWidget& w) { return w.grab().toImage().convertToFormat(QImage::Format_RGB32); }

}  // namespace

class WindowTest : public TUiFixture {};

TEST_F(WindowTest, IsAFixedBoardSizedWindowTitledKrakelino) {
  Start();
  EXPECT_EQ(Window->windowTitle(), "Krakelino");
  EXPECT_EQ(Window->size(), QSize(300, 300));
  EXPECT_EQ(Window->minimumSize(), Window->maximumSize());
  EXPECT_FALSE(Window->windowFlags() & Qt::WindowMaximizeButtonHint);
  EXPECT_TRUE(Window->windowFlags() & Qt::WindowMinimizeButtonHint);
  // The icon follows right after the first paint.
  for (int i = 0; i < 100 && Window->windowIcon().isNull(); ++i) QTest::qWait(10);
  EXPECT_FALSE(Window->windowIcon().isNull());
  EXPECT_EQ(Window->windowIcon().availableSizes().value(0), QSize(32, 32));
}

TEST_F(WindowTest, PressesPickTheirCell) {
  struct Row {
    double x, y;
    int cell;
  };
  // Halves are the device pixels of a ratio-2 screen: 199.5 is still the pixel 199.
  const Row rows[] = {{99, 99, 1},      {100, 100, 5},  {299, 0, 3},       {0, 299, 7},   {150, 250, 8},
                      {99.5, 199.5, 4}, {199.5, 50, 2}, {299.5, 299.5, 9}, {-0.5, 150, 4}};
  for (const Row& r : rows) {
    Start({1, 1});  // plain mode: the computer takes the first free cell
    Window->Settings.StrongMode = false;
    const QPointF at(r.x, r.y);
    for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
      QMouseEvent event(type, at, Window->mapToGlobal(at), Qt::LeftButton,
                        type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
      QApplication::sendEvent(Window.get(), &event);
    }
    EXPECT_EQ(Game().Board[r.cell].Owner, kPlayerStone) << r.x << "," << r.y;
    EXPECT_EQ(Stones(), 2);
    EXPECT_EQ(Window->LastColumn, (r.cell - 1) % 3 + 1);
    EXPECT_EQ(Window->LastRow, (r.cell - 1) / 3 + 1);
  }
}

TEST_F(WindowTest, PaintsEveryStoneInItsOwnLook) {
  Start({2, 1});  // the computer answers in its second look, on the first free corner
  ClickCell(5);
  ASSERT_EQ(Game().Board[1].Owner, 2);
  const QImage shot = Shot(*Window);
  EXPECT_EQ(StoneShownAt(shot, 5), 3);
  EXPECT_EQ(StoneShownAt(shot, 1), 1);
  for (int cell : {2, 3, 4, 6, 7, 8, 9}) EXPECT_EQ(StoneShownAt(shot, cell), -1) << "cell " << cell;
  // The grid runs along the cell borders.
  const QColor grid = shot.pixelColor(100, 50);
  EXPECT_GT(grid.red(), grid.green() + 40);
}

TEST_F(WindowTest, RefusesAnOccupiedCellInTheCurrentLanguage) {
  for (std::uint8_t language : {0, 30}) {
    WriteIni("[Config]\r\nSprache=" + QByteArray::number(language) + "\r\n");
    Dialogs.Boxes.clear();
    Start({1, 1});
    ClickCell(5);  // the computer answers on 1
    const int moves = Game().MoveCount;
    for (int cell : {5, 1}) {
      ClickCell(cell);
      ASSERT_EQ(Dialogs.Boxes.size(), 1u);
      EXPECT_EQ(Dialogs.Boxes[0].Kind, "error");
      EXPECT_EQ(Dialogs.Boxes[0].Text, language == 0 ? "Nicht bescheissen!\n\rDieses Feld ist schon belegt!"
                                                     : "Don't cheat\n\rThis field is already occupied");
      Dialogs.Boxes.clear();
    }
    EXPECT_EQ(Game().MoveCount, moves);
    EXPECT_EQ(Stones(), 2);
    EXPECT_TRUE(Game().Running);
  }
}

TEST_F(WindowTest, OtherButtonsPlaceNothing) {
  Start();
  ClickAt(150, 150, Qt::MiddleButton);
  EXPECT_EQ(Stones(), 0);
  EXPECT_TRUE(Dialogs.Boxes.empty());
}

TEST_F(WindowTest, ResultMessageShowsTheFinalPositionThenAFreshBoard) {
  Start({1, 1, 1, 1});  // plain mode below: the computer always takes the first free cell
  Window->Settings.StrongMode = false;
  int stonesWhileOpen = -1;
  Dialogs.WhileOpen = [&] {
    // A repaint while the box is open still shows the final position.
    stonesWhileOpen = 0;
    const QImage shot = Shot(*Window);
    for (int c = 1; c <= 9; ++c) stonesWhileOpen += StoneShownAt(shot, c) >= 0;
  };
  ClickCell(4);  // computer 1
  ClickCell(5);  // computer 2
  ClickCell(6);  // player completes the middle row
  ASSERT_EQ(Dialogs.Boxes.size(), 1u);
  EXPECT_EQ(Dialogs.Boxes[0].Kind, "information");
  EXPECT_EQ(Dialogs.Boxes[0].Caption, "Rudi Ratlos!");
  EXPECT_EQ(
      Dialogs.Boxes[0].Text,
      "Du hast Krakelino besiegt!\n\r\n\rDu hast 1 mal gewonnen,\n\rKrakelino 0 mal.\n\rUnentschieden: 0 Spiel(e)");
  EXPECT_EQ(stonesWhileOpen, 5);
  EXPECT_EQ(Sound.Played, std::vector<std::string>{"SND_SHIT"});
  EXPECT_EQ(Stones(), 0) << "no answer to a stone that ended the game";
  const QImage shot = Shot(*Window);
  for (int c = 1; c <= 9; ++c) EXPECT_EQ(StoneShownAt(shot, c), -1);
}

TEST_F(WindowTest, ComputerOpensAtStartUpAndAfterEveryGameAndItsStoneStaysVisible) {
  WriteIni("[Config]\r\nStart=1\r\nModus=0\r\n");
  Start({1, 9, /*answer*/ 1, 1, /*answer*/ 1, 1, /*next opening*/ 3, 2});
  EXPECT_TRUE(Game().Running);
  EXPECT_EQ(Game().MoveCount, 1);
  EXPECT_EQ(StoneShownAt(Shot(*Window), 9), 0);
  ClickCell(5);  // computer answers on 1
  ClickCell(2);  // computer answers on 3
  ClickCell(8);  // the player completes column 2; the computer opens the next game on 2
  ASSERT_EQ(Dialogs.Boxes.size(), 1u);
  EXPECT_FALSE(Game().Running);
  EXPECT_EQ(Game().MoveCount, 1);
  ASSERT_EQ(Game().Board[2].Owner, 3);
  // Covered and uncovered: the opening stone still shows, and its cell refuses a press.
  Window->hide();
  Window->show();
  EXPECT_EQ(StoneShownAt(Shot(*Window), 2), 2);
  ClickCell(2);
  EXPECT_EQ(Dialogs.Boxes.back().Kind, "error");
}

TEST_F(WindowTest, DoubleClickCountsAsTwoPresses) {
  Start({1, 1});
  Window->Settings.StrongMode = false;
  // Through the window, so that Qt itself makes the second press a double click.
  QTest::mouseDClick(Window->windowHandle(), Qt::LeftButton, Qt::NoModifier, QPoint(250, 250));
  EXPECT_EQ(Game().Board[9].Owner, kPlayerStone);
  EXPECT_EQ(Stones(), 2);
  ASSERT_EQ(Dialogs.Boxes.size(), 1u);
  EXPECT_EQ(Dialogs.Boxes[0].Kind, "error");
}

// The close hands its save to the writer and the window hides at once; the file then holds all
// seven.
TEST_F(WindowTest, EveryCloseSavesAllSevenFields) {
  Start({1, 1});
  Window->Settings.PlayerName = "Anna";
  Window->Settings.PlayerWins = 12;
  Window->Ende->trigger();
  EXPECT_FALSE(Window->isVisible());
  EXPECT_TRUE(Window->SettingsStore().WaitIdle(std::chrono::seconds(10)));
  QCoreApplication::processEvents();
  EXPECT_FALSE(Window->isVisible());
  EXPECT_TRUE(Dialogs.Boxes.empty());
  const QByteArray ini = ReadIni();
  EXPECT_TRUE(ini.contains("Spieler_Name=Anna\r\n")) << ini.toStdString();
  EXPECT_TRUE(ini.contains("Siege_Spieler=12\r\n"));
  EXPECT_TRUE(ini.contains("Modus=1\r\n"));
}

TEST_F(WindowTest, ARefusedSaveKeepsTheWindowOpenOnceThenEnds) {
  // The folder's path runs through a regular file: nothing can be written there, not even as root.
  QFile blocker(Home.path() + "/blocker");
  ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
  blocker.close();
  qputenv("XDG_CONFIG_HOME", (Home.path() + "/blocker/config").toUtf8());
  Start({1, 1});
  const TSettings before = Window->Settings;
  Window->close();
  EXPECT_FALSE(Window->isVisible()) << "the close waited for the disk";
  // Bounded: the refusal comes back from the writer.
  EXPECT_TRUE(QTest::qWaitFor([&] { return !Dialogs.Boxes.empty(); }, 10000));
  EXPECT_TRUE(Window->isVisible()) << "the player can mend the cause and close again";
  ASSERT_EQ(Dialogs.Boxes.size(), 1u);
  EXPECT_EQ(Dialogs.Boxes[0].Kind, "stop");
  EXPECT_EQ(Dialogs.Boxes[0].Caption, "Krakelino");
  EXPECT_EQ(Dialogs.Boxes[0].Text, "nach KRK.Ini kann nicht geschrieben werden.");
  EXPECT_EQ(Window->Settings, before);
  Window->close();
  EXPECT_TRUE(QTest::qWaitFor([&] { return Dialogs.Boxes.size() >= 2; }, 10000));
  EXPECT_EQ(Dialogs.Boxes.size(), 2u) << "reported once more";
  EXPECT_FALSE(Window->isVisible()) << "and then the program ends";
}

TEST_F(WindowTest, SessionEndSavesOnceAndNeverShowsABox) {
  Start();
  Window->Settings.Draws = 9;
  EXPECT_TRUE(Window->SaveForSessionEnd());
  EXPECT_TRUE(ReadIni().contains("Unentschieden=9\r\n"));
  QFile::remove(IniPath());
  Window->close();  // the session's end closes the window as well: nothing new to save
  EXPECT_TRUE(Dialogs.Boxes.empty());
  EXPECT_FALSE(Window->isVisible());
  EXPECT_FALSE(QFile::exists(IniPath())) << "saved a second time";
}

TEST_F(WindowTest, ARefusedSessionEndSaveDoesNotCountAsSaved) {
  QFile blocker(Home.path() + "/blocker");
  ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
  blocker.close();
  qputenv("XDG_CONFIG_HOME", (Home.path() + "/blocker/config").toUtf8());
  Start();
  EXPECT_FALSE(Window->SaveForSessionEnd());
  EXPECT_TRUE(Dialogs.Boxes.empty()) << "the session's end shows no box";
  Window->close();
  EXPECT_TRUE(QTest::qWaitFor([&] { return !Dialogs.Boxes.empty(); }, 10000));
  ASSERT_EQ(Dialogs.Boxes.size(), 1u) << "the next close saves again and reports";
  EXPECT_EQ(Dialogs.Boxes[0].Kind, "stop");
  EXPECT_TRUE(Window->isVisible());
}

TEST(BitmapTest, OwnDecoderAgreesWithQtsOnEveryEmbeddedBitmap) {
  for (const char* name : {"BACKGROUND", "STEIN1", "STEIN2", "STEIN3", "STEINSP", "BACKGROUND@2", "STEIN1@2",
                           "STEIN2@2", "STEIN3@2", "STEINSP@2", "ABOUTPIC", "OKGLYPH"}) {
    const TResource res = FindResource(name);
    ASSERT_TRUE(res) << name;
    QImage qt;
    ASSERT_TRUE(qt.loadFromData(res.Data, static_cast<int>(res.Size), "BMP")) << name;
    EXPECT_EQ(DecodeBitmap(res.Data, res.Size), qt.convertToFormat(QImage::Format_RGB32)) << name;
  }
}

TEST(BitmapTest, DamagedBitmapsGiveNoPicture) {
  const TResource res = FindResource("STEIN1");
  ASSERT_TRUE(res);
  const std::string good(reinterpret_cast<const char*>(res.Data), res.Size);
  auto with = [&](std::size_t at, std::string bytes) {
    std::string s = good;
    s.replace(at, bytes.size(), bytes);
    return s;
  };
  const std::string damaged[] = {
      good.substr(0, 53),                            // shorter than its headers
      good.substr(0, good.size() - 100),             // pixels cut off
      with(0, "XY"),                                 // no BMP at all
      with(30, std::string("\1\0\0\0", 4)),          // run-length compressed
      with(28, std::string("\x20\0", 2)),            // 32 bits per pixel
      with(18, std::string("\0\0\0\x40", 4)),        // absurd width
      with(10, std::string("\xff\xff\xff\x7f", 4)),  // pixels beyond the end
      with(46, std::string("\0\x10\0\0", 4)),        // more colours than 8 bits can index
  };
  for (const std::string& bytes : damaged)
    EXPECT_TRUE(DecodeBitmap(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size()).isNull());
}
