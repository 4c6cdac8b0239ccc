#pragma once
// The game window: the board, the player's presses, the popup menu and its commands.
#include <QAction>
#include <QMenu>
#include <QWidget>
#include <chrono>
#include <functional>
#include <memory>

#include "access/WindowView.h"
#include "engine/Game.h"
#include "engine/Random.h"
#include "engine/Settings.h"
#include "settings/SettingsStore.h"
#include "sound/Sound.h"
#include "ui/Dialogs.h"
#include "ui/HeldKeys.h"
#include "ui/KeyboardPlay.h"
#include "ui/Pictures.h"

class TfrmAboutBox;
class TfrmMain;

// How long a game's end waits, on the UI thread, for its tally to be in KRK.Ini before the
// result box opens anyway (the save goes on behind it): a quick disk takes a few milliseconds,
// a busy one may take seconds, and the player should not wait for that. During play this is the
// one wait of the UI thread for the disk; the program's end waits, hidden, for its save, and the
// session manager's request for a save waits a second at most (app/ProgramEnd.h).
inline constexpr std::chrono::milliseconds kTallyWait{250};

// The program's end as the window meets it: every close of the window asks it first.
// app/ProgramEnd.h holds the end's order.
class IEnd {
 public:
  virtual ~IEnd() = default;
  // The window is asked to close: true when it may close; false when it stays, its save refused
  // and reported.
  virtual bool AtClose(TfrmMain& window) = 0;
};

// What the window uses from outside: the program hands in the real boxes, the SDL sound, the
// clock-seeded random source, the player's KRK.Ini and the program's end; tests hand in their
// own. Each outlives
// the window. Tests may lengthen the tally's wait, so that the shared machine's disk does not
// decide them.
struct TServices {
  IDialogs& Dialogs;
  ISound& Sound;
  IRandom& Random;
  TSettingsStore& SettingsStore;
  IEnd& End;
  std::chrono::milliseconds TallyWait = kTallyWait;
};

class TfrmMain final : public QWidget, public IGameView {
  Q_OBJECT

 public:
  explicit TfrmMain(const TServices& services, QWidget* parent = nullptr);
  ~TfrmMain() override;

  // Components, by their names in the menu's design.
  QMenu* popup1 = nullptr;
  QAction* Spieler = nullptr;
  QAction* N1 = nullptr;
  QAction* Ende = nullptr;
  QAction* KRK = nullptr;
  QAction* N2 = nullptr;
  QAction* NeuesSpiel1 = nullptr;
  QAction* N3 = nullptr;
  QAction* UguModus = nullptr;
  QAction* About = nullptr;
  QAction* lgDeutsch = nullptr;
  QAction* N4 = nullptr;
  QAction* lgEnglisch = nullptr;
  QAction* SpName = nullptr;

  TSettings Settings;
  TGame& Game() { return *Game_; }
  TSettingsStore& SettingsStore() { return Store_; }
  // The About box, made the first time it is asked for.
  TfrmAboutBox& AboutBox();

  // IGameView
  void DrawBackground() override;
  void DrawStone(int index, int x, int y) override;
  void ShowResult(const std::string& text, const std::string& caption) override;
  void PlayWaveResource(const char* name) override;
  void MarkLine(std::uint8_t line) override;

  // Handlers.
  void FormCreate();
  void FormMouseDown(Qt::MouseButton button, int x, int y);
  void FormCloseQuery(bool& canClose);
  void NeuesSpiel1Click();
  void SpNameClick();
  void SpielerClick(QAction* sender);
  void UguModusClick();
  void lgDeutschClick(QAction* sender);
  void AboutClick();
  void EndeClick();
  void UpdateCaptions();

  // The end's first step: every window of the game goes at once, the board's and any box's or
  // menu's, and the display is told now.
  void HideNow();
  // A close's save was refused: the window comes back and shows the report, so that the player
  // can mend the cause and close again.
  void ReportRefusedSave();

  // Opens the popup menu with its top-left corner at `global`.
  void OpenMenu(const QPoint& global);

  int LastColumn = 0;
  int LastRow = 0;

  // What the screen-reader code reads of the window.
  const IWindowView& View() const;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  void FormPaint(QPainter& canvas);
  // Hands what has been painted to the display without waiting for it.
  void SendDrawing();
  // A press on `cell` by mouse or key: the player's stone, or the refusal when occupied.
  void PressCell(std::uint8_t cell);
  bool ShortcutKey(const QKeyEvent& event);
  void SetMarks();
  // The one way a command changes Settings (the name, who starts, the mode, the language):
  // `change` is applied, and the settings it leaves are saved in the background, silently.
  void ChangeSettings(const std::function<void(TSettings&)>& change);
  QAction* MenuItem(const char* name, bool separator = false);

  IDialogs& Dialogs_;
  ISound& Sound_;
  TSettingsStore& Store_;
  IEnd& End_;
  const std::chrono::milliseconds TallyWait_;
  std::unique_ptr<TGame> Game_;
  TPictures Pictures_;
  std::unique_ptr<TfrmAboutBox> frmAboutBox_;
  bool Painted_ = false;
  TKeyboardPlay Keyboard_;
  // The keys whose press the board took.
  THeldKeys HeldKeys_;
  class TView;
  std::unique_ptr<TView> View_;
};
