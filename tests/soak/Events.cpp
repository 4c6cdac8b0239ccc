// The soak's input: one event at a time, drawn by weight, each sent the way the player or
// the window system would send it, and the window's calls into its services as they happen.
#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QPushButton>
#include <algorithm>

#include "Soak.h"
#include "engine/Geometry.h"
#include "settings/SettingsFile.h"
#include "settings/SettingsIni.h"

// The model starts from what an empty settings file gives, and the first window must come up with
// just that. Event_ is a member so that Violation can name the event under way.
void TSoak::Run(long events) {
  Model_ = ReadSettings({});
  OpenWindow();
  for (Event_ = 1; Event_ <= events; ++Event_) OneEvent();
}

// Starts a session, at the beginning of the run and again after each close. The store comes first,
// since the program's end refers to it and the window gets both. Building_ covers the constructor,
// where the computer may already take its opening turn while Window_ is still null.
void TSoak::OpenWindow() {
  Building_ = true;
  Begin("startup");
  Store_ = std::make_unique<TSettingsStore>(SettingsFileName());
  End_ = std::make_unique<TProgramEnd>(*Store_);
  Window_ = std::make_unique<TfrmMain>(TServices{Dialogs_, Sound_, Random_, *Store_, *End_});
  Building_ = false;
  About_ = &Window_->AboutBox();
  Window_->show();
  Activate(Window_.get());
  ++Windows_;
  AboutShown_ = false;
  FocusShown_ = false;
  // A new window shows no focus mark, but the first arrow or placing key brings it up on cell 5.
  FocusCell_ = 5;
  End({TCause::Startup});
}

// Tears down in the reverse of the order in which OpenWindow builds, as the window uses the other
// two and the program's end uses the store. About_ belongs to the window and is cleared before it
// dangles.
void TSoak::CloseWindow() {
  if (!Window_) return;
  Window_->hide();
  About_ = nullptr;
  Window_.reset();
  End_.reset();
  Store_.reset();
}

// Activation may arrive only with later events, so they are run up to 50 times until the window is
// active.
void TSoak::Activate(QWidget* w) {
  if (QApplication::activeWindow() == w) return;
  Phase_ = "activation";
  w->activateWindow();
  for (int i = 0; i < 50 && QApplication::activeWindow() != w; ++i) QCoreApplication::processEvents();
  if (QApplication::activeWindow() != w)
    Violation("the window " + w->objectName().toStdString() + " cannot be activated");
}

// Draws one event by weight and sends it. The About box's own events take part only while the box
// is expected to be shown, so the weights add up to 100 without it and 105 with it.
void TSoak::OneEvent() {
  static const TKind kinds[] = {
      {"mouse left", 30, &TSoak::MouseLeft},
      {"mouse right", 4, &TSoak::MouseRight},
      {"mouse middle", 3, &TSoak::MouseMiddle},
      {"mouse double", 3, &TSoak::MouseDouble},
      {"key digit", 12, &TSoak::KeyDigit},
      {"key numpad", 8, &TSoak::KeyNumpad},
      {"key arrow", 6, &TSoak::KeyArrow},
      {"key place", 6, &TSoak::KeyPlace},
      {"key menu", 1, &TSoak::KeyMenu},
      {"key other", 2, &TSoak::KeyOther},
      {"key F1", 1, &TSoak::KeyF1},
      {"key F2", 1, &TSoak::KeyF2},
      {"key F3", 1, &TSoak::KeyF3},
      {"key Ctrl+U", 1, &TSoak::KeyCtrlU},
      {"key Ctrl+P", 1, &TSoak::KeyCtrlP},
      {"key Alt+F4", 1, &TSoak::KeyAltF4},
      {"menu NeuesSpiel1", 2, &TSoak::MenuNewGame},
      {"menu Spieler", 2, &TSoak::MenuSpieler},
      {"menu KRK", 2, &TSoak::MenuKrk},
      {"menu UguModus", 2, &TSoak::MenuUgu},
      {"menu lgDeutsch", 2, &TSoak::MenuGerman},
      {"menu lgEnglisch", 2, &TSoak::MenuEnglish},
      {"menu SpName", 3, &TSoak::MenuName},
      {"menu About", 1, &TSoak::MenuAbout},
      {"menu Ende", 1, &TSoak::MenuEnde},
      {"about OK", 2, &TSoak::AboutOk, true},
      {"about Enter", 1, &TSoak::AboutEnter, true},
      {"about Escape", 1, &TSoak::AboutEscape, true},
      {"about Alt+F4", 1, &TSoak::AboutAltF4, true},
      {"close", 1, &TSoak::CloseByCall},
      {"save query", 1, &TSoak::SaveQuery},
  };
  int total = 0;
  for (const TKind& k : kinds)
    if (!k.NeedsAbout || AboutShown_) total += k.Weight;
  int r = static_cast<int>(Events_.Range(1, total));
  for (const TKind& k : kinds) {
    if (k.NeedsAbout && !AboutShown_) continue;
    // Takes off each weight until the draw is used up. A draw of 35 becomes 5 after "mouse left"
    // and 1 after "mouse right", then falls to -2 and picks "mouse middle". The loop must skip the
    // same kinds as the sum above, or the shares shift.
    if ((r -= k.Weight) > 0) continue;
    Kind_ = k.Name;
    ++Kinds_[k.Name];
    (this->*k.Send)();
    return;
  }
}

// Reaches 50 pixels past the board on each side, so some clicks miss it. The braces fix the order
// of the two draws, x before y, which keeps a seed repeatable.
QPoint TSoak::RandomPoint() {
  return {static_cast<int>(Events_.Range(-50, kBoardSize + 50)), static_cast<int>(Events_.Range(-50, kBoardSize + 50))};
}

// A press of any button hides the focus mark, but only the left one plays a cell.
void TSoak::Press(Qt::MouseButton button, QPoint at) {
  Begin("press");
  QTest::mousePress(Window_.get(), button, Qt::NoModifier, at);
  FocusShown_ = false;
  End(button == Qt::LeftButton ? TStep{TCause::Press, CellAt(at.x(), at.y())} : TStep{});
}

// Only the right button does anything on release: it opens the menu. The step is checked with the
// menu open, and only then is the menu closed for the next event.
void TSoak::Release(Qt::MouseButton button, QPoint at) {
  Begin("release");
  QTest::mouseRelease(Window_.get(), button, Qt::NoModifier, at);
  TStep step;
  step.MenuOpens =
      button == Qt::RightButton && QRect(0, 0, kBoardSize, kBoardSize).contains(at);  // only over the window
  End(step);
  if (button == Qt::RightButton) CloseMenu();
}

void TSoak::MouseLeft() {
  const QPoint at = RandomPoint();
  Press(Qt::LeftButton, at);
  // One release in five is drawn afresh, usually landing elsewhere; it must change nothing either
  // way.
  Release(Qt::LeftButton, Events_.Chance(80) ? at : RandomPoint());
}

void TSoak::MouseRight() {
  const QPoint at = RandomPoint();
  Press(Qt::RightButton, at);
  Release(Qt::RightButton, at);
}

void TSoak::MouseMiddle() {
  const QPoint at = RandomPoint();
  Press(Qt::MiddleButton, at);
  Release(Qt::MiddleButton, at);
}

// The double click counts as a second press on the same cell. It normally meets an occupied cell
// and is refused, unless the first press ended the game and cleared the board.
void TSoak::MouseDouble() {
  const QPoint at = RandomPoint();
  Press(Qt::LeftButton, at);
  Release(Qt::LeftButton, at);
  Begin("double click");
  QTest::mouseDClick(Window_.get(), Qt::LeftButton, Qt::NoModifier, at);
  FocusShown_ = false;
  End(TStep{TCause::Press, CellAt(at.x(), at.y())});
  Release(Qt::LeftButton, at);
}

// Callers set the expected focus, settings and About state beforehand, because the checks run
// before this returns. Activation comes before Begin, so that it is not part of the step.
void TSoak::Key(Qt::Key key, Qt::KeyboardModifiers mods, TStep step) {
  Activate(Window_.get());
  Begin("key");
  QTest::keyClick(Window_.get(), key, mods);
  End(step);
}

void TSoak::KeyDigit() {
  const int digit = static_cast<int>(Events_.Range(1, 9));
  FocusShown_ = true;
  FocusCell_ = digit;
  Key(static_cast<Qt::Key>(Qt::Key_0 + digit), Qt::NoModifier, {TCause::Press, digit});
}

void TSoak::KeyNumpad() {
  const int digit = static_cast<int>(Events_.Range(1, 9));
  // The numpad has its rows the other way up from the cells: 7 gives cell 1, 2 gives 8, and 5
  // stays 5.
  const int cell = digit >= 7 ? digit - 6 : digit <= 3 ? digit + 6 : digit;  // 7 8 9 the top row
  FocusShown_ = true;
  FocusCell_ = cell;
  Key(static_cast<Qt::Key>(Qt::Key_0 + digit), Qt::KeypadModifier, {TCause::Press, cell});
}

void TSoak::KeyArrow() {
  const Qt::Key keys[] = {Qt::Key_Left, Qt::Key_Right, Qt::Key_Up, Qt::Key_Down};
  const int which = static_cast<int>(Events_.Range(0, 3));
  // With the mark hidden, the first arrow only shows it where it last stood. Once shown, it moves
  // one cell and stops at the edge without wrapping.
  if (FocusShown_) {
    int column = ColumnOf(FocusCell_), row = RowOf(FocusCell_);
    if (which == 0) column = std::max(column - 1, 1);
    if (which == 1) column = std::min(column + 1, 3);
    if (which == 2) row = std::max(row - 1, 1);
    if (which == 3) row = std::min(row + 1, 3);
    FocusCell_ = CellOf(column, row);
  }
  FocusShown_ = true;
  Key(keys[which], Qt::NoModifier, {});
}

void TSoak::KeyPlace() {
  const int which = static_cast<int>(Events_.Range(0, 2));
  const Qt::Key key = which == 0 ? Qt::Key_Space : which == 1 ? Qt::Key_Return : Qt::Key_Enter;
  const Qt::KeyboardModifiers mods = which == 2 ? Qt::KeypadModifier : Qt::NoModifier;
  TStep step;
  // With the mark hidden the key only shows it and places nothing, so the step must be decided
  // before FocusShown_ is set.
  if (FocusShown_) step = {TCause::Press, FocusCell_};
  FocusShown_ = true;
  Key(key, mods, step);
}

void TSoak::KeyMenu() {
  TStep step;
  step.MenuOpens = true;
  Key(Qt::Key_Menu, Qt::NoModifier, step);
  CloseMenu();
}

// Keys that must do nothing. The empty step makes any log entry, opened menu or changed setting a
// violation.
void TSoak::KeyOther() {
  const std::pair<Qt::Key, Qt::KeyboardModifiers> keys[] = {
      {Qt::Key_0, Qt::NoModifier},         {Qt::Key_0, Qt::KeypadModifier},   {Qt::Key_5, Qt::ShiftModifier},
      {Qt::Key_5, Qt::ControlModifier},    {Qt::Key_3, Qt::AltModifier},      {Qt::Key_A, Qt::NoModifier},
      {Qt::Key_Escape, Qt::NoModifier},    {Qt::Key_Tab, Qt::NoModifier},     {Qt::Key_F4, Qt::NoModifier},
      {Qt::Key_F5, Qt::NoModifier},        {Qt::Key_U, Qt::NoModifier},       {Qt::Key_Space, Qt::ShiftModifier},
      {Qt::Key_Left, Qt::ControlModifier}, {Qt::Key_Menu, Qt::ShiftModifier}, {Qt::Key_P, Qt::AltModifier},
  };
  const auto& [key, mods] = keys[Events_.Range(0, std::size(keys) - 1)];
  Key(key, mods, {});
}

void TSoak::KeyF1() { Key(Qt::Key_F1, Qt::NoModifier, {TCause::Reset}); }

// The model changes before the key is sent, since the walk reads from it who opens the new game.
void TSoak::KeyF2() {
  Model_.ComputerStarts = false;
  Key(Qt::Key_F2, Qt::NoModifier, {TCause::Reset});
}

void TSoak::KeyF3() {
  Model_.ComputerStarts = true;
  Key(Qt::Key_F3, Qt::NoModifier, {TCause::Reset});
}

void TSoak::KeyCtrlU() {
  Model_.StrongMode = !Model_.StrongMode;
  Key(Qt::Key_U, Qt::ControlModifier, {});
}

void TSoak::KeyCtrlP() {
  AboutShown_ = true;
  Key(Qt::Key_P, Qt::ControlModifier, {});
}

void TSoak::KeyAltF4() {
  Activate(Window_.get());
  Closing([this] { QTest::keyClick(Window_.get(), Qt::Key_F4, Qt::AltModifier); });
}

// Triggers the action directly without opening the popup, so these steps expect the menu to stay
// closed.
void TSoak::Trigger(QAction* item, TStep step) {
  Begin("menu");
  item->trigger();
  End(step);
}

void TSoak::MenuNewGame() { Trigger(Window_->NeuesSpiel1, {TCause::Reset}); }

void TSoak::MenuSpieler() {
  Model_.ComputerStarts = false;
  Trigger(Window_->Spieler, {TCause::Reset});
}

void TSoak::MenuKrk() {
  Model_.ComputerStarts = true;
  Trigger(Window_->KRK, {TCause::Reset});
}

void TSoak::MenuUgu() {
  Model_.StrongMode = !Model_.StrongMode;
  Trigger(Window_->UguModus, {});
}

void TSoak::MenuGerman() {
  Model_.Language = 0;
  Trigger(Window_->lgDeutsch, {});
}

void TSoak::MenuEnglish() {
  // The settings are compared exactly, so this must be the very value the window stores, although
  // the language marks only ask for nonzero.
  Model_.Language = 30;
  Trigger(Window_->lgEnglisch, {});
}

// The answer is not known in advance; WalkNameBox takes the new name from the log.
void TSoak::MenuName() {
  TStep step;
  step.NameBox = true;
  Trigger(Window_->SpName, step);
}

void TSoak::MenuAbout() {
  AboutShown_ = true;
  Trigger(Window_->About, {});
}

void TSoak::MenuEnde() {
  Closing([this] { Window_->Ende->trigger(); });
}

// When the box hides, the main window is made active again, so that later keys reach it.
void TSoak::AboutKey(Qt::Key key, Qt::KeyboardModifiers mods, bool hides) {
  Activate(About_);
  Begin("about key");
  QTest::keyClick(About_, key, mods);
  if (hides) AboutShown_ = false;
  End({});
  if (hides) AfterAboutHidden();
}

void TSoak::AboutOk() {
  Begin("about OK");
  QTest::mouseClick(About_->OKButton, Qt::LeftButton);
  AboutShown_ = false;
  End({});
  AfterAboutHidden();
}

void TSoak::AfterAboutHidden() { Activate(Window_.get()); }

void TSoak::AboutEnter() { AboutKey(Qt::Key_Return, Qt::NoModifier); }

// The box has no cancel button: Esc leaves it shown.
void TSoak::AboutEscape() { AboutKey(Qt::Key_Escape, Qt::NoModifier, false); }

void TSoak::AboutAltF4() { AboutKey(Qt::Key_F4, Qt::AltModifier); }

void TSoak::CloseByCall() {
  Closing([this] {
    // Refused only with its window back, as a refused save leaves it.
    if (!Window_->close() && Window_->isVisible()) Violation("close() was refused");
  });
}

// Expects a save and a closed window, however the close was asked for. If the window stays open,
// End has reported it and the run goes on with that window.
void TSoak::Closing(const std::function<void()>& close) {
  Begin("close");
  close();
  TStep step;
  step.Saves = true;
  step.Closes = true;
  // The About box goes with the program; where it stands after the close does not matter.
  AboutShown_ = About_->isVisible();
  End(step);
  if (Window_->isVisible()) return;
  CloseWindow();
  // The next window knows only what the file kept, so the model is cut down to that before the new
  // startup is checked.
  Model_ = Stored(Model_);
  OpenWindow();
}

// The close query runs the program's end: the window hides, the file gets what it lacks, and the
// close goes ahead once that has landed.
void TSoak::SaveQuery() {
  // The flag starts false, so the window is closed only if the query allows it. Otherwise the
  // checks in Closing find it still open.
  Closing([this] {
    bool canClose = false;
    Window_->FormCloseQuery(canClose);
    if (canClose) Window_->close();
  });
}

// Closes the menu by Escape or by hiding it, as a step of its own that must have no other effect.
void TSoak::CloseMenu() {
  if (!Window_->popup1->isVisible()) return;
  Begin("menu closed");
  if (Events_.Chance(50)) QTest::keyClick(Window_->popup1, Qt::Key_Escape);
  else Window_->popup1->hide();
  End({});
}

// Copies the board and settings while the box is up. By the time the checks run, the window may
// have started the next game and cleared the board.
void TSoak::OnBox(TEntry e) {
  if (Window_ && !Building_) {
    e.Board = BoardOf();
    e.Settings = Window_->Settings;
  }
  Log_.push_back(std::move(e));
}

// Records the board the computer moves from, before its stone is down. During construction the
// board cannot be read, so the entry is marked unknown and NextGame accepts it at startup only.
void TSoak::OnTurn() {
  ++Turns_;
  TEntry e{TEntry::Turn};
  if (Building_ || !Window_) {
    e.Known = false;
  } else {
    e.Board = BoardOf();
  }
  Log_.push_back(e);
}

// Needs a window. Cells count from 1, so entry 0 stays zero and comparing whole boards depends on
// the nine cells alone.
TBoard TSoak::BoardOf() {
  TBoard b{};
  for (int c = 1; c <= 9; ++c) b[c] = Window_->Game().Board[c].Owner;
  return b;
}
