#pragma once
// The soak: seeded random input to the real window, and after every input a check of the
// board, the tallies, the menu's marks and the settings file against what the input must have
// done. Events.cpp sends the input, Checks.cpp checks.
#include <QByteArray>
#include <QString>
#include <QtTest/QTest>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Fakes.h"
#include "Model.h"
#include "app/ProgramEnd.h"
#include "ui/AboutBox.h"
#include "ui/MainWindow.h"

class QAction;
class QWidget;

enum class TCause { None, Press, Reset, Startup };

struct TStep {
  TCause Cause = TCause::None;
  int Cell = 0;            // for a press
  bool NameBox = false;    // the name box is asked
  bool Saves = false;      // the settings file is written
  bool MenuOpens = false;  // the popup menu opens
  bool Closes = false;     // the window closes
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

  void Run(long events);

  void Report(long events, std::uint64_t seed, double seconds) const;

  long Violations() const { return Violations_; }

 private:
  // ---- Window lifetime ----

  void OpenWindow();
  void CloseWindow();

  // Makes `w` the active window, as the player's click on it would; the offscreen platform
  // delivers the activation through the event queue.
  void Activate(QWidget* w);

  // ---- Events ----

  struct TKind {
    const char* Name;
    int Weight;
    void (TSoak::*Send)();
    bool NeedsAbout = false;
  };

  void OneEvent();
  QPoint RandomPoint();
  void Press(Qt::MouseButton button, QPoint at);
  void Release(Qt::MouseButton button, QPoint at);
  void MouseLeft();
  void MouseRight();
  void MouseMiddle();
  // What a widget gets of a double click: press, release, then the second press as a
  // double-click event alone, which counts as a press, and its release.
  void MouseDouble();
  void Key(Qt::Key key, Qt::KeyboardModifiers mods, TStep step);
  void KeyDigit();
  void KeyNumpad();
  void KeyArrow();
  void KeyPlace();
  void KeyMenu();
  // Keys the game has no use for: each must leave everything as it was.
  void KeyOther();
  void KeyF1();
  void KeyF2();
  void KeyF3();
  void KeyCtrlU();
  void KeyCtrlP();
  void KeyAltF4();
  void Trigger(QAction* item, TStep step);
  void MenuNewGame();
  void MenuSpieler();
  void MenuKrk();
  void MenuUgu();
  void MenuGerman();
  void MenuEnglish();
  void MenuName();
  void MenuAbout();
  void MenuEnde();
  void AboutKey(Qt::Key key, Qt::KeyboardModifiers mods, bool hides = true);
  void AboutOk();
  // A window manager hands the activation back to the main window when the About box hides.
  // The offscreen platform has none: the hidden box stays Qt's focus window, and asking to
  // activate it again once it shows does nothing. So the soak does what the manager would.
  void AfterAboutHidden();
  void AboutEnter();
  void AboutEscape();
  void AboutAltF4();
  void CloseByCall();

  // Every close is answered with a save; the closed window gives way to a new one that reads
  // the saved file.
  void Closing(const std::function<void()>& close);
  void SaveQuery();
  void CloseMenu();

  // ---- Hooks ----

  // A box shows over the board as it stands.
  void OnBox(TEntry e);
  void OnTurn();
  TBoard BoardOf();

  // ---- Checking ----

  void Violation(const std::string& what);
  void Begin(const char* phase);
  void End(const TStep& step);

  // After a violation the model takes the window's state, so one fault is reported once.
  void Resync();

  // Walks what the window did against what the input must make the game do, in steps.
  void CheckLog(const TStep& step);
  // The next entry of the log if it is of `kind`, taken; a violation otherwise.
  const TEntry* Take(TEntry::TKind kind);
  // The next entry, not taken; null at the end of the log.
  const TEntry* Next() const;
  // The board after a game: bare, or with the computer's opening stone still to come.
  bool NextGame(bool building);
  // The sound (for a win), the result box and the next game.
  bool GameOver(const TBoard& final, TEnd end);
  // A press on `cell`: the refusal of an occupied cell, or the player's stone and what follows.
  bool WalkPress(int cell);
  bool WalkComputerStone();
  bool WalkNameBox();
  // Whether the log holds nothing the step did not call for.
  bool NothingLeft();
  void CheckBoardAfter(const TStep& step);

  // Exactly one new computer stone, on a free cell, and in the strong mode the best one.
  bool CheckComputerStone(const TBoard& before, const TBoard& after);
  bool CheckResult(const TEntry& result, const TBoard& final, TEnd end);
  void CheckWindow(const TStep& step);

  // A save must give back the window's settings from the file; nothing else writes it.
  void CheckFile(bool saves);

  TGenerator Events_;
  TGenerator Answers_;
  TSeededRandom Random_;
  TInstantDialogs Dialogs_;
  TRecordingSound Sound_;
  QString IniPath_;
  std::unique_ptr<TSettingsStore> Store_;  // the run's KRK.Ini, made with each window
  std::unique_ptr<TProgramEnd> End_;       // the run's end, made with each window
  std::unique_ptr<TfrmMain> Window_;
  TfrmAboutBox* About_ = nullptr;  // the window's own
  bool Building_ = false;

  // What the window must show.
  TSettings Model_;
  bool AboutShown_ = false;
  bool FocusShown_ = false;
  int FocusCell_ = 5;
  std::uint32_t TallyBase_ = 0;
  QByteArray FileBytes_;

  // The step in progress, and the walk through its log.
  struct TWalk {
    TBoard Board{};                          // as the walk has come to expect it
    bool ComputerStarts = false;             // as the step began
    std::size_t At = 0;                      // the next entry of the log
    std::optional<TBoard> ComputerToMove{};  // a turn has begun from this board
    bool Ended = false;                      // a game ended, or was abandoned, in the step
  };
  std::vector<TEntry> Log_;
  TWalk Walk_;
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
