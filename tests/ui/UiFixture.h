#pragma once
// A main window on the offscreen platform with its boxes, sound and random numbers faked.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>
#include <atomic>
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "app/ProgramEnd.h"
#include "engine/Geometry.h"
#include "settings/SettingsFile.h"
#include "sound/Sound.h"
#include "support/FakeView.h"
#include "ui/AboutBox.h"
#include "ui/Dialogs.h"
#include "ui/MainWindow.h"

struct TFakeDialogs final : IDialogs {
  struct TBox {
    std::string Kind, Text, Caption;
  };
  std::vector<TBox> Boxes;
  std::deque<std::optional<std::string>> NameAnswers;
  std::function<void()> WhileOpen;  // runs inside every box, as if the player looked at it

  void Information(QWidget*, const std::string& text, const std::string& caption) override {
    Boxes.push_back({"information", text, caption});
    if (WhileOpen) WhileOpen();
  }
  void Error(QWidget*, const std::string& text) override {
    Boxes.push_back({"error", text, "Fehler"});
    if (WhileOpen) WhileOpen();
  }
  void StopError(QWidget*, const std::string& text) override { Boxes.push_back({"stop", text, "Krakelino"}); }
  std::optional<std::string> InputName(QWidget*, const std::string& caption, const std::string& prompt,
                                       const std::string& preset) override {
    Boxes.push_back({"name", prompt + "|" + preset, caption});
    if (NameAnswers.empty()) return std::nullopt;
    auto answer = NameAnswers.front();
    NameAnswers.pop_front();
    return answer;
  }
};

struct TFakeSound final : ISound {
  std::vector<std::string> Played;
  std::function<void()> OnPlay;  // runs as each sound starts
  void Play(const char* name) override {
    Played.emplace_back(name);
    if (OnPlay) OnPlay();
  }
};

// Tells, on any thread, whether the window it watches has been hidden.
class THideWatch final : public QObject {
 public:
  explicit THideWatch(QWidget& window) { window.installEventFilter(this); }
  std::atomic<bool> Hidden = false;

 private:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Hide) Hidden = true;
    return false;
  }
};

class TUiFixture : public ::testing::Test {
 protected:
  QTemporaryDir Home;
  TFakeDialogs Dialogs;
  TFakeSound Sound;
  TScriptedRandom Random;
  std::unique_ptr<TfrmMain> Window;
  TfrmAboutBox* About = nullptr;              // the window's own, made with it here
  TSettingsStore* Store = nullptr;            // a settings store of the test's own, when it hands one in
  std::unique_ptr<TSettingsStore> FileStore;  // otherwise the one on the player's KRK.Ini
  std::unique_ptr<TProgramEnd> End;           // the program's end, made with each window

  TUiFixture() { qputenv("XDG_CONFIG_HOME", Home.path().toUtf8()); }
  ~TUiFixture() override {
    if (Window) Window->hide();
    Window.reset();
    End.reset();
    FileStore.reset();
  }

  QString IniPath() const { return Home.path() + "/" + kSettingsFilePlace; }
  void WriteIni(const QByteArray& bytes) {
    QDir().mkpath(Home.path() + "/krakelino");
    QFile f(IniPath());
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
  }
  QByteArray ReadIni() const {
    QFile f(IniPath());
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }

  // How long the next window's game end waits for its tally (the program's own unless set).
  std::chrono::milliseconds TallyWait = kTallyWait;

  // Creates and shows the window; `script` feeds the random source from the first turn on.
  void Start(std::initializer_list<int> script = {}) {
    Random.Script = script;
    About = nullptr;
    Window.reset();
    End.reset();
    // Each start is a new run of the program, with a store of its own on the file.
    FileStore.reset();
    if (!Store) FileStore = std::make_unique<TSettingsStore>(SettingsFileName());
    TSettingsStore& store = Store ? *Store : *FileStore;
    End = std::make_unique<TProgramEnd>(store);
    Window = std::make_unique<TfrmMain>(TServices{Dialogs, Sound, Random, store, *End, TallyWait});
    About = &Window->AboutBox();
    Window->show();
    Window->activateWindow();
    Window->setFocus();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(Window.get()));
  }

  // Waits, with a bound that only catches a hang, until every save handed to `store` has ended.
  static bool Settled(const TSettingsStore& store) {
    return store.Settled()(TSettingsStore::TClock::now() + std::chrono::seconds(10));
  }

  TGame& Game() { return Window->Game(); }
  int Stones() {
    int n = 0;
    for (int c = 1; c <= 9; ++c) n += Game().Board[c].Owner != 0;
    return n;
  }
  void ClickAt(int x, int y, Qt::MouseButton button = Qt::LeftButton) {
    QTest::mouseClick(Window.get(), button, Qt::NoModifier, QPoint(x, y));
  }
  void ClickCell(int cell) {
    const TSquare square = CellSquare(cell);
    ClickAt(square.Left + square.Size / 2, square.Top + square.Size / 2);
  }
};
