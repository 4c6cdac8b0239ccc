// Seeded random play against the real window on the offscreen platform. Every input is drawn
// from one generator, and so are the computer's numbers, so a seed replays the whole run.
// After every input the board, the tallies, the menu's marks and the settings file are
// checked against what the input must have done.
//
//   soak [--seed N] [--events N]
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/Game.h"
#include "engine/Geometry.h"
#include "settings/SettingsFile.h"
#include "settings/SettingsIni.h"
#include "support/RulesOracle.h"
#include "text/Cp1252.h"
#include "text/StringTable.h"
#include "ui/AboutBox.h"
#include "ui/Dialogs.h"
#include "ui/MainWindow.h"
#include "ui/Sound.h"

namespace {

// ---- Random numbers ----------------------------------------------------------------------

// SplitMix64: small, fast and the same on every platform, unlike the standard distributions.
class TGenerator {
 public:
  explicit TGenerator(std::uint64_t seed) : State_(seed) {}
  std::uint64_t Next() {
    std::uint64_t z = (State_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  // Uniform from `low` to `high`, both included, without modulo bias.
  std::int64_t Range(std::int64_t low, std::int64_t high) {
    const std::uint64_t span = static_cast<std::uint64_t>(high - low) + 1;
    if (span == 0) return static_cast<std::int64_t>(Next());
    const std::uint64_t limit = UINT64_MAX - UINT64_MAX % span;
    std::uint64_t x;
    do x = Next();
    while (x >= limit);
    return low + static_cast<std::int64_t>(x % span);
  }
  bool Chance(int percent) { return Range(1, 100) <= percent; }

 private:
  std::uint64_t State_;
};

// ---- What the window did, in order -------------------------------------------------------

using TBoard = Rules::TOwners;

struct TEntry {
  enum TKind { Turn, Result, Refusal, Sound, Name, Stop };
  explicit TEntry(TKind kind) : Kind(kind) {}
  TKind Kind;
  bool Known = true;  // false for a turn taken while the window is still being built
  TBoard Board{};
  std::string Text, Caption;  // the result's; for the name box the preset and the answer
  bool Answered = false;      // the name box: OK rather than cancel
  TSettings Settings;         // at the moment of a result
};

const char* KindName(TEntry::TKind kind) {
  switch (kind) {
    case TEntry::Turn: return "a computer turn";
    case TEntry::Result: return "a result box";
    case TEntry::Refusal: return "an occupied-cell box";
    case TEntry::Sound: return "a sound";
    case TEntry::Name: return "the name box";
    case TEntry::Stop: return "a refused-save box";
  }
  return "?";
}

std::string BoardText(const TBoard& b) {
  std::string s;
  for (int c = 1; c <= 9; ++c) {
    s += b[c] == 0 ? '.' : b[c] == kPlayerStone ? 'P' : static_cast<char>('0' + b[c]);
    if (c % 3 == 0 && c < 9) s += '/';
  }
  return s;
}

bool IsComputer(std::uint8_t owner) { return Rules::SideOf(owner) == Rules::TSide::Computer; }

enum class TEnd { None, PlayerWins, ComputerWins, Draw };

TEnd EndOf(const TBoard& b) {
  switch (Rules::Winner(b)) {
    case Rules::TSide::Player: return TEnd::PlayerWins;
    case Rules::TSide::Computer: return TEnd::ComputerWins;
    case Rules::TSide::Nobody: break;
  }
  return Rules::Full(b) ? TEnd::Draw : TEnd::None;
}

// The name as the settings file gives it back: blanks around a value are not kept.
std::string Stored(std::string name) {
  const auto blank = [](char c) { return c == ' ' || c == '\t'; };
  while (!name.empty() && blank(name.back())) name.pop_back();
  std::size_t lead = 0;
  while (lead < name.size() && blank(name[lead])) ++lead;
  return name.substr(lead);
}
TSettings Stored(TSettings s) {
  s.PlayerName = Stored(s.PlayerName);
  return s;
}

std::string SettingsText(const TSettings& s) {
  std::size_t shown = std::min<std::size_t>(s.PlayerName.size(), 40);
  while (shown < s.PlayerName.size() && (s.PlayerName[shown] & 0xC0) == 0x80) ++shown;  // whole characters
  return "lang " + std::to_string(s.Language) + " start " + std::to_string(s.ComputerStarts) + " strong " +
         std::to_string(s.StrongMode) + " wins " + std::to_string(s.PlayerWins) + "/" +
         std::to_string(s.ComputerWins) + "/" + std::to_string(s.Draws) + " name[" +
         std::to_string(s.PlayerName.size()) + "] \"" + s.PlayerName.substr(0, shown) + "\"";
}

// ---- The window's services ---------------------------------------------------------------

class TSoak;

// The computer's numbers from the run's seed; Reseed marks the start of a computer turn.
class TSeededRandom final : public IRandom {
 public:
  TSeededRandom(std::uint64_t seed, std::function<void()> onTurn) : Gen_(seed), OnTurn_(std::move(onTurn)) {}
  void Reseed() override { OnTurn_(); }
  int Draw(int low, int high) override {
    if (low > high) {
      BadRange = "Draw(" + std::to_string(low) + ", " + std::to_string(high) + ")";
      return low;
    }
    return static_cast<int>(Gen_.Range(low, high));
  }
  std::string BadRange;

 private:
  TGenerator Gen_;
  std::function<void()> OnTurn_;
};

struct TRecordingSound final : ISound {
  std::function<void(const char*)> OnPlay;
  std::map<std::string, long> Plays;
  void Play(const char* name) override {
    ++Plays[name];
    OnPlay(name);
  }
};

char32_t RandomCharacter(TGenerator& g) {
  switch (g.Range(0, 11)) {
    case 0: case 1: case 2: case 3: return static_cast<char32_t>(g.Range(0x20, 0x7E));  // '=', ';', '[' among them
    case 4: return U' ';
    case 5: return static_cast<char32_t>(g.Range(0xA0, 0xFF));
    case 6: return Cp1252ToUnicode(static_cast<unsigned char>(g.Range(0x80, 0x9F)));  // the euro sign and its row
    case 7: {
      const char32_t controls[] = {0x00, 0x09, 0x0A, 0x0D, 0x1B, 0x1F, 0x7F, 0x80, 0x81, 0x8D, 0x9F};
      return controls[g.Range(0, 10)];
    }
    case 8: return static_cast<char32_t>(g.Range(0x100, 0x7FF));  // Latin Extended and beyond
    case 9: {
      char32_t c;
      do c = static_cast<char32_t>(g.Range(0x800, 0xFFFD));
      while (c >= 0xD800 && c <= 0xDFFF);
      return c;
    }
    case 10: return static_cast<char32_t>(g.Range(0x10000, 0x10FFFF));
    default: return static_cast<char32_t>(g.Range(0x2010, 0x2122));  // quotes, dashes, the trade mark
  }
}

std::string Utf8(const std::u32string& s) {
  return QString::fromUcs4(s.data(), static_cast<qsizetype>(s.size())).toStdString();
}

// Answers every box at once. The name box types a random text the way the real one takes
// it: what the file cannot hold never gets in, and the line stops at 255 characters.
class TInstantDialogs final : public IDialogs {
 public:
  TInstantDialogs(TGenerator& gen, std::function<void(TEntry)> log) : Gen_(gen), Log_(std::move(log)) {}

  void Information(QWidget*, const std::string& text, const std::string& caption) override {
    TEntry e{TEntry::Result};
    e.Text = text;
    e.Caption = caption;
    Log_(e);
  }
  void Error(QWidget*, const std::string& text) override {
    TEntry e{TEntry::Refusal};
    e.Text = text;
    Log_(e);
  }
  void StopError(QWidget*, const std::string& text) override {
    TEntry e{TEntry::Stop};
    e.Text = text;
    Log_(e);
  }
  std::optional<std::string> InputName(QWidget*, const std::string&, const std::string&,
                                       const std::string& preset) override {
    TEntry e{TEntry::Name};
    e.Caption = preset;
    std::optional<std::string> answer;
    const int how = static_cast<int>(Gen_.Range(1, 100));
    if (how <= 15) {
      // cancelled
    } else if (how <= 25) {
      answer = preset;  // OK on the name as it stood
    } else {
      std::u32string typed, taken;
      const int length = static_cast<int>(Gen_.Range(0, 300));
      for (int i = 0; i < length; ++i) typed += RandomCharacter(Gen_);
      if (Gen_.Chance(10)) typed = U"  " + typed + U"  ";
      for (char32_t c : typed)
        if (IsNameCharacter(c) && taken.size() < 255) taken += c;
      answer = Utf8(taken);
    }
    e.Answered = answer.has_value();
    if (answer) e.Text = *answer;
    Log_(e);
    return answer;
  }

 private:
  TGenerator& Gen_;
  std::function<void(TEntry)> Log_;
};

// ---- The soak ----------------------------------------------------------------------------

enum class TCause { None, Press, Reset, Startup };

struct TStep {
  TCause Cause = TCause::None;
  int Cell = 0;           // for a press
  bool NameBox = false;   // the name box is asked
  bool Saves = false;     // the settings file is written
  bool MenuOpens = false; // the popup menu opens
  bool Closes = false;    // the window closes
};

class TSoak {
 public:
  TSoak(std::uint64_t seed, QString iniPath)
      : Events_(seed),
        Answers_(seed ^ 0xA5A5A5A5A5A5A5A5ull),
        Random_(seed ^ 0x5A5A5A5A5A5A5A5Aull, [this] { OnTurn(); }),
        Dialogs_(Answers_, [this](TEntry e) { OnBox(std::move(e)); }),
        IniPath_(std::move(iniPath)) {
    Sound_.OnPlay = [this](const char* name) {
      TEntry e{TEntry::Sound};
      e.Text = name;
      Log_.push_back(e);
    };
  }

  ~TSoak() { CloseWindow(); }

  void Run(long events) {
    Model_ = ReadSettings({});
    OpenWindow();
    for (Event_ = 1; Event_ <= events; ++Event_) OneEvent();
  }

  void Report(long events, std::uint64_t seed, double seconds) const {
    std::printf("soak: seed %llu, %ld events, %.1f s\n", static_cast<unsigned long long>(seed), events, seconds);
    std::printf("events by kind:\n");
    for (const auto& [kind, n] : Kinds_) std::printf("  %-18s %ld\n", kind.c_str(), n);
    std::printf("games finished: %ld (player %ld, computer %ld, draws %ld)\n", Results_, PlayerWins_,
                ComputerWins_, Draws_);
    std::printf("computer turns: %ld; occupied-cell refusals: %ld; names entered: %ld\n", Turns_, Refusals_,
                NamesTaken_);
    std::printf("sounds played:");
    for (const auto& [name, n] : Sound_.Plays) std::printf(" %s %ld", name.c_str(), n);
    std::printf("\nwindows opened: %ld; settings saved and read back: %ld\n", Windows_, Saves_);
    std::printf("violations: %ld\n", Violations_);
    for (const std::string& v : FirstViolations_) std::printf("  %s\n", v.c_str());
    if (Violations_ > static_cast<long>(FirstViolations_.size()))
      std::printf("  ... and %ld more\n", Violations_ - static_cast<long>(FirstViolations_.size()));
  }

  long Violations() const { return Violations_; }

 private:
  // ---- Window lifetime ----

  void OpenWindow() {
    Building_ = true;
    Begin("startup");
    Window_ = std::make_unique<TfrmMain>(TServices{&Dialogs_, &Sound_, &Random_});
    Building_ = false;
    About_ = std::make_unique<TfrmAboutBox>(Window_->Settings, Window_.get());
    Window_->SetAboutBox(About_.get());
    Window_->show();
    Activate(Window_.get());
    ++Windows_;
    AboutShown_ = false;
    FocusShown_ = false;
    FocusCell_ = 5;
    End({TCause::Startup});
  }

  void CloseWindow() {
    if (!Window_) return;
    Window_->hide();
    About_.reset();
    Window_.reset();
  }

  // Makes `w` the active window, as the player's click on it would; the offscreen platform
  // delivers the activation through the event queue.
  void Activate(QWidget* w) {
    if (QApplication::activeWindow() == w) return;
    Phase_ = "activation";
    w->activateWindow();
    for (int i = 0; i < 50 && QApplication::activeWindow() != w; ++i) QCoreApplication::processEvents();
    if (QApplication::activeWindow() != w) Violation("the window " + w->objectName().toStdString() + " cannot be activated");
  }

  // ---- Events ----

  struct TKind {
    const char* Name;
    int Weight;
    void (TSoak::*Send)();
    bool NeedsAbout = false;
  };

  void OneEvent() {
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
      if ((r -= k.Weight) > 0) continue;
      Kind_ = k.Name;
      ++Kinds_[k.Name];
      (this->*k.Send)();
      return;
    }
  }

  QPoint RandomPoint() {
    return {static_cast<int>(Events_.Range(-50, kBoardSize + 50)), static_cast<int>(Events_.Range(-50, kBoardSize + 50))};
  }

  void Press(Qt::MouseButton button, QPoint at) {
    Begin("press");
    QTest::mousePress(Window_.get(), button, Qt::NoModifier, at);
    FocusShown_ = false;
    End(button == Qt::LeftButton ? TStep{TCause::Press, CellAt(at.x(), at.y())} : TStep{});
  }
  void Release(Qt::MouseButton button, QPoint at) {
    Begin("release");
    QTest::mouseRelease(Window_.get(), button, Qt::NoModifier, at);
    TStep step;
    step.MenuOpens = button == Qt::RightButton && QRect(0, 0, kBoardSize, kBoardSize).contains(at);  // only over the window
    End(step);
    if (button == Qt::RightButton) CloseMenu();
  }

  void MouseLeft() {
    const QPoint at = RandomPoint();
    Press(Qt::LeftButton, at);
    Release(Qt::LeftButton, Events_.Chance(80) ? at : RandomPoint());
  }
  void MouseRight() {
    const QPoint at = RandomPoint();
    Press(Qt::RightButton, at);
    Release(Qt::RightButton, at);
  }
  void MouseMiddle() {
    const QPoint at = RandomPoint();
    Press(Qt::MiddleButton, at);
    Release(Qt::MiddleButton, at);
  }
  // What a widget gets of a double click: press, release, then the second press as a
  // double-click event alone, which counts as a press, and its release.
  void MouseDouble() {
    const QPoint at = RandomPoint();
    Press(Qt::LeftButton, at);
    Release(Qt::LeftButton, at);
    Begin("double click");
    QTest::mouseDClick(Window_.get(), Qt::LeftButton, Qt::NoModifier, at);
    FocusShown_ = false;
    End(TStep{TCause::Press, CellAt(at.x(), at.y())});
    Release(Qt::LeftButton, at);
  }

  void Key(Qt::Key key, Qt::KeyboardModifiers mods, TStep step) {
    Activate(Window_.get());
    Begin("key");
    QTest::keyClick(Window_.get(), key, mods);
    End(step);
  }

  void KeyDigit() {
    const int digit = static_cast<int>(Events_.Range(1, 9));
    FocusShown_ = true;
    FocusCell_ = digit;
    Key(static_cast<Qt::Key>(Qt::Key_0 + digit), Qt::NoModifier, {TCause::Press, digit});
  }
  void KeyNumpad() {
    const int digit = static_cast<int>(Events_.Range(1, 9));
    const int cell = digit >= 7 ? digit - 6 : digit <= 3 ? digit + 6 : digit;  // 7 8 9 the top row
    FocusShown_ = true;
    FocusCell_ = cell;
    Key(static_cast<Qt::Key>(Qt::Key_0 + digit), Qt::KeypadModifier, {TCause::Press, cell});
  }
  void KeyArrow() {
    const Qt::Key keys[] = {Qt::Key_Left, Qt::Key_Right, Qt::Key_Up, Qt::Key_Down};
    const int which = static_cast<int>(Events_.Range(0, 3));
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
  void KeyPlace() {
    const int which = static_cast<int>(Events_.Range(0, 2));
    const Qt::Key key = which == 0 ? Qt::Key_Space : which == 1 ? Qt::Key_Return : Qt::Key_Enter;
    const Qt::KeyboardModifiers mods = which == 2 ? Qt::KeypadModifier : Qt::NoModifier;
    TStep step;
    if (FocusShown_) step = {TCause::Press, FocusCell_};
    FocusShown_ = true;
    Key(key, mods, step);
  }
  void KeyMenu() {
    TStep step;
    step.MenuOpens = true;
    Key(Qt::Key_Menu, Qt::NoModifier, step);
    CloseMenu();
  }
  // Keys the game has no use for: each must leave everything as it was.
  void KeyOther() {
    const std::pair<Qt::Key, Qt::KeyboardModifiers> keys[] = {
        {Qt::Key_0, Qt::NoModifier},       {Qt::Key_0, Qt::KeypadModifier},  {Qt::Key_5, Qt::ShiftModifier},
        {Qt::Key_5, Qt::ControlModifier},  {Qt::Key_3, Qt::AltModifier},     {Qt::Key_A, Qt::NoModifier},
        {Qt::Key_Escape, Qt::NoModifier},  {Qt::Key_Tab, Qt::NoModifier},    {Qt::Key_F4, Qt::NoModifier},
        {Qt::Key_F5, Qt::NoModifier},      {Qt::Key_U, Qt::NoModifier},      {Qt::Key_Space, Qt::ShiftModifier},
        {Qt::Key_Left, Qt::ControlModifier}, {Qt::Key_Menu, Qt::ShiftModifier}, {Qt::Key_P, Qt::AltModifier},
    };
    const auto& [key, mods] = keys[Events_.Range(0, std::size(keys) - 1)];
    Key(key, mods, {});
  }

  void KeyF1() { Key(Qt::Key_F1, Qt::NoModifier, {TCause::Reset}); }
  void KeyF2() {
    Model_.ComputerStarts = false;
    Key(Qt::Key_F2, Qt::NoModifier, {TCause::Reset});
  }
  void KeyF3() {
    Model_.ComputerStarts = true;
    Key(Qt::Key_F3, Qt::NoModifier, {TCause::Reset});
  }
  void KeyCtrlU() {
    Model_.StrongMode = !Model_.StrongMode;
    Key(Qt::Key_U, Qt::ControlModifier, {});
  }
  void KeyCtrlP() {
    AboutShown_ = true;
    Key(Qt::Key_P, Qt::ControlModifier, {});
  }
  void KeyAltF4() {
    Activate(Window_.get());
    Closing([this] { QTest::keyClick(Window_.get(), Qt::Key_F4, Qt::AltModifier); });
  }

  void Trigger(QAction* item, TStep step) {
    Begin("menu");
    item->trigger();
    End(step);
  }
  void MenuNewGame() { Trigger(Window_->NeuesSpiel1, {TCause::Reset}); }
  void MenuSpieler() {
    Model_.ComputerStarts = false;
    Trigger(Window_->Spieler, {TCause::Reset});
  }
  void MenuKrk() {
    Model_.ComputerStarts = true;
    Trigger(Window_->KRK, {TCause::Reset});
  }
  void MenuUgu() {
    Model_.StrongMode = !Model_.StrongMode;
    Trigger(Window_->UguModus, {});
  }
  void MenuGerman() {
    Model_.Language = 0;
    Trigger(Window_->lgDeutsch, {});
  }
  void MenuEnglish() {
    Model_.Language = 30;
    Trigger(Window_->lgEnglisch, {});
  }
  void MenuName() {
    TStep step;
    step.NameBox = true;
    Trigger(Window_->SpName, step);
  }
  void MenuAbout() {
    AboutShown_ = true;
    Trigger(Window_->About, {});
  }
  void MenuEnde() {
    Closing([this] { Window_->Ende->trigger(); });
  }

  void AboutKey(Qt::Key key, Qt::KeyboardModifiers mods) {
    Activate(About_.get());
    Begin("about key");
    QTest::keyClick(About_.get(), key, mods);
    AboutShown_ = false;
    End({});
    AfterAboutHidden();
  }
  void AboutOk() {
    Begin("about OK");
    QTest::mouseClick(About_->OKButton, Qt::LeftButton);
    AboutShown_ = false;
    End({});
    AfterAboutHidden();
  }
  // A window manager hands the activation back to the main window when the About box hides.
  // The offscreen platform has none: the hidden box stays Qt's focus window, and asking to
  // activate it again once it shows does nothing. So the soak does what the manager would.
  void AfterAboutHidden() { Activate(Window_.get()); }
  void AboutEnter() { AboutKey(Qt::Key_Return, Qt::NoModifier); }
  void AboutEscape() { AboutKey(Qt::Key_Escape, Qt::NoModifier); }
  void AboutAltF4() { AboutKey(Qt::Key_F4, Qt::AltModifier); }

  void CloseByCall() {
    Closing([this] {
      if (!Window_->close()) Violation("close() was refused");
    });
  }

  // Every close is answered with a save; the closed window gives way to a new one that reads
  // the saved file.
  void Closing(const std::function<void()>& close) {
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
    Model_ = Stored(Model_);
    OpenWindow();
  }

  void SaveQuery() {
    Begin("save query");
    bool canClose = false;
    Window_->FormCloseQuery(canClose);
    if (!canClose) Violation("the close query refused to close");
    TStep step;
    step.Saves = true;
    End(step);
  }

  void CloseMenu() {
    if (!Window_->popup1->isVisible()) return;
    Begin("menu closed");
    if (Events_.Chance(50))
      QTest::keyClick(Window_->popup1, Qt::Key_Escape);
    else
      Window_->popup1->hide();
    End({});
  }

  // ---- Hooks ----

  // A box shows over the board as it stands.
  void OnBox(TEntry e) {
    if (Window_ && !Building_) {
      e.Board = BoardOf();
      e.Settings = Window_->Settings;
    }
    Log_.push_back(std::move(e));
  }

  void OnTurn() {
    ++Turns_;
    TEntry e{TEntry::Turn};
    if (Building_ || !Window_) {
      e.Known = false;
    } else {
      e.Board = BoardOf();
    }
    Log_.push_back(e);
  }

  TBoard BoardOf() {
    TBoard b{};
    for (int c = 1; c <= 9; ++c) b[c] = Window_->Game().Board[c].Owner;
    return b;
  }

  // ---- Checking ----

  void Violation(const std::string& what) {
    ++Violations_;
    if (FirstViolations_.size() < 12)
      FirstViolations_.push_back("event #" + std::to_string(Event_) + " (" + Kind_ + ", " + Phase_ + "): " + what);
    Broken_ = true;
  }

  void Begin(const char* phase) {
    Phase_ = phase;
    Log_.clear();
    Before_ = Window_ && !Building_ ? BoardOf() : TBoard{};
    Broken_ = false;
  }

  void End(const TStep& step) {
    QCoreApplication::processEvents();
    CheckLog(step);
    CheckWindow(step);
    CheckFile(step.Saves);
    if (!Random_.BadRange.empty()) {
      Violation("the computer asked for " + Random_.BadRange);
      Random_.BadRange.clear();
    }
    if (Broken_) Resync();
  }

  // After a violation the model takes the window's state, so one fault is reported once.
  void Resync() {
    Model_ = Window_->Settings;
    AboutShown_ = About_->isVisible();
    FocusShown_ = Window_->FocusMarkShown();
    FocusCell_ = Window_->FocusCell();
    const TSettings& s = Window_->Settings;
    TallyBase_ = static_cast<std::uint32_t>(s.PlayerWins) + static_cast<std::uint32_t>(s.ComputerWins) +
                 static_cast<std::uint32_t>(s.Draws) - static_cast<std::uint32_t>(Results_);
  }

  // Walks what the window did against what the input must make the game do.
  void CheckLog(const TStep& step) {
    std::size_t at = 0;
    TBoard cur = Before_;
    std::optional<TBoard> computerToMove;  // a turn has begun from this board
    bool ended = false;
    const bool computerStarts = Model_.ComputerStarts;

    const auto take = [&](TEntry::TKind kind) -> const TEntry* {
      if (at < Log_.size() && Log_[at].Kind == kind) return &Log_[at++];
      Violation(std::string("expected ") + KindName(kind) + ", saw " +
                (at < Log_.size() ? KindName(Log_[at].Kind) : "nothing") + " (board before " + BoardText(Before_) +
                ", now " + BoardText(BoardOf()) + ")");
      return nullptr;
    };
    // The board after a game: bare, or with the computer's opening stone still to come.
    const auto nextGame = [&](bool building) -> bool {
      cur = TBoard{};
      if (!computerStarts) return true;
      const TEntry* turn = take(TEntry::Turn);
      if (!turn) return false;
      if (turn->Known ? turn->Board != cur : !building) {
        Violation("the opening turn starts from " + BoardText(turn->Board) + ", not a bare board");
        return false;
      }
      computerToMove = cur;
      return true;
    };
    const auto gameOver = [&](const TBoard& final, TEnd end) -> bool {
      if (end == TEnd::PlayerWins || end == TEnd::ComputerWins) {
        const TEntry* sound = take(TEntry::Sound);
        if (!sound) return false;
        const char* want = end == TEnd::PlayerWins ? "SND_SHIT" : "SND_FUNKY";
        if (sound->Text != want) Violation("sound " + sound->Text + " instead of " + want);
      }
      const TEntry* result = take(TEntry::Result);
      if (!result) return false;
      if (!CheckResult(*result, final, end)) return false;
      ended = true;
      return nextGame(false);
    };

    switch (step.Cause) {
      case TCause::None: break;
      case TCause::Reset: ended = true; if (!nextGame(false)) return; break;
      case TCause::Startup: ended = true; if (!nextGame(true)) return; break;
      case TCause::Press: {
        const int c = step.Cell;
        if (cur[c] != 0) {
          const TEntry* refusal = take(TEntry::Refusal);
          if (!refusal) return;
          ++Refusals_;
          const std::string want = LoadText(Model_.Language, 20) + std::string(kLineBreak) + LoadText(Model_.Language, 21);
          if (refusal->Text != want) Violation("the occupied-cell box says \"" + refusal->Text + "\"");
          break;
        }
        cur[c] = kPlayerStone;
        if (const TEnd end = EndOf(cur); end != TEnd::None) {
          // The player's stone ended the game: the computer must not answer it.
          if (at < Log_.size() && Log_[at].Kind == TEntry::Turn && Log_[at].Known && Log_[at].Board == cur) {
            Violation("the computer answered the stone that ended the game " + BoardText(cur));
            return;
          }
          if (!gameOver(cur, end)) return;
          break;
        }
        const TEntry* turn = take(TEntry::Turn);
        if (!turn) return;
        if (turn->Board != cur) {
          Violation("the computer's turn starts from " + BoardText(turn->Board) + ", not " + BoardText(cur));
          return;
        }
        if (at < Log_.size() && (Log_[at].Kind == TEntry::Sound || Log_[at].Kind == TEntry::Result)) {
          // The computer's stone ended the game; the result box shows the final position.
          const std::size_t r = Log_[at].Kind == TEntry::Sound ? at + 1 : at;
          if (r >= Log_.size() || Log_[r].Kind != TEntry::Result) {
            take(TEntry::Result);
            return;
          }
          const TBoard final = Log_[r].Board;
          if (!CheckComputerStone(cur, final)) return;
          const TEnd end = EndOf(final);
          if (end != TEnd::ComputerWins && end != TEnd::Draw) {
            Violation("a result box after the computer's stone on the open board " + BoardText(final));
            return;
          }
          if (!gameOver(final, end)) return;
        } else {
          computerToMove = cur;
        }
        break;
      }
    }

    if (step.NameBox) {
      const TEntry* name = take(TEntry::Name);
      if (!name) return;
      if (name->Caption != Model_.PlayerName) Violation("the name box is preset with \"" + name->Caption + "\"");
      if (name->Answered) {
        Model_.PlayerName = name->Text;
        ++NamesTaken_;
      }
    }
    if (at < Log_.size()) {
      Violation(std::string("nothing called for ") + KindName(Log_[at].Kind) +
                (Log_[at].Kind == TEntry::Stop ? ": " + Log_[at].Text : std::string()) + " on board " +
                BoardText(Log_[at].Board));
      return;
    }

    const TBoard now = BoardOf();
    if (computerToMove) {
      if (!CheckComputerStone(*computerToMove, now)) return;
      if (EndOf(now) != TEnd::None) Violation("the game is over on " + BoardText(now) + " without a result box");
    } else if (now != cur) {
      Violation("the board is " + BoardText(now) + ", expected " + BoardText(cur));
    }
    if (ended && Window_->Game().Running && step.Cause != TCause::Startup)
      Violation("Running stays set on the fresh board " + BoardText(now));
  }

  // Exactly one new computer stone, on a free cell, and in the strong mode the best one.
  bool CheckComputerStone(const TBoard& before, const TBoard& after) {
    int placed = 0, cell = 0;
    for (int c = 1; c <= 9; ++c) {
      if (before[c] == after[c]) continue;
      if (before[c] != 0 || !IsComputer(after[c])) {
        Violation("the computer's turn changed cell " + std::to_string(c) + ": " + BoardText(before) + " -> " +
                  BoardText(after));
        return false;
      }
      ++placed;
      cell = c;
    }
    if (placed != 1) {
      Violation("the computer placed " + std::to_string(placed) + " stones: " + BoardText(before) + " -> " +
                BoardText(after));
      return false;
    }
    if (!Model_.StrongMode) return true;
    // Cells that complete a line of two of the computer's (wins), or of the player's (blocks).
    std::vector<int> wins, blocks, good;
    for (int l = 1; l <= 8; ++l) {
      const Rules::TLine line = Rules::Line(before, l);
      if (line.Computer == 2 && line.FreeCell) wins.push_back(line.FreeCell);
      if (line.Player == 2 && line.FreeCell) blocks.push_back(line.FreeCell);
    }
    for (int c : Rules::kCornersAndCentre)
      if (before[c] == 0) good.push_back(c);
    const auto in = [cell](const std::vector<int>& v) { return std::find(v.begin(), v.end(), cell) != v.end(); };
    const char* missed = !wins.empty()     ? (in(wins) ? nullptr : "a win")
                         : !blocks.empty() ? (in(blocks) ? nullptr : "a block")
                         : !good.empty()   ? (in(good) ? nullptr : "a corner or the centre")
                                           : nullptr;
    if (missed) {
      Violation(std::string("the strong computer missed ") + missed + ": " + BoardText(before) + " -> " +
                BoardText(after));
      return false;
    }
    return true;
  }

  bool CheckResult(const TEntry& result, const TBoard& final, TEnd end) {
    if (result.Board != final) {
      Violation("the result box shows over " + BoardText(result.Board) + ", not the final " + BoardText(final));
      return false;
    }
    TSettings want = Model_;
    std::string caption;
    unsigned headline = 0;
    const auto raise = [](std::int32_t& t) { t = static_cast<std::int32_t>(static_cast<std::uint32_t>(t) + 1u); };
    switch (end) {
      case TEnd::PlayerWins: raise(want.PlayerWins), caption = Model_.PlayerName + "!", headline = 22, ++PlayerWins_; break;
      case TEnd::ComputerWins: raise(want.ComputerWins), caption = "Krakelino!", headline = 26, ++ComputerWins_; break;
      default: raise(want.Draws), caption = LoadText(Model_.Language, 28), headline = 27, ++Draws_; break;
    }
    ++Results_;
    const TSettings& got = result.Settings;
    if (got.PlayerWins != want.PlayerWins || got.ComputerWins != want.ComputerWins || got.Draws != want.Draws)
      Violation("a finished game (" + BoardText(final) + ") left the tallies at " + SettingsText(got) +
                ", expected " + SettingsText(want));
    if (result.Caption != caption) Violation("the result box is captioned \"" + result.Caption + "\"");
    if (result.Text.rfind(LoadText(Model_.Language, headline), 0) != 0)
      Violation("the result box says \"" + result.Text + "\"");
    Model_.PlayerWins = got.PlayerWins;
    Model_.ComputerWins = got.ComputerWins;
    Model_.Draws = got.Draws;
    return true;
  }

  void CheckWindow(const TStep& step) {
    TfrmMain& w = *Window_;
    const TGame& g = w.Game();
    // The board and its lines.
    int stones = 0, playerStones = 0;
    for (int c = 1; c <= 9; ++c) {
      const std::uint8_t owner = g.Board[c].Owner;
      if (owner > 4) Violation("cell " + std::to_string(c) + " holds owner " + std::to_string(owner));
      stones += owner != 0;
      playerStones += owner == kPlayerStone;
    }
    if (g.MoveCount != stones)
      Violation("MoveCount " + std::to_string(g.MoveCount) + " with " + std::to_string(stones) + " stones");
    const TBoard board = BoardOf();
    for (int l = 1; l <= 8; ++l) {
      for (int i = 0; i < 3; ++i)
        if (const int c = g.Lines[l].Cells[i]; c != Rules::kLines[l - 1][i])
          Violation("line " + std::to_string(l) + " lists cell " + std::to_string(c));
      const Rules::TLine want = Rules::Line(board, l);
      if (g.Lines[l].PlayerCount != want.Player || g.Lines[l].ComputerCount != want.Computer)
        Violation("line " + std::to_string(l) + " counts " + std::to_string(g.Lines[l].PlayerCount) + "/" +
                  std::to_string(g.Lines[l].ComputerCount) + " on " + BoardText(board));
    }
    if (stones == 0 && g.Running) Violation("Running on a bare board");
    if (playerStones > 0 && !g.Running) Violation("not Running with the player's stones on the board");
    if (g.Moved()) Violation("the computer's move flag stays set between turns");

    // The settings, the menu's marks and captions.
    if (!(w.Settings == Model_)) Violation("settings " + SettingsText(w.Settings) + ", expected " + SettingsText(Model_));
    const TSettings& s = w.Settings;
    const std::uint32_t sum = static_cast<std::uint32_t>(s.PlayerWins) + static_cast<std::uint32_t>(s.ComputerWins) +
                              static_cast<std::uint32_t>(s.Draws);
    if (sum - TallyBase_ != static_cast<std::uint32_t>(Results_))
      Violation("the tallies add up to " + std::to_string(sum - TallyBase_) + " after " + std::to_string(Results_) +
                " result boxes");
    if (w.Spieler->isChecked() == w.KRK->isChecked() || w.KRK->isChecked() != s.ComputerStarts)
      Violation("marks Spieler " + std::to_string(w.Spieler->isChecked()) + " KRK " + std::to_string(w.KRK->isChecked()));
    if (w.lgDeutsch->isChecked() == w.lgEnglisch->isChecked() || w.lgEnglisch->isChecked() != (s.Language != 0))
      Violation("marks lgDeutsch " + std::to_string(w.lgDeutsch->isChecked()) + " lgEnglisch " +
                std::to_string(w.lgEnglisch->isChecked()));
    if (w.UguModus->isChecked() != s.StrongMode) Violation("the UguModus mark differs from the mode");
    const QString spieler = QString::fromStdString(s.PlayerName + LoadText(s.Language, 3)) + "\tF2";
    if (w.Spieler->text() != spieler) Violation("Spieler reads \"" + w.Spieler->text().toStdString() + "\"");
    if (w.NeuesSpiel1->text() != QString::fromStdString(LoadText(s.Language, 1)) + "\tF1")
      Violation("NeuesSpiel1 reads \"" + w.NeuesSpiel1->text().toStdString() + "\"");

    // The rest of the window.
    if (w.isVisible() == step.Closes) Violation(std::string("the window is ") + (step.Closes ? "still open" : "closed"));
    if (w.popup1->isVisible() != step.MenuOpens)
      Violation(std::string("the popup menu is ") + (step.MenuOpens ? "closed" : "open"));
    if (About_->isVisible() != AboutShown_)
      Violation(std::string("the About box is ") + (AboutShown_ ? "hidden" : "shown"));
    if (w.FocusMarkShown() != FocusShown_ || (FocusShown_ && w.FocusCell() != FocusCell_))
      Violation("focus mark " + std::to_string(w.FocusMarkShown()) + " on " + std::to_string(w.FocusCell()) +
                ", expected " + std::to_string(FocusShown_) + " on " + std::to_string(FocusCell_));
  }

  // A save must give back the window's settings from the file; nothing else writes it.
  void CheckFile(bool saves) {
    QFile file(IniPath_);
    const QByteArray bytes = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    const bool changed = bytes != FileBytes_;
    FileBytes_ = bytes;
    if (!saves) {
      if (changed) Violation("the settings file was written");
      return;
    }
    if (!QFile::exists(IniPath_)) {
      Violation("no settings file after a save");
      return;
    }
    ++Saves_;
    const TSettings want = Stored(Model_);
    const TSettings read = ReadSettings(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
    TSettings loaded;
    LoadSettings(loaded, IniPath_);
    if (!(read == want)) Violation("the file reads back as " + SettingsText(read) + ", saved " + SettingsText(want));
    else if (!(loaded == want)) Violation("the file loads as " + SettingsText(loaded) + ", saved " + SettingsText(want));
  }

  TGenerator Events_;
  TGenerator Answers_;
  TSeededRandom Random_;
  TInstantDialogs Dialogs_;
  TRecordingSound Sound_;
  QString IniPath_;
  std::unique_ptr<TfrmMain> Window_;
  std::unique_ptr<TfrmAboutBox> About_;
  bool Building_ = false;

  // What the window must show.
  TSettings Model_;
  bool AboutShown_ = false;
  bool FocusShown_ = false;
  int FocusCell_ = 5;
  std::uint32_t TallyBase_ = 0;
  QByteArray FileBytes_;

  // The step in progress.
  std::vector<TEntry> Log_;
  TBoard Before_{};
  std::string Phase_ = "startup";
  bool Broken_ = false;

  // Figures.
  long Event_ = 0;
  std::string Kind_ = "startup";
  std::map<std::string, long> Kinds_;
  long Results_ = 0, PlayerWins_ = 0, ComputerWins_ = 0, Draws_ = 0;
  long Turns_ = 0, Refusals_ = 0, NamesTaken_ = 0, Windows_ = 0, Saves_ = 0;
  long Violations_ = 0;
  std::vector<std::string> FirstViolations_;
};

// Qt's own messages, counted and shown once at the end: the offscreen platform repeats its
// few complaints (no raise(), no keyboard grab) thousands of times.
std::map<std::string, long> QtMessages;
void CountMessage(QtMsgType, const QMessageLogContext&, const QString& message) { ++QtMessages[message.toStdString()]; }

}  // namespace

int main(int argc, char** argv) {
  std::uint64_t seed = static_cast<std::uint64_t>(std::chrono::system_clock::now().time_since_epoch().count());
  long events = 100000;
  for (int i = 1; i < argc; ++i) {
    const bool hasValue = i + 1 < argc;
    if (!std::strcmp(argv[i], "--seed") && hasValue) {
      seed = std::strtoull(argv[++i], nullptr, 10);
    } else if (!std::strcmp(argv[i], "--events") && hasValue) {
      events = std::strtol(argv[++i], nullptr, 10);
    } else {
      std::fprintf(stderr, "usage: soak [--seed N] [--events N]\n");
      return 2;
    }
  }
  std::printf("soak: seed %llu\n", static_cast<unsigned long long>(seed));
  std::fflush(stdout);

  QTemporaryDir home;
  if (!home.isValid()) {
    std::fprintf(stderr, "soak: no temporary folder\n");
    return 2;
  }
  qputenv("XDG_CONFIG_HOME", home.path().toUtf8());
  qputenv("QT_QPA_PLATFORM", "offscreen");
  qInstallMessageHandler(CountMessage);
  QApplication app(argc, argv);
  QApplication::setQuitOnLastWindowClosed(false);
  const QString iniPath = SettingsFilePath();
  if (!iniPath.startsWith(home.path())) {
    std::fprintf(stderr, "soak: the settings file %s lies outside the temporary folder\n", qPrintable(iniPath));
    return 2;
  }

  const auto started = std::chrono::steady_clock::now();
  TSoak soak(seed, iniPath);
  soak.Run(events);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  soak.Report(events, seed, seconds);
  for (const auto& [message, n] : QtMessages) std::printf("qt said %ld times: %s\n", n, message.c_str());
  return soak.Violations() == 0 ? 0 : 1;
}
