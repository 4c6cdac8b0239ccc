/*
 * Drives the game window with key events and checks the board, the focus mark, the message boxes
 * and the accessibility tree. Single strokes go through QTest. Held keys go through Send, which
 * stamps each event with a time from the shared Clock, because a repeat may differ from a fresh
 * press in nothing but that time. The fixture's Dialogs record the boxes in most tests; one test
 * opens the real ones and works them from a timer, since the call that opens a box returns only
 * when it closes.
 */
#include <QAccessible>
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QScreen>
#include <QTimer>

#include "UiFixture.h"

// Clock only moves forward within a test. Its steps carry meaning: a release and a press at one
// time are a repeat, and a press later than the release before it is a fresh one.
class KeyboardTest : public TUiFixture {
 protected:
  // What the window system hands over while a key is held: the press, then repeats, each a
  // release and a press at the same time, then the last release. X11 does not always flag a
  // repeat as one (`flagged` false): the times alone tell it then.
  quint64 Clock = 5000;
  // Builds the event by hand so that the test chooses the repeat flag and the time. sendEvent
  // returns only after the window has handled the event, so the state can be checked at once.
  void Send(QEvent::Type type, Qt::Key key, bool repeat, Qt::KeyboardModifiers mods, quint64 time) {
    QKeyEvent event(type, key, mods, QString(), repeat);
    // A hand-made event has the time 0. Without this line all events would share one time, and a
    // fresh press would look like an unflagged repeat.
    event.setTimestamp(time);
    QApplication::sendEvent(Window.get(), &event);
  }
  // Moves the clock on by 100 first, so a press never shares its time with the release before it.
  void Press(Qt::Key key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    Send(QEvent::KeyPress, key, false, mods, Clock += 100);
  }
  // Comes 30 after the last event and has no press at its own time, which marks it as the real end
  // of the hold.
  void Release(Qt::Key key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    Send(QEvent::KeyRelease, key, false, mods, Clock += 30);
  }
  // Sends the release and the press of each repeat at one value of Clock. After a Press at 5100,
  // four repeats fall on 5140, 5180, 5220 and 5260, and the following Release on 5290.
  void Repeats(Qt::Key key, int n, bool flagged, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    for (int i = 0; i < n; ++i) {
      Clock += 40;
      Send(QEvent::KeyRelease, key, flagged, mods, Clock);
      Send(QEvent::KeyPress, key, flagged, mods, Clock);
    }
  }
};

// The number pad is read by its layout, with 7 at the top left, and the digit row by its number.
// So Key_1 with the keypad modifier means cell 7 and without it cell 1; only the modifier tells
// the two apart.
TEST_F(KeyboardTest, DigitKeysPlaceInTheirCells) {
  struct Row {
    Qt::Key key;
    bool pad;
    int cell;
  };
  const Row rows[] = {{Qt::Key_7, true, 1},
                      {Qt::Key_8, true, 2},
                      {Qt::Key_9, true, 3},
                      {Qt::Key_4, true, 4},
                      {Qt::Key_5, true, 5},
                      {Qt::Key_6, true, 6},
                      {Qt::Key_1, true, 7},
                      {Qt::Key_2, true, 8},
                      {Qt::Key_3, true, 9},
                      {Qt::Key_1, false, 1},
                      {Qt::Key_3, false, 3},
                      {Qt::Key_7, false, 7},
                      {Qt::Key_9, false, 9},
                      // The pad with Num Lock off.
                      {Qt::Key_Home, true, 1},
                      {Qt::Key_Up, true, 2},
                      {Qt::Key_Clear, true, 5},
                      {Qt::Key_End, true, 7},
                      {Qt::Key_PageDown, true, 9}};
  for (const Row& r : rows) {
    // A new game for each row, so the cell is empty and the stone count starts from nothing.
    Start({1, 1});
    QTest::keyClick(Window.get(), r.key, r.pad ? Qt::KeypadModifier : Qt::NoModifier);
    EXPECT_EQ(Game().Board[r.cell].Owner, kPlayerStone) << "key " << r.key << (r.pad ? " on the pad" : "");
    // The player's stone and the computer's answer to it.
    EXPECT_EQ(Stones(), 2);
    EXPECT_TRUE(Window->View().FocusMarkShown());
    EXPECT_EQ(Window->View().FocusCell(), r.cell);
  }
}

// The mark starts on the centre cell, and it stops at the edge of the board instead of coming
// round on the other side.
TEST_F(KeyboardTest, ArrowsMoveTheMarkAndSpaceOrEnterPlaces) {
  Start({1, 1, 1, 1});
  EXPECT_FALSE(Window->View().FocusMarkShown()) << "no mark before a key was used";
  QTest::keyClick(Window.get(), Qt::Key_Left);
  EXPECT_TRUE(Window->View().FocusMarkShown());
  EXPECT_EQ(Window->View().FocusCell(), 5) << "the first arrow only shows the mark";
  // Each entry gives the cell after its key, starting from 5. Left goes to 4, and a second Left
  // stays there because 4 is in the first column; the last Right stays on 3 in the same way.
  const std::pair<Qt::Key, int> moves[] = {{Qt::Key_Left, 4}, {Qt::Key_Left, 4},  {Qt::Key_Down, 7},
                                           {Qt::Key_Down, 7}, {Qt::Key_Right, 8}, {Qt::Key_Up, 5},
                                           {Qt::Key_Up, 2},   {Qt::Key_Right, 3}, {Qt::Key_Right, 3}};
  for (auto [key, cell] : moves) {
    QTest::keyClick(Window.get(), key);
    EXPECT_EQ(Window->View().FocusCell(), cell);
  }
  EXPECT_EQ(Stones(), 0);
  QTest::keyClick(Window.get(), Qt::Key_Space);
  EXPECT_EQ(Game().Board[3].Owner, kPlayerStone);
  // Placing leaves the mark where it is, so Down from cell 3 reaches cell 6.
  QTest::keyClick(Window.get(), Qt::Key_Down);
  QTest::keyClick(Window.get(), Qt::Key_Return);
  EXPECT_EQ(Game().Board[6].Owner, kPlayerStone);
  // A mouse press hides the mark.
  ClickCell(9);
  EXPECT_FALSE(Window->View().FocusMarkShown());
}

TEST_F(KeyboardTest, KeyOnAnOccupiedCellIsRefusedLikeAPress) {
  Start({1, 1});
  QTest::keyClick(Window.get(), Qt::Key_5);
  ASSERT_EQ(Game().Board[1].Owner, 1);
  // Taken after the computer's answer, so a refused key that still counted as a move, or drew
  // another answer, would show at the end.
  const int moves = Game().MoveCount;
  // The first key hits the player's own stone on 5, the second the computer's on 1, which is 7 on
  // the pad. The digit row and the pad are both covered this way.
  for (auto [key, mods] : {std::pair{Qt::Key_5, Qt::NoModifier}, std::pair{Qt::Key_7, Qt::KeypadModifier}}) {
    Dialogs.Boxes.clear();
    QTest::keyClick(Window.get(), key, mods);
    ASSERT_EQ(Dialogs.Boxes.size(), 1u);
    EXPECT_EQ(Dialogs.Boxes[0].Kind, "error");
    EXPECT_EQ(Dialogs.Boxes[0].Text, "Nicht bescheissen!\n\rDieses Feld ist schon belegt!");
  }
  EXPECT_EQ(Game().MoveCount, moves);
}

TEST_F(KeyboardTest, AHeldKeyPlacesOnceAndAHeldArrowKeepsMoving) {
  // One held key and where it must leave the board. The keys in `before` bring up the mark and
  // move it, as the first arrow only shows it.
  struct Row {
    const char* what;
    std::vector<Qt::Key> before;  // pressed and let go first
    Qt::Key key;
    Qt::KeyboardModifiers mods;
    int placedOn;  // 0: none
    int markOn;
  };
  // The last row proves that arrows repeat: Down shows the mark on 5, Up takes it to 2, then the
  // held Down goes to 5, to 8 and stays. One step alone would end on 5. In "Enter before the mark"
  // the press only shows the mark, and the repeats must not go on to place a stone.
  const Row rows[] = {
      {"digit", {}, Qt::Key_3, Qt::NoModifier, 3, 3},
      {"number pad", {}, Qt::Key_1, Qt::KeypadModifier, 7, 7},
      {"number pad, Num Lock off", {}, Qt::Key_PageUp, Qt::KeypadModifier, 3, 3},
      {"Enter on the mark", {Qt::Key_Down}, Qt::Key_Return, Qt::NoModifier, 5, 5},
      {"Enter before the mark", {}, Qt::Key_Enter, Qt::KeypadModifier, 0, 5},
      {"Space on the mark", {Qt::Key_Down}, Qt::Key_Space, Qt::NoModifier, 5, 5},
      {"arrow", {Qt::Key_Down}, Qt::Key_Left, Qt::NoModifier, 0, 4},
      {"arrow down to the edge", {Qt::Key_Down, Qt::Key_Up}, Qt::Key_Down, Qt::NoModifier, 0, 8},
  };
  for (bool flagged : {true, false})
    for (const Row& r : rows) {
      SCOPED_TRACE(std::string(r.what) + (flagged ? "" : ", repeats not flagged"));
      Start({1, 1, 1, 1});
      for (Qt::Key k : r.before) {
        Press(k);
        Release(k);
      }
      Press(r.key, r.mods);
      Repeats(r.key, 4, flagged, r.mods);
      Release(r.key, r.mods);
      EXPECT_TRUE(Dialogs.Boxes.empty()) << "a repeat pressed on the stone it had placed";
      // A placed stone counts as two because the computer answers it.
      EXPECT_EQ(Stones(), r.placedOn ? 2 : 0);
      if (r.placedOn) {
        EXPECT_EQ(Game().Board[r.placedOn].Owner, kPlayerStone);
      }
      EXPECT_EQ(Window->View().FocusCell(), r.markOn);
    }
}

// The board gets the tail of a hold whose first press it never saw. Each key in the table would do
// something if pressed afresh: place a stone, show or move the mark, or open the menu.
TEST_F(KeyboardTest, KeysHeldFromABoxNeverActOnTheBoard) {
  const std::pair<Qt::Key, Qt::KeyboardModifiers> keys[] = {
      {Qt::Key_Return, Qt::NoModifier}, {Qt::Key_Enter, Qt::KeypadModifier}, {Qt::Key_Space, Qt::NoModifier},
      {Qt::Key_9, Qt::NoModifier},      {Qt::Key_3, Qt::KeypadModifier},     {Qt::Key_Left, Qt::NoModifier},
      {Qt::Key_Menu, Qt::NoModifier}};
  for (bool flagged : {true, false}) {
    SCOPED_TRACE(flagged ? "repeats flagged" : "repeats not flagged");
    Dialogs.Boxes.clear();
    Start({1, 1, 1, 1});
    Press(Qt::Key_5);
    Release(Qt::Key_5);
    ASSERT_EQ(Game().Board[1].Owner, 1);
    const int moves = Game().MoveCount;
    // The refusal box takes the next presses. It closes on the first, and the rest of each
    // held key comes to the board: its repeats and its release.
    ClickCell(1);
    ASSERT_EQ(Dialogs.Boxes.size(), 1u);
    // The click has hidden the mark. That matters for the checks below, where a mark on show would
    // mean that a key got through.
    ASSERT_FALSE(Window->View().FocusMarkShown());
    for (auto [key, mods] : keys) {
      // A pause between one key's last release and the next key's first repeat, so that each hold
      // stands apart from the one before.
      Clock += 700;
      // No Press comes first, on purpose. With the flag off, the release at the same time is the
      // only sign that the press is not a fresh one.
      Repeats(key, 5, flagged, mods);
      Release(key, mods);
    }
    EXPECT_EQ(Dialogs.Boxes.size(), 1u);
    EXPECT_EQ(Game().MoveCount, moves);
    EXPECT_EQ(Stones(), 2);
    EXPECT_FALSE(Window->View().FocusMarkShown());
    // Still where Key_5 had put it; a Left that got through would have moved it to 4.
    EXPECT_EQ(Window->View().FocusCell(), 5);
    EXPECT_FALSE(Window->popup1->isVisible());
    // A fresh press works as ever.
    Press(Qt::Key_9);
    Release(Qt::Key_9);
    EXPECT_EQ(Game().Board[9].Owner, kPlayerStone);
  }
}

// Enter held on the stone that ends a game, or on a menu item that opens the name box: the real
// box must stay open through the repeats, and a fresh press closes it.
TEST_F(KeyboardTest, RealBoxesIgnoreTheRepeatsOfAKeyHeldBeforeTheyOpened) {
  Start();
  // Like Send, but for a target of choice and with text, which the name box's edit line needs to
  // take in a letter.
  auto sendTo = [](QWidget* target, QEvent::Type type, Qt::Key key, bool repeat, quint64 time,
                   const QString& text = QString()) {
    QKeyEvent event(type, key, Qt::NoModifier, text, repeat);
    event.setTimestamp(time);
    QApplication::sendEvent(target, &event);
  };
  for (bool nameBox : {false, true})
    for (bool flagged : {true, false}) {
      SCOPED_TRACE(std::string(nameBox ? "name box" : "Fehler box") + (flagged ? "" : ", repeats not flagged"));
      // Starts as false, so the test also fails when the timer's steps below give up early.
      bool openThroughRepeats = false;
      QString typed;
      // Has to be queued before the box opens: it then runs in the box's own event loop while the
      // call further down is still waiting.
      QTimer::singleShot(0, [&] {
        QWidget* box = QApplication::activeModalWidget();
        ASSERT_NE(box, nullptr);
        // Keys go to the widget that holds the focus, as real ones would, and to the box itself if
        // none does.
        QWidget* target = box->focusWidget() ? box->focusWidget() : box;
        for (int i = 0; i < 4; ++i) {
          Clock += 40;
          sendTo(target, QEvent::KeyRelease, Qt::Key_Return, flagged, Clock);
          sendTo(target, QEvent::KeyPress, Qt::Key_Return, flagged, Clock);
        }
        // Ends the old hold, so the Return sent later counts as a new press.
        sendTo(target, QEvent::KeyRelease, Qt::Key_Return, false, Clock += 30);
        openThroughRepeats = box->isVisible();
        if (nameBox) {
          // A key pressed in the box repeats as ever.
          sendTo(target, QEvent::KeyPress, Qt::Key_A, false, Clock += 300, "a");
          // One press and two repeats make "aaa"; the releases carry text too but type nothing.
          for (int i = 0; i < 2; ++i) {
            Clock += 40;
            sendTo(target, QEvent::KeyRelease, Qt::Key_A, flagged, Clock, "a");
            sendTo(target, QEvent::KeyPress, Qt::Key_A, flagged, Clock, "a");
          }
          sendTo(target, QEvent::KeyRelease, Qt::Key_A, false, Clock += 30, "a");
          // Read before the Return below, which closes the box.
          if (auto* edit = box->findChild<QLineEdit*>()) typed = edit->text();
        }
        sendTo(target, QEvent::KeyPress, Qt::Key_Return, false, Clock += 300);
        sendTo(target, QEvent::KeyRelease, Qt::Key_Return, false, Clock += 30);
      });
      // Closes a box the fresh press did not close, so that the fault fails the test instead of
      // holding it; far longer than the keys take on a machine busy with other work.
      QTimer safety;
      QObject::connect(&safety, &QTimer::timeout, [] {
        if (QWidget* box = QApplication::activeModalWidget()) box->close();
      });
      safety.start(30000);
      if (nameBox) {
        // The result is "aaa" and not "Rudiaaa" because the preset is selected when the box opens
        // and the first letter replaces it.
        const auto name = QtDialogs().InputName(Window.get(), "Dein Name...", "Name?", "Rudi");
        EXPECT_EQ(name, std::optional<std::string>("aaa")) << "the fresh Enter takes the name";
        EXPECT_EQ(typed, "aaa");
      } else {
        QtDialogs().Error(Window.get(), "Nicht bescheissen!");
      }
      EXPECT_TRUE(openThroughRepeats);
      EXPECT_TRUE(safety.isActive()) << "the fresh Enter did not close the box";
    }
}

TEST_F(KeyboardTest, TheMarkShowsOnTheBoard) {
  Start();
  // Taken before any key, so the mark is the one thing that may differ between the two pictures.
  const QImage before = Window->grab().toImage();
  QTest::keyClick(Window.get(), Qt::Key_Down);
  const QImage after = Window->grab().toImage();
  // Drawn inside the centre cell's square, nowhere else.
  int changedInside = 0, changedOutside = 0;
  // Cells are 100 pixels square, so the centre one covers 100 to 199 in both directions.
  for (int y = 0; y < 300; ++y)
    for (int x = 0; x < 300; ++x)
      if (before.pixel(x, y) != after.pixel(x, y))
        (x >= 100 && x < 200 && y >= 100 && y < 200 ? changedInside : changedOutside)++;
  EXPECT_GT(changedInside, 200);
  EXPECT_EQ(changedOutside, 0);
}

// A game ended by keys: while its box is open, the mark is off the last stone, on the screen as
// well; on the next game's board it is back where it was, and the keys go on from there.
TEST_F(KeyboardTest, TheMarkLeavesTheLastStoneWhileTheResultShowsAndComesBackAfter) {
  struct TGameByKeys {
    const char* what;
    std::vector<Qt::Key> digits;
    int last;
  };
  // With the first free cell as the computer's answer, both games are fixed. In the first, 4 and 5
  // are answered on 1 and 2, and 6 completes the row. In the second, 2, 4, 5 and 7 are answered on
  // 1, 3, 6 and 8, and 9 fills the board with no line for either side.
  const TGameByKeys games[] = {
      {"the player's middle row", {Qt::Key_4, Qt::Key_5, Qt::Key_6}, 6},
      {"a draw", {Qt::Key_2, Qt::Key_4, Qt::Key_5, Qt::Key_7, Qt::Key_9}, 9},
  };
  for (const TGameByKeys& g : games) {
    SCOPED_TRACE(g.what);
    Dialogs.Boxes.clear();
    Start();
    Window->Settings.StrongMode = false;  // the computer takes the first free cell
    // Starts as true, so a box that never opened cannot pass for one with the mark gone.
    bool markInBox = true;
    QImage onScreen, painted;
    Dialogs.WhileOpen = [&] {
      markInBox = Window->View().FocusMarkShown();
      // grabWindow reads what the screen holds, while grab paints the widget anew. A mark that was
      // switched off but not painted over would make the two pictures differ.
      onScreen = Window->screen()->grabWindow(Window->winId()).toImage().convertToFormat(QImage::Format_RGB32);
      painted = Window->grab().toImage().convertToFormat(QImage::Format_RGB32);
    };
    for (Qt::Key digit : g.digits) QTest::keyClick(Window.get(), digit);
    ASSERT_EQ(Dialogs.Boxes.size(), 1u);
    EXPECT_FALSE(markInBox);
    EXPECT_EQ(onScreen, painted) << "what the screen shows is the board without the mark";
    EXPECT_TRUE(Window->View().FocusMarkShown()) << "the mark is back on the new game's board";
    EXPECT_EQ(Window->View().FocusCell(), g.last) << "where it was";
    EXPECT_EQ(Stones(), 0);
    QTest::keyClick(Window.get(), Qt::Key_Space);
    EXPECT_EQ(Game().Board[g.last].Owner, kPlayerStone) << "and Space places there";
  }
}

// The tree is window, board, then nine cells row by row, so the child index is the cell number
// less one: cell 5 is child 4, in row 2 and column 2. Names follow the game and the language at
// the moment they are asked for.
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
  // Accessibility works in screen coordinates, hence mapToGlobal. Cell 9 starts at 200, 200 inside
  // the window.
  EXPECT_EQ(board->child(8)->rect(), QRect(Window->mapToGlobal(QPoint(200, 200)), QSize(100, 100)));
  // The point 250, 50 lies in the third column of the first row, which is child 2. Pointers are
  // compared, so the board must hand out the same object for a cell each time.
  EXPECT_EQ(board->childAt(Window->mapToGlobal(QPoint(250, 50)).x(), Window->mapToGlobal(QPoint(250, 50)).y()),
            board->child(2));
}
