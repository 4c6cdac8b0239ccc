#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QScreen>
#include <algorithm>
#include <chrono>
#include <cmath>

#include "UiFixture.h"
#include "engine/Geometry.h"
#include "resources/Resources.h"
#include "support/GatedSave.h"
#include "ui/LineMark.h"
#include "ui/Pictures.h"

namespace {

const QRgb kYellow = qRgb(255, 255, 0);

// The board picture, with the mark of the line that ended the game while its result shows.
QImage Paper(const TGame& game) {
  QImage paper = LoadBitmapResource("BACKGROUND").convertToFormat(QImage::Format_RGB32);
  if (const std::uint8_t line = game.WonLine; line != 0) {
    QPainter canvas(&paper);
    const TLine& won = game.Lines[line];
    DrawLineMark(canvas, line, won.Cells[0], won.Cells[2], won.PlayerCount == 3);
  }
  return paper;
}

// Which of the stone pictures (0-3) shows in the cell's square of `shot`, -1 for none;
// compares against the embedded bitmaps themselves, over `under` (the bare board unless given).
int StoneShownAt(const QImage& shot, int cell, const QImage* under = nullptr) {
  const auto [x0, y0] = StoneTopLeft(cell);
  static const QImage bare = LoadBitmapResource("BACKGROUND").convertToFormat(QImage::Format_RGB32);
  const QImage& board = under ? *under : bare;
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

// Distance of (x, y) from the segment from the centre of cell `a` to that of cell `b`, both ends
// drawn out by `beyond`.
double DistanceToLine(double x, double y, int a, int b, double beyond) {
  const TPoint p = CellCentre(a), q = CellCentre(b);
  const double length = std::hypot(q.X - p.X, q.Y - p.Y);
  const double ux = (q.X - p.X) / length, uy = (q.Y - p.Y) / length;
  const double along = std::clamp((x - p.X) * ux + (y - p.Y) * uy, -beyond, length + beyond);
  return std::hypot(x - p.X - along * ux, y - p.Y - along * uy);
}

// What the window has put on the screen so far: its backing store as it stands, with nothing
// painted afresh for the picture.
QImage OnScreen(QWidget& w) {
  return w.screen()->grabWindow(w.winId()).toImage().convertToFormat(QImage::Format_RGB32);
}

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
    const QImage shot = Shot(*Window), paper = Paper(Game());
    for (int c = 1; c <= 9; ++c) stonesWhileOpen += StoneShownAt(shot, c, &paper) >= 0;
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

// The computer takes the first free cell: each game below is known beforehand.
TEST_F(WindowTest, TheWonLineShowsUnderItsStonesWhileItsBoxIsOpenAndGoesWithTheReset) {
  struct Play {
    const char* what;
    std::vector<int> presses;
    std::vector<int> line;  // its cells, first to last; none for a draw
  };
  const Play games[] = {
      {"the player's middle row", {4, 5, 6}, {4, 5, 6}},
      {"the player's right column", {3, 6, 9}, {3, 6, 9}},
      {"the player's diagonal from the top right", {3, 5, 7}, {3, 5, 7}},
      {"the computer's top row", {5, 9, 7}, {1, 2, 3}},
      {"a draw", {2, 4, 5, 7, 9}, {}},
  };
  const QImage bare = LoadBitmapResource("BACKGROUND").convertToFormat(QImage::Format_RGB32);
  for (const Play& g : games) {
    SCOPED_TRACE(g.what);
    Dialogs.Boxes.clear();
    Start();
    Window->Settings.StrongMode = false;
    // The window's paints that showed the mark, counted as they happen, and as the box opens.
    int markedPaints = 0, markedAtBox = -1;
    struct TPaints final : QObject {
      TfrmMain& Window;
      int& Count;
      TPaints(TfrmMain& window, int& count) : Window(window), Count(count) {}
      bool eventFilter(QObject*, QEvent* event) override {
        Count += event->type() == QEvent::Paint && Window.Game().WonLine != 0;
        return false;
      }
    } counter(*Window, markedPaints);
    Window->installEventFilter(&counter);
    QImage paper, shot, expected;
    Dialogs.WhileOpen = [&] {
      markedAtBox = markedPaints;
      shot = Shot(*Window);
      paper = Paper(Game());
      // The paper with its mark, and every stone over it as its picture has it.
      expected = paper;
      for (int c = 1; c <= 9; ++c) {
        if (Game().Board[c].Owner == 0) continue;
        const QImage stone =
            LoadBitmapResource(kStoneResources[Game().Board[c].Owner - 1]).convertToFormat(QImage::Format_RGB32);
        const auto [x0, y0] = StoneTopLeft(c);
        for (int y = 0; y < kStoneSize; ++y)
          for (int x = 0; x < kStoneSize; ++x)
            if (stone.pixel(x, y) != kYellow) expected.setPixel(x0 + x, y0 + y, stone.pixel(x, y));
      }
    };
    for (int cell : g.presses) ClickCell(cell);
    Window->removeEventFilter(&counter);
    ASSERT_EQ(Dialogs.Boxes.size(), 1u);
    EXPECT_EQ(shot, expected) << "the board, the mark on it and every stone over the mark as it is";

    // The mark: what the paper under the stones has gained over the bare board.
    int marked = 0, astray = 0, onTheEdge = 0;
    for (int y = 0; y < kBoardSize; ++y)
      for (int x = 0; x < kBoardSize; ++x)
        if (paper.pixel(x, y) != bare.pixel(x, y)) {
          ++marked;
          // A band narrower than a cell, reaching a little past the outer stones.
          astray += g.line.empty() || DistanceToLine(x, y, g.line.front(), g.line.back(), 45) > 30;
          // Where the board is found on a screen (tests/e2e/board_reader.cpp).
          onTheEdge += std::min({x, y, kBoardSize - 1 - x, kBoardSize - 1 - y}) < 3;
        }
    if (g.line.empty()) {
      EXPECT_EQ(marked, 0) << "a draw marks nothing";
      EXPECT_EQ(markedPaints, 0);
    } else {
      EXPECT_EQ(astray, 0) << "the mark keeps to its line";
      EXPECT_EQ(onTheEdge, 0) << "the mark keeps off the board's outer pixels";
      // Between the stones, where only the paper shows, the mark runs through.
      for (std::size_t i = 0; i + 1 < g.line.size(); ++i) {
        const TPoint a = CellCentre(g.line[i]), b = CellCentre(g.line[i + 1]);
        const int x = (a.X + b.X) / 2, y = (a.Y + b.Y) / 2;
        EXPECT_NE(paper.pixel(x, y), bare.pixel(x, y)) << "between cells " << g.line[i] << " and " << g.line[i + 1];
      }
      // On the screen before the box opens: painted then, not only when the box is shown.
      EXPECT_GE(markedAtBox, 1);
    }
    EXPECT_EQ(Shot(*Window), bare) << "the reset takes the stones and the mark away";
  }
}

// A game's last stones are on the screen before its sound starts and before its box opens, with
// nothing else run in between: not only painted once the event loop comes round. The computer
// plays the first free cell.
TEST_F(WindowTest, TheLastStonesAreOnTheScreenBeforeTheSoundAndTheBox) {
  struct TCase {
    const char* Name;
    std::vector<int> Presses;
    std::vector<std::pair<int, int>> LastStones;  // cell and look, as the game ends
    const char* Sound;                            // nullptr: none
  };
  const TCase cases[] = {
      {"the player's diagonal", {5, 3, 7}, {{7, 3}}, "SND_SHIT"},
      {"the computer's diagonal, right after the player's stone", {1, 4, 6, 8}, {{8, 3}, {7, 0}}, "SND_FUNKY"},
      {"a draw on the ninth stone", {5, 2, 7, 6, 9}, {{9, 3}}, nullptr},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    Sound.Played.clear();
    Dialogs.Boxes.clear();
    Start();
    Window->Settings.StrongMode = false;
    std::vector<std::string> seen;  // at each step, the looks shown on the last stones' cells
    const auto look = [&](const char* step) {
      const QImage shot = OnScreen(*Window);
      // The board under the stones, with the won line's mark where the game has one.
      const QImage paper = Paper(Game());
      std::string shown = step;
      for (const auto& [cell, stone] : c.LastStones) shown += " " + std::to_string(StoneShownAt(shot, cell, &paper));
      seen.push_back(shown);
    };
    Sound.OnPlay = [&] { look("sound"); };
    Dialogs.WhileOpen = [&] { look("box"); };
    for (int cell : c.Presses) ClickCell(cell);
    std::string want;
    for (const auto& [cell, stone] : c.LastStones) want += " " + std::to_string(stone);
    std::vector<std::string> expected;
    if (c.Sound) expected.push_back("sound" + want);
    expected.push_back("box" + want);
    EXPECT_EQ(seen, expected);
    EXPECT_EQ(Sound.Played, c.Sound ? std::vector<std::string>{c.Sound} : std::vector<std::string>{});
    ASSERT_EQ(Dialogs.Boxes.size(), 1u);
    Sound.OnPlay = nullptr;
    Dialogs.WhileOpen = nullptr;
  }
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
  EXPECT_TRUE(Settled(Window->SettingsStore()));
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
  THideWatch watch(*Window);
  Window->close();
  EXPECT_TRUE(watch.Hidden) << "the window did not hide for the close's save";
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

// The session manager's save before a logout writes, silently; the close that ends the session
// then finds the file holding the settings and writes nothing again.
TEST_F(WindowTest, SessionEndSavesOnceAndNeverShowsABox) {
  TGatedSave save(QFile::encodeName(IniPath()).toStdString());
  TSettingsStore store(QFile::encodeName(IniPath()).toStdString(), std::ref(save));
  Store = &store;
  Start();
  Window->Settings.Draws = 9;
  EXPECT_TRUE(End->AtSessionSave(*Window));
  EXPECT_TRUE(ReadIni().contains("Unentschieden=9\r\n"));
  Window->close();  // the session's end closes the window as well: nothing new to save
  EXPECT_TRUE(Dialogs.Boxes.empty());
  EXPECT_FALSE(Window->isVisible());
  EXPECT_EQ(save.Begun().size(), 1u) << "saved a second time";
  Window.reset();
  Store = nullptr;
}

TEST_F(WindowTest, ARefusedSessionEndSaveDoesNotCountAsSaved) {
  QFile blocker(Home.path() + "/blocker");
  ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
  blocker.close();
  qputenv("XDG_CONFIG_HOME", (Home.path() + "/blocker/config").toUtf8());
  Start();
  EXPECT_FALSE(End->AtSessionSave(*Window));
  EXPECT_TRUE(Dialogs.Boxes.empty()) << "the session's end shows no box";
  Window->close();
  EXPECT_TRUE(QTest::qWaitFor([&] { return !Dialogs.Boxes.empty(); }, 10000));
  ASSERT_EQ(Dialogs.Boxes.size(), 1u) << "the next close saves again and reports";
  EXPECT_EQ(Dialogs.Boxes[0].Kind, "stop");
  EXPECT_TRUE(Window->isVisible());
}

// A signal ends the session as the close does, silently: every window hides at once, the About
// box's too, and the settings are saved, with no box; a KRK.Ini removed meanwhile comes back.
TEST_F(WindowTest, ASignalHidesEveryWindowAndSavesSilently) {
  Start();
  Window->About->trigger();
  ASSERT_TRUE(About->isVisible());
  Window->Settings.Draws = 4;
  QFile::remove(IniPath());
  End->AtSignal(*Window);
  EXPECT_FALSE(Window->isVisible());
  EXPECT_FALSE(About->isVisible());
  EXPECT_TRUE(ReadIni().contains("Unentschieden=4\r\n")) << ReadIni().toStdString();
  EXPECT_TRUE(Dialogs.Boxes.empty());
}

TEST(BitmapTest, OwnDecoderAgreesWithQtsOnEveryEmbeddedBitmap) {
  for (const char* name : {"BACKGROUND", "STEIN1", "STEIN2", "STEIN3", "STEINSP", "BACKGROUND@2", "STEIN1@2",
                           "STEIN2@2", "STEIN3@2", "STEINSP@2", "ABOUTPIC", "ABOUTPIC@2", "OKGLYPH", "OKGLYPH@2"}) {
    const TResource res = FindResource(name);
    ASSERT_TRUE(res) << name;
    QImage qt;
    ASSERT_TRUE(qt.loadFromData(res.Data, static_cast<int>(res.Size), "BMP")) << name;
    EXPECT_EQ(DecodeBitmap(res.Data, res.Size), qt.convertToFormat(QImage::Format_RGB32)) << name;
  }
}

// Qt's reader takes a plain 32-bit BMP's fourth byte for padding: the colours agree, and the
// coverage is the fourth byte as it stands.
TEST(BitmapTest, OwnDecoderReadsTheCoverageOf32BitBitmaps) {
  for (const char* name : {"ERRORICON", "ERRORICON@2", "INFOICON", "INFOICON@2"}) {
    const TResource res = FindResource(name);
    ASSERT_TRUE(res) << name;
    QImage qt;
    ASSERT_TRUE(qt.loadFromData(res.Data, static_cast<int>(res.Size), "BMP")) << name;
    const QImage own = DecodeBitmap(res.Data, res.Size);
    ASSERT_EQ(own.format(), QImage::Format_ARGB32) << name;
    ASSERT_EQ(own.size(), qt.size()) << name;
    int clear = 0, solid = 0, colourMismatches = 0, alphaMismatches = 0;
    for (int y = 0; y < own.height(); ++y)
      for (int x = 0; x < own.width(); ++x) {
        const QRgb p = own.pixel(x, y);
        const unsigned char* raw = res.Data + 54 + (std::size_t(own.height() - 1 - y) * own.width() + x) * 4;
        colourMismatches += (p & 0xFFFFFFu) != (qt.pixel(x, y) & 0xFFFFFFu);
        alphaMismatches += qAlpha(p) != raw[3];
        clear += qAlpha(p) == 0;
        solid += qAlpha(p) == 255;
      }
    EXPECT_EQ(colourMismatches, 0) << name;
    EXPECT_EQ(alphaMismatches, 0) << name;
    EXPECT_GT(clear, 0) << name << " has no transparent corners";
    EXPECT_GT(solid, own.width() * own.height() / 2) << name;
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
      with(28, std::string("\x10\0", 2)),            // 16 bits per pixel
      with(18, std::string("\0\0\0\x40", 4)),        // absurd width
      with(10, std::string("\xff\xff\xff\x7f", 4)),  // pixels beyond the end
      with(46, std::string("\0\x10\0\0", 4)),        // more colours than 8 bits can index
  };
  for (const std::string& bytes : damaged)
    EXPECT_TRUE(DecodeBitmap(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size()).isNull());
  // A picture with coverage that is cut short, or that claims four times the pixels.
  const TResource icon = FindResource("ERRORICON");
  ASSERT_TRUE(icon);
  EXPECT_TRUE(DecodeBitmap(icon.Data, icon.Size - 1).isNull());
  std::string wide(reinterpret_cast<const char*>(icon.Data), icon.Size);
  wide.replace(18, 4, std::string("\xc0\0\0\0", 4));
  EXPECT_TRUE(DecodeBitmap(reinterpret_cast<const unsigned char*>(wide.data()), wide.size()).isNull());
}
