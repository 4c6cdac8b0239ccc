// What the window tells a screen reader: its objects, and the events a reader speaks from.
#include <QAccessible>
#include <QApplication>
#include <QMenu>

#include "UiFixture.h"
#include "access/MenuAccessible.h"

// The window's accessible children have fixed places: the board at 0, the notice at 1 and, while
// it is open, the menu at 2. The helpers rely on that order, and the first test pins it down.
class AccessibleTest : public TUiFixture {
 protected:
  // Runs what waits in the event loop: the notice is shown once the present input is done.
  void Settle() { QCoreApplication::processEvents(); }
  // Looked up from the present Window at each call, so it needs a Start() before it.
  QAccessibleInterface* WindowObject() { return QAccessible::queryAccessibleInterface(Window.get()); }
  QAccessibleInterface* Board() { return WindowObject()->child(0); }
  // What the notice says while it shows; empty while it is hidden.
  std::string Notice() {
    // The notice stays a child even while hidden, so its invisible state, not its absence, tells
    // that nothing is being said.
    QAccessibleInterface* notice = WindowObject()->child(1);
    return notice->state().invisible ? std::string() : notice->text(QAccessible::Name).toStdString();
  }
};

TEST_F(AccessibleTest, WindowHoldsTheBoardAsATableOfCellsAndTheNotice) {
  Start();
  QAccessibleInterface* window = QAccessible::queryAccessibleInterface(Window.get());
  ASSERT_EQ(window->childCount(), 2);
  QAccessibleInterface* board = window->child(0);
  QAccessibleInterface* notice = window->child(1);
  EXPECT_EQ(notice->role(), QAccessible::Notification);
  EXPECT_EQ(window->indexOfChild(notice), 1);
  EXPECT_EQ(notice->parent(), window);
  QAccessibleTableInterface* table = board->tableInterface();
  ASSERT_NE(table, nullptr);
  EXPECT_EQ(table->rowCount(), 3);
  EXPECT_EQ(table->columnCount(), 3);
  // Row 3 is one past the last, as rows and columns count from 0.
  EXPECT_EQ(table->cellAt(3, 0), nullptr);
  for (int cell = 1; cell <= 9; ++cell) {
    // Cells count from 1, row by row: cell 6 is row 5 / 3 = 1, column 5 % 3 = 2. The table and the
    // child list must hand out the same object for it.
    QAccessibleInterface* c = table->cellAt((cell - 1) / 3, (cell - 1) % 3);
    ASSERT_EQ(c, board->child(cell - 1)) << "cell " << cell;
    EXPECT_EQ(c->parent(), board);
    QAccessibleTableCellInterface* tc = c->tableCellInterface();
    ASSERT_NE(tc, nullptr);
    EXPECT_EQ(tc->rowIndex(), (cell - 1) / 3);
    EXPECT_EQ(tc->columnIndex(), (cell - 1) % 3);
    EXPECT_EQ(tc->rowExtent() * tc->columnExtent(), 1);
    EXPECT_EQ(tc->table(), board);
  }
  // The popup menu is the window's while it is open.
  Window->OpenMenu(Window->mapToGlobal(QPoint(10, 10)));
  // The menu counts as a child only while it is open, so the test must wait for it to appear
  // before counting.
  ASSERT_TRUE(QTest::qWaitForWindowExposed(Window->popup1));
  ASSERT_EQ(window->childCount(), 3);
  QAccessibleInterface* menu = window->child(2);
  EXPECT_EQ(menu->object(), Window->popup1);
  EXPECT_EQ(window->indexOfChild(menu), 2);
  EXPECT_EQ(menu->parent(), window);
  Window->popup1->hide();
  EXPECT_EQ(window->childCount(), 2);
}

TEST_F(AccessibleTest, TheFocusFollowsTheMark) {
  Start();
  EXPECT_EQ(WindowObject()->focusChild(), Board()) << "the board has the focus before the mark shows";
  EXPECT_TRUE(Board()->state().focused);
  // The first arrow key only shows the mark and does not move it. Child 4 is cell 5; Left and Up
  // below then lead over cell 4 to cell 1, which is child 0.
  QTest::keyClick(Window.get(), Qt::Key_Right);  // shows the mark on the centre
  EXPECT_EQ(WindowObject()->focusChild(), Board()->child(4));
  QTest::keyClick(Window.get(), Qt::Key_Left);
  QTest::keyClick(Window.get(), Qt::Key_Up);
  EXPECT_EQ(WindowObject()->focusChild(), Board()->child(0));
  // The focus must be on one object alone: the marked cell has it, the other eight cells do not,
  // and the board has given it up.
  for (int i = 0; i < 9; ++i) EXPECT_EQ(Board()->child(i)->state().focused, i == 0) << "cell " << i + 1;
  EXPECT_FALSE(Board()->state().focused);
  EXPECT_EQ(Notice(), "") << "moving the mark places nothing";
}

TEST_F(AccessibleTest, TheRingAndTheAnswerAreSpokenTogetherInThatOrder) {
  Start({1, 1});
  ClickCell(5);  // the computer answers on 1
  // Checked before Settle() on purpose: the notice waits in the event loop, so that ring and
  // answer come as one text.
  EXPECT_EQ(Notice(), "") << "spoken once the press is done, not in the middle of it";
  Settle();
  EXPECT_EQ(Notice(), "Reihe 2, Spalte 2: Kreis. Reihe 1, Spalte 1: Kreuz");
  Window->lgEnglisch->trigger();
  QTest::keyClick(Window.get(), Qt::Key_3);
  Settle();
  EXPECT_EQ(Notice(), "Row 1, column 3: ring. Row 3, column 1: cross") << "the strong computer blocks the diagonal";
}

// The computer takes the first free cell: each game below is known beforehand.
TEST_F(AccessibleTest, TheLastStonesAndTheWinningLineAreSpokenBeforeTheResultBox) {
  struct Play {
    const char* what;
    std::uint8_t language;
    std::vector<int> presses;
    const char* notice;  // while the result box is open
  };
  // The presses fix the whole game. In the first, 4 is answered by 1 and 5 by 2, then 6 wins; a
  // winning ring has no answer, so the line's name follows it directly. In the second, the
  // computer answers 1, 2 and 3 and completes the top row. In the draw it answers 1, 3, 6 and 8,
  // and the ring on 9 fills the board without a line.
  const Play games[] = {
      {"the player's middle row", 0, {4, 5, 6}, "Reihe 2, Spalte 3: Kreis. Gewinnlinie: mittlere Reihe"},
      {"the computer's top row", 30, {5, 9, 7}, "Row 3, column 1: ring. Row 1, column 3: cross. Winning line: top row"},
      {"the player's diagonal from the top right",
       0,
       {3, 5, 7},
       "Reihe 3, Spalte 1: Kreis. Gewinnlinie: Diagonale von oben rechts"},
      {"a draw", 30, {2, 4, 5, 7, 9}, "Row 3, column 3: ring"},
  };
  for (const Play& g : games) {
    SCOPED_TRACE(g.what);
    // Written before Start() so that the window reads it. Modus=0 turns off the strong play:
    // otherwise the computer would block 6 in the first game instead of taking 2.
    WriteIni("[Config]\r\nModus=0\r\nSprache=" + QByteArray::number(g.language) + "\r\n");
    // The boxes of the game before must go, as each game is checked for exactly one.
    Dialogs.Boxes.clear();
    Start();
    std::string noticeWhileOpen;
    // The notice is read from inside the open box, since the test is about what has been said by
    // then, not after the box closes.
    Dialogs.WhileOpen = [&] { noticeWhileOpen = Notice(); };
    for (int cell : g.presses) {
      ClickCell(cell);
      Settle();
    }
    ASSERT_EQ(Dialogs.Boxes.size(), 1u);
    EXPECT_EQ(noticeWhileOpen, g.notice);
  }
}

TEST_F(AccessibleTest, TheComputersOpeningStoneIsSpoken) {
  WriteIni("[Config]\r\nStart=1\r\nModus=0\r\n");
  // Two draws serve each opening. The 3 belongs to the second game and puts the cross in row 1,
  // column 3, so the notice below cannot stem from the first game.
  Start({1, 9, /*new game*/ 1, 3});
  Window->NeuesSpiel1->trigger();  // a new game: the computer opens again
  Settle();
  EXPECT_EQ(Notice(), "Reihe 1, Spalte 3: Kreuz");
}

TEST_F(AccessibleTest, LanguageSwitchRenamesTheBoardAndEveryCell) {
  Start();
  Window->lgEnglisch->trigger();
  EXPECT_EQ(Board()->text(QAccessible::Name), "Board");
  for (int i = 0; i < 9; ++i)
    EXPECT_TRUE(Board()->child(i)->text(QAccessible::Name).endsWith(": empty"))
        << Board()->child(i)->text(QAccessible::Name).toStdString();
  // Switching back as well shows that the names follow the setting in both directions and are not
  // fixed after one change.
  Window->lgDeutsch->trigger();
  EXPECT_EQ(Board()->text(QAccessible::Name), "Spielfeld");
  EXPECT_EQ(Board()->child(8)->text(QAccessible::Name), "Reihe 3, Spalte 3: leer");
}

TEST_F(AccessibleTest, MenuItemsSpeakTheirCaptionKindAndMark) {
  Start();
  QAccessibleInterface* menu = QAccessible::queryAccessibleInterface(Window->popup1);
  ASSERT_NE(menu, nullptr);
  struct Row {
    QAction* Item;
    QAccessible::Role Role;
    const char* Name;
    const char* Accelerator;
    bool Checked;
  };
  // The expected state is that of a fresh start: German, the player begins, strong play on. Key
  // names are in German too, hence Strg+U. The separator has its place in the list but no name.
  const Row rows[] = {{Window->NeuesSpiel1, QAccessible::MenuItem, "Neues Spiel", "F1", false},
                      {Window->SpName, QAccessible::MenuItem, "Deinen Name angeben...", "", false},
                      {Window->N2, QAccessible::Separator, "", "", false},
                      {Window->Spieler, QAccessible::RadioButton, "Rudi Ratlos beginnt...", "F2", true},
                      {Window->KRK, QAccessible::RadioButton, "Krakelino beginnen...", "F3", false},
                      {Window->UguModus, QAccessible::CheckBox, "Ugu Ugu-Modus", "Strg+U", true},
                      {Window->lgDeutsch, QAccessible::RadioButton, "Deutsch", "", true},
                      {Window->lgEnglisch, QAccessible::RadioButton, "Englisch", "", false},
                      {Window->Ende, QAccessible::MenuItem, "Ende", "Alt+F4", false}};
  for (const Row& r : rows) {
    // The place among the menu's actions is also the child index, so separators have to be
    // counted.
    const int index = static_cast<int>(Window->popup1->actions().indexOf(r.Item));
    QAccessibleInterface* item = menu->child(index);
    ASSERT_NE(item, nullptr) << r.Name;
    EXPECT_EQ(menu->indexOfChild(item), index) << r.Name;
    EXPECT_EQ(item->role(), r.Role) << r.Name;
    EXPECT_EQ(item->text(QAccessible::Name), r.Name);
    EXPECT_EQ(item->text(QAccessible::Accelerator), r.Accelerator) << r.Name;
    EXPECT_EQ(item->state().checked, r.Checked) << r.Name;
    // A separator cannot be pressed, so no action is asked of it.
    if (r.Role != QAccessible::Separator) {
      ASSERT_NE(item->actionInterface(), nullptr) << r.Name;
      // The shortcut is the last key binding. Items without one expect an empty text there, so the
      // list itself must not be empty: last() needs an entry.
      EXPECT_EQ(item->actionInterface()->keyBindingsForAction(QAccessibleActionInterface::pressAction()).last(),
                r.Accelerator);
    }
  }
  // The mark follows the setting; pressing an item runs its command.
  QAccessibleInterface* english = menu->child(static_cast<int>(Window->popup1->actions().indexOf(Window->lgEnglisch)));
  // Pressing through the accessible object must do what the menu item does: the language offset
  // becomes 30. The same object then reports the new mark and the English caption, so neither may
  // be a copy taken earlier.
  english->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
  EXPECT_EQ(Window->Settings.Language, 30);
  EXPECT_TRUE(english->state().checked);
  EXPECT_EQ(english->text(QAccessible::Name), "English");
}

TEST(SpokenCaption, DropsTheAccessKeyMarks) {
  // A single & marks the access key and is dropped, && stands for a real & and becomes one, and an
  // & at the very end marks nothing and stays.
  const std::pair<const char*, const char*> rows[] = {{"&Neues Spiel", "Neues Spiel"},
                                                      {"En&glisch", "Englisch"},
                                                      {"Tom && Jerry &beginnt...", "Tom & Jerry beginnt..."},
                                                      {"Ende&", "Ende&"},
                                                      {"", ""}};
  for (auto [caption, spoken] : rows) EXPECT_EQ(SpokenCaption(QString::fromUtf8(caption)), spoken) << caption;
}
