/*
 * Checks the popup menu and the boxes it opens: captions, marks, shortcuts, settings and the state
 * of the game afterwards. Many tests trigger the window's actions directly; keys and mouse events
 * are used where the way in is itself the subject. Name answers come from the fixture's Dialogs,
 * except in two tests that open the real name box and fill it in from a timer queued beforehand.
 * Tests that depend on the active window wait for it first, because activation arrives through the
 * event loop.
 */
#include <QActionGroup>
#include <QApplication>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QTimer>
#include <ranges>

#include "UiFixture.h"

namespace {

// An action's text holds the caption and the shortcut with a tab between them: "&Neues Spiel",
// tab, "F1" gives "&Neues Spiel" here. The "&" of the access key stays in.
QString Caption(const QAction* a) { return a->text().section('\t', 0, 0); }
// Gives the part after the tab, or an empty string when there is no tab, which is what the table
// below expects of items without a shortcut.
QString Shown(const QAction* a) { return a->text().section('\t', 1); }

// The checked state of the five markable items, compared in one go so that a command that disturbs
// another item's mark is noticed.
struct Marks {
  bool spieler, krk, ugu, deutsch, englisch;
  bool operator==(const Marks&) const = default;
};
Marks MarksOf(const TfrmMain& w) {
  return {w.Spieler->isChecked(), w.KRK->isChecked(), w.UguModus->isChecked(), w.lgDeutsch->isChecked(),
          w.lgEnglisch->isChecked()};
}
// Lets a failed comparison print the marks by name. It stands in the same namespace as Marks so
// that the test library finds it.
std::ostream& operator<<(std::ostream& os, const Marks& m) {
  return os << "Spieler " << m.spieler << " KRK " << m.krk << " Ugu " << m.ugu << " Deutsch " << m.deutsch
            << " Englisch " << m.englisch;
}

// Waits until `w` is the application's active window itself (a dialog shares its parent's
// activation, so isActiveWindow() alone says too little).
bool WaitActive(QWidget* w) {
  // Waits about a second at most, in steps of 10 ms. qWait keeps the event loop running, without
  // which the activation would never be taken in.
  for (int i = 0; i < 100 && QApplication::activeWindow() != w; ++i) QTest::qWait(10);
  // Asked again because the loop also ends when the time is up.
  return QApplication::activeWindow() == w;
}

}  // namespace

class MenuTest : public TUiFixture {};

TEST_F(MenuTest, ItemsInOrderWithCaptionsKindsAndShortcutsInBothLanguages) {
  struct Item {
    const char* name;
    const char* kind;
    const char* german;
    const char* english;
    const char* shortcut;
  };
  // The order is part of the check: entry i is compared with action i of the menu. Separators have
  // empty texts, which are not looked at.
  const Item items[] = {
      {"NeuesSpiel1", "command", "&Neues Spiel", "&New Game", "F1"},
      {"SpName", "command", "Deinen &Name angeben...", "Give &your name...", ""},
      {"N2", "separator", "", "", ""},
      {"Spieler", "radio", "Rudi Ratlos &beginnt...", "Rudi Ratlos &starts", "F2"},
      {"KRK", "radio", "&Krakelino beginnen...", "&Krakelino start", "F3"},
      {"N1", "separator", "", "", ""},
      {"UguModus", "check", "&Ugu Ugu-Modus", "&Ugu Ugu-Mode", "Strg+U"},
      {"N4", "separator", "", "", ""},
      {"lgDeutsch", "radio", "&Deutsch", "&German", ""},
      {"lgEnglisch", "radio", "En&glisch", "&English", ""},
      {"N3", "separator", "", "", ""},
      {"About", "command", "\u00dc&ber das Programm", "&About the program", "Strg+P"},
      {"Ende", "command", "&Ende", "&End", "Alt+F4"},
  };
  Start();
  for (bool english : {false, true}) {
    // Both passes use the same window, so the second shows that a switch while running renames the
    // items already there.
    if (english) Window->lgEnglisch->trigger();
    const QList<QAction*> actions = Window->popup1->actions();
    ASSERT_EQ(actions.size(), 13);
    for (int i = 0; i < 13; ++i) {
      const Item& item = items[i];
      const QAction* a = actions[i];
      SCOPED_TRACE(item.name);
      EXPECT_EQ(a->objectName(), item.name);
      // The exclusive group is asked about before isCheckable, since a radio item is checkable as
      // well and would otherwise be taken for a check item.
      const std::string kind = a->isSeparator()                                      ? "separator"
                               : a->actionGroup() && a->actionGroup()->isExclusive() ? "radio"
                               : a->isCheckable()                                    ? "check"
                                                                                     : "command";
      EXPECT_EQ(kind, item.kind);
      if (a->isSeparator()) continue;
      EXPECT_EQ(Caption(a), QString::fromUtf8(english ? item.english : item.german));
      // Compared with the same text in both passes: the shortcut keeps its German form, such as
      // "Strg+U", in the English menu too.
      EXPECT_EQ(Shown(a), item.shortcut);
    }
  }
}

TEST_F(MenuTest, StartUpMarksFollowTheSettingsFile) {
  struct Row {
    const char* ini;
    Marks marks;
  };
  // The marks stand in the order Spieler, KRK, Ugu, Deutsch, Englisch. An empty file gives the
  // defaults: the player starts, strong mode is on and the language is German. The second row
  // turns all of them round, and the third shows that 1 marks English just as 30 does.
  const Row rows[] = {
      {"", {true, false, true, true, false}},
      {"[Config]\r\nStart=1\r\nModus=0\r\nSprache=30\r\n", {false, true, false, false, true}},
      {"[Config]\r\nSprache=1\r\n", {true, false, true, false, true}},
  };
  for (const Row& r : rows) {
    // Written before Start, because the marks are set from the file when the window starts.
    WriteIni(r.ini);
    Start({1, 1});
    EXPECT_EQ(MarksOf(*Window), r.marks) << r.ini;
  }
  // Language 1 shifts every text by one entry.
  EXPECT_EQ(Caption(Window->NeuesSpiel1), "Deinen &Name angeben...");
}

TEST_F(MenuTest, EveryCommandKeepsOneMarkInEachPair) {
  Start({1, 1, 1, 1, 1, 1, 1, 1});
  // The steps run in one window and build on each other, so each `after` holds the full state left
  // by all the steps up to it. Moving a row changes what the later ones must expect.
  struct Step {
    QAction* TfrmMain::*item;
    Marks after;
  };
  // The pairs behave as radio items, so choosing Spieler or lgDeutsch a second time leaves it
  // marked, while UguModus flips with each use. NeuesSpiel1 touches no mark.
  const Step steps[] = {
      {&TfrmMain::KRK, {false, true, true, true, false}},
      {&TfrmMain::lgEnglisch, {false, true, true, false, true}},
      {&TfrmMain::UguModus, {false, true, false, false, true}},
      {&TfrmMain::Spieler, {true, false, false, false, true}},
      {&TfrmMain::Spieler, {true, false, false, false, true}},
      {&TfrmMain::lgDeutsch, {true, false, false, true, false}},
      {&TfrmMain::lgDeutsch, {true, false, false, true, false}},
      {&TfrmMain::NeuesSpiel1, {true, false, false, true, false}},
      {&TfrmMain::UguModus, {true, false, true, true, false}},
      {&TfrmMain::KRK, {false, true, true, true, false}},
  };
  for (const Step& s : steps) {
    (Window.get()->*s.item)->trigger();
    EXPECT_EQ(MarksOf(*Window), s.after) << (Window.get()->*s.item)->objectName().toStdString();
  }
  // What the steps add up to in the settings: KRK was the last starter chosen, UguModus was used
  // twice and is on again, and German, stored as 0, came last.
  EXPECT_EQ(Window->Settings.ComputerStarts, true);
  EXPECT_EQ(Window->Settings.StrongMode, true);
  EXPECT_EQ(Window->Settings.Language, 0);
}

TEST_F(MenuTest, WhoStartsAndNewGameStartAFreshGame) {
  Start({1, 1, 1, 1, 1, 1, 1, 1});
  // Makes the computer take the first free cell, so its answer to 5 lies on cell 1. That is the
  // cell pressed again after New game, where a stone left behind would refuse the press.
  Window->Settings.StrongMode = false;
  ClickCell(5);
  ASSERT_EQ(Stones(), 2);
  // New game: a bare board that stays bare, and no tally.
  Window->NeuesSpiel1->trigger();
  EXPECT_EQ(Stones(), 0);
  EXPECT_EQ(Game().MoveCount, 0);
  EXPECT_FALSE(Game().Running);
  ClickCell(1);
  EXPECT_EQ(Game().Board[1].Owner, kPlayerStone) << "no hidden stone refuses the press";
  EXPECT_TRUE(Dialogs.Boxes.empty());
  // The computer starts: it opens at once, also after New game.
  for (QAction* item : {Window->KRK, Window->NeuesSpiel1}) {
    // KRK chooses the computer as starter, and New game keeps that choice. In both cases the one
    // stone is the computer's opening move.
    item->trigger();
    EXPECT_EQ(Stones(), 1) << item->objectName().toStdString();
    EXPECT_EQ(Game().MoveCount, 1);
    // The opening move alone does not set Running.
    EXPECT_FALSE(Game().Running);
  }
  // Choosing the marked starter again still restarts.
  Window->Settings.ComputerStarts = false;
  Window->Spieler->trigger();
  Window->Spieler->trigger();
  EXPECT_EQ(Stones(), 0);
  EXPECT_EQ(Window->Settings.PlayerWins + Window->Settings.ComputerWins + Window->Settings.Draws, 0);
}

TEST_F(MenuTest, LanguageSwitchMidGameChangesCaptionsOnly) {
  Start({1, 1});
  ClickCell(5);
  // Copies of the two owners, not references, so they still hold the old values after the switch.
  const auto before = std::vector<std::uint8_t>{Game().Board[1].Owner, Game().Board[5].Owner};
  Window->lgEnglisch->trigger();
  EXPECT_EQ(Caption(Window->Ende), "&End");
  EXPECT_EQ(Caption(Window->SpName), "Give &your name...");
  EXPECT_EQ(before, (std::vector<std::uint8_t>{Game().Board[1].Owner, Game().Board[5].Owner}));
  EXPECT_EQ(Game().MoveCount, 2);
  EXPECT_TRUE(Window->Spieler->isChecked());
}

TEST_F(MenuTest, NameBoxOkTakesAnyTextAndCancelKeepsTheName) {
  Start();
  // Used up in this order, one for each opening of the box. No value stands for Cancel and keeps
  // the name; an empty string is OK on an empty line and clears it.
  Dialogs.NameAnswers = {std::string("Anna & Bert"), std::nullopt, std::string()};
  Window->SpName->trigger();
  ASSERT_EQ(Dialogs.Boxes.size(), 1u);
  EXPECT_EQ(Dialogs.Boxes[0].Caption, "Dein Name...");
  // The recorded text is the prompt, a "|" and the name offered as the preset.
  EXPECT_EQ(Dialogs.Boxes[0].Text, "W\u00fcrdest Du bitte Deinen werten Namen verraten...|Rudi Ratlos");
  EXPECT_EQ(Window->Settings.PlayerName, "Anna & Bert");
  EXPECT_EQ(Caption(Window->Spieler), "Anna & Bert &beginnt...");  // the name's "&" marks an access key
  Window->SpName->trigger();
  EXPECT_EQ(Window->Settings.PlayerName, "Anna & Bert");
  Window->lgEnglisch->trigger();
  Window->SpName->trigger();
  EXPECT_EQ(Dialogs.Boxes.back().Caption, "Your Name...");
  EXPECT_EQ(Window->Settings.PlayerName, "");
  // The caption is the name followed by " &starts", so an empty name leaves the leading space.
  EXPECT_EQ(Caption(Window->Spieler), " &starts");
}

// The real name box: its buttons, its preset and the characters it refuses.
TEST_F(MenuTest, RealNameBoxRefusesWhatTheSettingsFileCannotHold) {
  Start();
  QString title, ok, cancel, selected;
  int maxLength = 0;
  // Runs in the box's own event loop while InputName below is waiting. What it finds is kept in
  // the outer variables, as the box is to be closed before they are checked.
  QTimer::singleShot(50, [&] {
    auto* box = qobject_cast<QInputDialog*>(QApplication::activeModalWidget());
    ASSERT_NE(box, nullptr);
    title = box->windowTitle();
    // Sorts the buttons without relying on their order: the default one is OK and the other is
    // Cancel.
    for (auto* b : box->findChildren<QPushButton*>()) (b->isDefault() ? ok : cancel) = b->text();
    auto* edit = box->findChild<QLineEdit*>();
    ASSERT_NE(edit, nullptr);
    // Lets pending events through, so that a selection made late in the opening is there before it
    // is read.
    QApplication::processEvents();
    selected = edit->selectedText();
    maxLength = edit->maxLength();
    edit->clear();
    // Typed one character at a time, as a keyboard with any layout would deliver them.
    const QString typed = QString::fromUtf8("J\u00fcrgen \u0141\u00f3d\u017a \u20ac\U0001F600!\t");
    // Split by code points and not by QChar, because the emoji takes two UTF-16 units and would
    // otherwise arrive as two broken halves.
    for (const QString& ch :
         typed.toStdU32String() | std::views::transform([](char32_t c) { return QString::fromUcs4(&c, 1); })) {
      QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, ch);
      QApplication::sendEvent(edit, &press);
    }
    // Takes the name and closes the box, which lets InputName return.
    QTest::keyClick(edit, Qt::Key_Return);
  });
  TfrmMain& w = *Window;
  w.Settings.PlayerName = "Rudi Ratlos";
  // Through the real boxes this time.
  IDialogs& real = QtDialogs();
  // Blocks until the timer's steps have closed the box, so they have all run when the checks below
  // begin.
  auto name = real.InputName(&w, "Dein Name...", "Prompt", w.Settings.PlayerName);
  ASSERT_TRUE(name.has_value());
  EXPECT_EQ(title, "Dein Name...");
  EXPECT_EQ(ok, "OK");
  EXPECT_EQ(cancel, "Abbrechen");
  EXPECT_EQ(selected, "Rudi Ratlos");
  EXPECT_EQ(maxLength, 255);
  EXPECT_EQ(*name, "J\u00fcrgen \u00f3d \u20ac!");  // Ł, ź and the emoji have no place in Windows-1252
}

// A name from the file that the box itself would not take in: it shows whole and stays editable.
TEST_F(MenuTest, RealNameBoxKeepsANameFromTheFileWhole) {
  Start();
  const std::string longName(300, 'a');
  // The limit of 255 applies to typing and not to the preset. The 300 letters come back whole when
  // Return is pressed at once, and also when a further letter is typed and refused. The tab stays
  // as well, though it could not be typed.
  const struct {
    const char* what;
    std::string preset, typedAtEnd, expected;
  } cases[] = {
      {"longer than 255", longName, "", longName},
      {"longer than 255, typing refused", longName, "b", longName},
      {"with a tab", "Tab\there", "Bob", "Tab\thereBob"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    QTimer::singleShot(50, [&] {
      auto* edit =
          QApplication::activeModalWidget() ? QApplication::activeModalWidget()->findChild<QLineEdit*>() : nullptr;
      ASSERT_NE(edit, nullptr);
      // A selection still to come would undo the cursor move on the next line.
      QApplication::processEvents();
      // Moves to the end without selecting. The preset opens selected, and typing would replace it
      // instead of adding to it.
      edit->end(false);
      // Types nothing when the text is empty, as in the first case.
      QTest::keyClicks(edit, QString::fromStdString(c.typedAtEnd));
      QTest::keyClick(edit, Qt::Key_Return);
    });
    const auto name = QtDialogs().InputName(Window.get(), "Dein Name...", "Prompt", c.preset);
    ASSERT_TRUE(name.has_value());
    EXPECT_EQ(*name, c.expected);
  }
}

// The steps build on each other: the settings changed by the first keys are the ones that must
// survive the keys sent to the About box and then be saved.
TEST_F(MenuTest, ShortcutsWorkWithTheMenuClosedOnlyWhileTheMainWindowIsActive) {
  Start({1, 1, 1, 1, 1, 1});
  // The shortcuts belong to the active window, so the first key must not come before the
  // activation.
  ASSERT_TRUE(WaitActive(Window.get()));
  QTest::keyClick(Window.get(), Qt::Key_U, Qt::ControlModifier);
  EXPECT_FALSE(Window->Settings.StrongMode);
  QTest::keyClick(Window.get(), Qt::Key_F3);
  EXPECT_TRUE(Window->Settings.ComputerStarts);
  EXPECT_EQ(Stones(), 1);
  QTest::keyClick(Window.get(), Qt::Key_F2);
  EXPECT_FALSE(Window->Settings.ComputerStarts);
  EXPECT_EQ(Stones(), 0);
  ClickCell(5);
  QTest::keyClick(Window.get(), Qt::Key_F1);
  EXPECT_EQ(Stones(), 0);
  QTest::keyClick(Window.get(), Qt::Key_P, Qt::ControlModifier);
  ASSERT_TRUE(About->isVisible());
  // While the About box is the active window, the game's shortcuts rest.
  About->activateWindow();
  ASSERT_TRUE(WaitActive(About));
  // Ctrl+U would switch strong mode on again and F3 would make the computer start. Both settings
  // are off at this point, so either key would show if it reached the game.
  QTest::keyClick(About, Qt::Key_U, Qt::ControlModifier);
  QTest::keyClick(About, Qt::Key_F3);
  EXPECT_FALSE(Window->Settings.StrongMode);
  EXPECT_FALSE(Window->Settings.ComputerStarts);
  EXPECT_TRUE(Window->isVisible());
  QTest::keyClick(About, Qt::Key_F4, Qt::AltModifier);
  EXPECT_FALSE(About->isVisible()) << "Alt+F4 on the About box hides only the box";
  EXPECT_TRUE(Window->isVisible());
  // Alt+F4 on the main window ends it, through the save.
  Window->activateWindow();
  ASSERT_TRUE(WaitActive(Window.get()));
  QTest::keyClick(Window.get(), Qt::Key_F4, Qt::AltModifier);
  EXPECT_FALSE(Window->isVisible());
  // Strong mode went off with the first Ctrl+U, and the save writes that as 0.
  EXPECT_TRUE(ReadIni().contains("Modus=0"));
}

// A window manager moves the focus to another window and back. When Qt misses the focus coming
// back, it holds no window active, yet the keys still come to the game's window.
TEST_F(MenuTest, ShortcutsWorkWhileTheBoardHasTheFocusThoughQtHoldsNoWindowActive) {
  Start({1, 1, 1, 1, 1, 1, 1, 1});
  ASSERT_TRUE(WaitActive(Window.get()));
  // Destroys the active window without activating another, which leaves Qt with neither an active
  // nor a focus window. Both are checked, because the cases after it mean nothing if one is still
  // set.
  auto focusElsewhereAndLoseTheWayBack = [] {
    auto other = std::make_unique<QWidget>();
    other->show();
    other->activateWindow();
    ASSERT_TRUE(WaitActive(other.get()));
    other.reset();
    ASSERT_EQ(QApplication::activeWindow(), nullptr);
    ASSERT_EQ(QGuiApplication::focusWindow(), nullptr);
  };
  auto focusBack = [this] {
    Window->activateWindow();
    ASSERT_TRUE(WaitActive(Window.get()));
  };
  struct Key {
    QKeyCombination keys;
    QAction* TfrmMain::*item;
  };
  const Key keys[] = {{Qt::Key_F3, &TfrmMain::KRK},
                      {Qt::Key_F2, &TfrmMain::Spieler},
                      {Qt::CTRL | Qt::Key_U, &TfrmMain::UguModus},
                      {Qt::Key_F1, &TfrmMain::NeuesSpiel1},
                      {Qt::CTRL | Qt::Key_P, &TfrmMain::About}};
  // The same keys are sent with the activation lost and then with it in place. The second pass
  // guards against a key being handled twice, once by Qt's own shortcuts and once by the window.
  for (bool lost : {true, false})
    for (const Key& k : keys) {
      SCOPED_TRACE(QKeySequence(k.keys).toString().toStdString() + (lost ? ", no window active" : ", focus back"));
      if (lost) focusElsewhereAndLoseTheWayBack();
      else focusBack();
      // Each action is watched, not just the expected one, so a key that also sets off another
      // action fails. The spies are held by pointer because a QObject cannot be copied or moved.
      std::vector<std::unique_ptr<QSignalSpy>> spies;
      for (QAction* a : Window->actions()) spies.push_back(std::make_unique<QSignalSpy>(a, &QAction::triggered));
      // Sent to the native window and not to the widget, so the key takes the way of one from the
      // window system, where shortcuts are looked up.
      QTest::keyClick(Window->windowHandle(), k.keys.key(), k.keys.keyboardModifiers());
      for (int i = 0; i < Window->actions().size(); ++i)
        EXPECT_EQ(spies[i]->count(), Window->actions()[i] == Window.get()->*k.item ? 1 : 0)
            << Window->actions()[i]->objectName().toStdString();
    }
  EXPECT_TRUE(About->isVisible());
  // The digits play as before, and Alt+F4 ends the game through the save.
  focusElsewhereAndLoseTheWayBack();
  QTest::keyClick(Window->windowHandle(), Qt::Key_5);
  EXPECT_EQ(Game().Board[5].Owner, kPlayerStone);
  QTest::keyClick(Window->windowHandle(), Qt::Key_F4, Qt::AltModifier);
  EXPECT_FALSE(Window->isVisible());
  // Ctrl+U was sent once in each of the two passes, so strong mode is back on and is saved as 1.
  EXPECT_TRUE(ReadIni().contains("Modus=1"));
}

TEST_F(MenuTest, MenuOpensOnRightReleaseAndOnTheMenuKey) {
  Start();
  QTest::mousePress(Window.get(), Qt::RightButton, Qt::NoModifier, QPoint(120, 80));
  EXPECT_FALSE(Window->popup1->isVisible()) << "the menu waits for the release";
  QTest::mouseRelease(Window.get(), Qt::RightButton, Qt::NoModifier, QPoint(120, 80));
  ASSERT_TRUE(Window->popup1->isVisible());
  EXPECT_EQ(Window->popup1->pos(), Window->mapToGlobal(QPoint(120, 80)));
  Window->popup1->hide();
  // Released off the window after a press on it: no menu.
  for (const QPoint off : {QPoint(300, 80), QPoint(120, -1), QPoint(-40, 400)}) {
    // The window covers 0 to 299 both ways, so x = 300 is the first column outside and y = -1 the
    // first row above. The third point is outside in both directions.
    QTest::mousePress(Window.get(), Qt::RightButton, Qt::NoModifier, QPoint(120, 80));
    QTest::mouseRelease(Window.get(), Qt::RightButton, Qt::NoModifier, off);
    EXPECT_FALSE(Window->popup1->isVisible()) << off.x() << "," << off.y();
    // Clears away a menu that opened wrongly, so one failure does not spoil the next point.
    Window->popup1->hide();
  }
  // The last device pixel of a ratio-2 screen is still over the window.
  QMouseEvent lastPixel(QEvent::MouseButtonRelease, QPointF(299.5, 299.5), Window->mapToGlobal(QPointF(299.5, 299.5)),
                        Qt::RightButton, Qt::NoButton, Qt::NoModifier);
  // Rounded to whole pixels, 299.5 becomes 300 and would count as outside. The test holds only if
  // the position is compared with its fraction.
  QApplication::sendEvent(Window.get(), &lastPixel);
  EXPECT_TRUE(Window->popup1->isVisible());
  Window->popup1->hide();
  QTest::keyClick(Window.get(), Qt::Key_Menu);
  ASSERT_TRUE(Window->popup1->isVisible());
  // The key has no pointer position to go by, so the menu opens at the window's top left corner.
  EXPECT_EQ(Window->popup1->pos(), Window->mapToGlobal(QPoint(0, 0)));
  // An access key in the open menu chooses its item.
  QTest::keyClick(Window->popup1, Qt::Key_U);
  // U is the access key in "&Ugu Ugu-Modus", and strong mode was on by default.
  EXPECT_FALSE(Window->Settings.StrongMode);
  EXPECT_EQ(Stones(), 0);
}

TEST_F(MenuTest, AboutBoxShowsItsTextsInTheLanguageOfEachShowing) {
  WriteIni("[Config]\r\nSprache=30\r\n");
  Start();
  Window->About->trigger();
  ASSERT_TRUE(About->isVisible());
  EXPECT_EQ(About->windowTitle(), "About Krakelino...");
  EXPECT_EQ(About->ProductName->text(), "Krakelino fanware version");
  EXPECT_EQ(About->Copyright->text(), "He has the most beatiful (Computer?):");
  EXPECT_EQ(About->OKButton->text(), "Ich find Dich funky!");
  EXPECT_TRUE(About->Comments->text().contains("example.org"));
  EXPECT_TRUE(About->Version->text().endsWith("below."));
  // Switched while shown: the box keeps its texts; shown again: German.
  Window->lgDeutsch->trigger();
  // The box is already visible here. It takes its texts when it goes from hidden to shown, so this
  // trigger leaves the English ones.
  Window->About->trigger();
  EXPECT_EQ(About->windowTitle(), "About Krakelino...");
  // Hides the box, which is what lets the next trigger bring in the German texts.
  About->OKButton->click();
  EXPECT_FALSE(About->isVisible());
  Window->About->trigger();
  EXPECT_EQ(About->windowTitle(), QString::fromUtf8("\u00dcber Krakelino..."));
  EXPECT_EQ(About->Copyright->text(), QString::fromUtf8("Er hat den sch\u00f6nsten (Computer?):"));
  EXPECT_EQ(About->OKButton->text(), "Ich find Dich funky!");
}

TEST_F(MenuTest, AboutBoxOpensWhereItWasAndEnterHidesIt) {
  Start();
  Window->About->trigger();
  // The box has to be on the screen before it is moved, or a placement still under way could
  // override the move.
  ASSERT_TRUE(QTest::qWaitForWindowExposed(About));
  EXPECT_TRUE(About->OKButton->hasFocus());
  About->move(About->pos() + QPoint(40, -30));
  // Read back after the move, so the later check compares with the place the box really took.
  const QPoint moved = About->pos();
  QTest::keyClick(About, Qt::Key_Return);
  EXPECT_FALSE(About->isVisible());
  EXPECT_TRUE(Window->isVisible());
  Window->About->trigger();
  EXPECT_EQ(About->pos(), moved);
}

// The box has no cancel button: Esc, which every dialog takes for one, leaves it shown. OK by
// click or Enter, its close box and Alt+F4 hide it.
TEST_F(MenuTest, AboutBoxHidesByOkItsCloseBoxAndAltF4AndNotByEsc) {
  struct TWay {
    const char* what;
    std::function<void()> act;
    bool hides;
  };
  // Esc is sent to the box and also to the OK button, which has the focus in use and passes on
  // keys it does not handle. The Esc rows leave the box open, and the next row goes on from there.
  const TWay ways[] = {
      {"Esc", [this] { QTest::keyClick(About, Qt::Key_Escape); }, false},
      {"Esc on the OK button", [this] { QTest::keyClick(About->OKButton, Qt::Key_Escape); }, false},
      {"Enter", [this] { QTest::keyClick(About, Qt::Key_Return); }, true},
      {"a click on OK", [this] { QTest::mouseClick(About->OKButton, Qt::LeftButton); }, true},
      {"the close box", [this] { About->close(); }, true},
      {"Alt+F4", [this] { QTest::keyClick(About, Qt::Key_F4, Qt::AltModifier); }, true},
  };
  Start();
  for (const TWay& way : ways) {
    SCOPED_TRACE(way.what);
    Window->About->trigger();
    // Needed as well as the trigger, because after a row that hides nothing the box is already on
    // show.
    About->activateWindow();
    ASSERT_TRUE(WaitActive(About));
    way.act();
    EXPECT_EQ(About->isVisible(), !way.hides);
    EXPECT_TRUE(Window->isVisible());
    if (way.hides) {
      // The game's shortcuts need the main window active, so hiding the box must hand the
      // activation back.
      EXPECT_TRUE(WaitActive(Window.get())) << "back to the game";
    }
  }
}

TEST_F(MenuTest, AboutBoxLabelsKeepTheirDesignedPlaces) {
  Start();
  Window->About->trigger();
  struct Row {
    QWidget* w;
    QRect geometry;
  };
  // Positions are relative to each widget's parent, given as left, top, width and height.
  const Row rows[] = {{About->ProgramIcon, {8, 8, 65, 65}}, {About->ProductName, {88, 8, 185, 13}},
                      {About->Version, {88, 24, 185, 57}},  {About->Copyright, {8, 88, 265, 13}},
                      {About->Comments, {9, 104, 204, 42}}, {About->OKButton, {70, 186, 157, 27}}};
  for (const Row& r : rows) EXPECT_EQ(r.w->geometry(), r.geometry) << r.w->objectName().toStdString();
  EXPECT_EQ(About->size(), QSize(297, 218));
  // The texts fit their fixed labels in both languages (the English ones are the longer).
  for (QAction* language : {Window->lgDeutsch, Window->lgEnglisch}) {
    language->trigger();
    // Hidden before it is shown again, as a box still on show would keep the texts of the language
    // before.
    About->hide();
    Window->About->trigger();
    // These two hold a single line, so the width of the text decides whether it fits.
    for (QLabel* label : {About->ProductName, About->Copyright}) {
      EXPECT_LE(label->fontMetrics().horizontalAdvance(label->text()), label->width()) << label->text().toStdString();
    }
    // These two wrap, so the text is laid out at the label's width and its height is compared. The
    // 1000 only gives the layout room to grow past the label.
    for (QLabel* label : {About->Version, About->Comments}) {
      const QRect needed =
          label->fontMetrics().boundingRect(QRect(0, 0, label->width(), 1000), Qt::TextWordWrap, label->text());
      EXPECT_LE(needed.height(), label->height()) << label->text().toStdString();
    }
  }
  EXPECT_EQ(About->windowTitle(), "About Krakelino...");  // the English texts were the ones measured last
}
