#include <QAccessible>
#include <QApplication>

#include "UiFixture.h"

class KeyboardTest : public TUiFixture {};

TEST_F(KeyboardTest, DigitKeysPlaceInTheirCells) {
  struct Row {
    Qt::Key key;
    bool pad;
    int cell;
  };
  const Row rows[] = {{Qt::Key_7, true, 1}, {Qt::Key_8, true, 2}, {Qt::Key_9, true, 3}, {Qt::Key_4, true, 4},
                      {Qt::Key_5, true, 5}, {Qt::Key_6, true, 6}, {Qt::Key_1, true, 7}, {Qt::Key_2, true, 8},
                      {Qt::Key_3, true, 9}, {Qt::Key_1, false, 1}, {Qt::Key_3, false, 3}, {Qt::Key_7, false, 7},
                      {Qt::Key_9, false, 9},
                      // The pad with Num Lock off.
                      {Qt::Key_Home, true, 1}, {Qt::Key_Up, true, 2}, {Qt::Key_Clear, true, 5},
                      {Qt::Key_End, true, 7},  {Qt::Key_PageDown, true, 9}};
  for (const Row& r : rows) {
    Start({1, 1});
    QTest::keyClick(Window.get(), r.key, r.pad ? Qt::KeypadModifier : Qt::NoModifier);
    EXPECT_EQ(Game().Board[r.cell].Owner, kPlayerStone) << "key " << r.key << (r.pad ? " on the pad" : "");
    EXPECT_EQ(Stones(), 2);
    EXPECT_TRUE(Window->FocusMarkShown());
    EXPECT_EQ(Window->FocusCell(), r.cell);
  }
}

TEST_F(KeyboardTest, ArrowsMoveTheMarkAndSpaceOrEnterPlaces) {
  Start({1, 1, 1, 1});
  EXPECT_FALSE(Window->FocusMarkShown()) << "no mark before a key was used";
  QTest::keyClick(Window.get(), Qt::Key_Left);
  EXPECT_TRUE(Window->FocusMarkShown());
  EXPECT_EQ(Window->FocusCell(), 5) << "the first arrow only shows the mark";
  const std::pair<Qt::Key, int> moves[] = {{Qt::Key_Left, 4}, {Qt::Key_Left, 4}, {Qt::Key_Down, 7},
                                           {Qt::Key_Down, 7}, {Qt::Key_Right, 8}, {Qt::Key_Up, 5},
                                           {Qt::Key_Up, 2},   {Qt::Key_Right, 3}, {Qt::Key_Right, 3}};
  for (auto [key, cell] : moves) {
    QTest::keyClick(Window.get(), key);
    EXPECT_EQ(Window->FocusCell(), cell);
  }
  EXPECT_EQ(Stones(), 0);
  QTest::keyClick(Window.get(), Qt::Key_Space);
  EXPECT_EQ(Game().Board[3].Owner, kPlayerStone);
  QTest::keyClick(Window.get(), Qt::Key_Down);
  QTest::keyClick(Window.get(), Qt::Key_Return);
  EXPECT_EQ(Game().Board[6].Owner, kPlayerStone);
  // A mouse press hides the mark.
  ClickCell(9);
  EXPECT_FALSE(Window->FocusMarkShown());
}

TEST_F(KeyboardTest, KeyOnAnOccupiedCellIsRefusedLikeAPress) {
  Start({1, 1});
  QTest::keyClick(Window.get(), Qt::Key_5);
  ASSERT_EQ(Game().Board[1].Owner, 1);
  const int moves = Game().MoveCount;
  for (auto [key, mods] : {std::pair{Qt::Key_5, Qt::NoModifier}, std::pair{Qt::Key_7, Qt::KeypadModifier}}) {
    Dialogs.Boxes.clear();
    QTest::keyClick(Window.get(), key, mods);
    ASSERT_EQ(Dialogs.Boxes.size(), 1u);
    EXPECT_EQ(Dialogs.Boxes[0].Kind, "error");
    EXPECT_EQ(Dialogs.Boxes[0].Text, "Nicht bescheissen!\n\rDieses Feld ist schon belegt!");
  }
  EXPECT_EQ(Game().MoveCount, moves);
}

TEST_F(KeyboardTest, TheMarkShowsOnTheBoard) {
  Start();
  const QImage before = Window->grab().toImage();
  QTest::keyClick(Window.get(), Qt::Key_Down);
  const QImage after = Window->grab().toImage();
  // Drawn inside the centre cell's square, nowhere else.
  int changedInside = 0, changedOutside = 0;
  for (int y = 0; y < 300; ++y)
    for (int x = 0; x < 300; ++x)
      if (before.pixel(x, y) != after.pixel(x, y)) (x >= 100 && x < 200 && y >= 100 && y < 200 ? changedInside : changedOutside)++;
  EXPECT_GT(changedInside, 200);
  EXPECT_EQ(changedOutside, 0);
}

TEST_F(KeyboardTest, ScreenReadersSeeNineNamedCells) {
  Start({2, 1});
  QAccessibleInterface* window = QAccessible::queryAccessibleInterface(Window.get());
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(window->text(QAccessible::Name), "Krakelino");
  EXPECT_EQ(window->role(), QAccessible::Window);
  QAccessibleInterface* board = window->child(0);
  ASSERT_NE(board, nullptr);
  EXPECT_EQ(board->text(QAccessible::Name), "Spielfeld");
  EXPECT_EQ(board->role(), QAccessible::Table);
  EXPECT_EQ(board->parent(), window);
  ASSERT_EQ(board->childCount(), 9);
  EXPECT_EQ(board->child(0)->text(QAccessible::Name), "Reihe 1, Spalte 1: leer");
  ClickCell(5);  // the computer answers on 1
  EXPECT_EQ(board->child(4)->text(QAccessible::Name), "Reihe 2, Spalte 2: Kreis");
  EXPECT_EQ(board->child(0)->text(QAccessible::Name), "Reihe 1, Spalte 1: Kreuz");
  Window->lgEnglisch->trigger();
  EXPECT_EQ(board->child(5)->text(QAccessible::Name), "Row 2, column 3: empty");
  EXPECT_EQ(board->child(4)->text(QAccessible::Name), "Row 2, column 2: ring");
  EXPECT_EQ(board->child(0)->role(), QAccessible::Cell);
  EXPECT_EQ(board->indexOfChild(board->child(7)), 7);
  EXPECT_EQ(board->child(8)->rect(), QRect(Window->mapToGlobal(QPoint(200, 200)), QSize(100, 100)));
  EXPECT_EQ(board->childAt(Window->mapToGlobal(QPoint(250, 50)).x(), Window->mapToGlobal(QPoint(250, 50)).y()),
            board->child(2));
}
