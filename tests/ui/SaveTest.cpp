// The run is saved as it is played: every change of Settings that the player would miss reaches
// KRK.Ini in the background, a refusal during play stays silent until the close, and the close
// hides the window at once, has all seven saved, waits for them and reports a refusal.
#include <QDir>
#include <QFile>
#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

#include "UiFixture.h"
#include "settings/SettingsIni.h"
#include "settings/SettingsStore.h"
#include "support/GatedSave.h"

namespace {

using namespace std::chrono_literals;

// Lets `gate` go on once `watch` has seen the window hide; or after a minute, so that a test
// fails instead of hanging. Records how many saves had begun by then.
std::thread OpenOnceHidden(THideWatch& watch, TGatedSave& gate, std::size_t& begunWhenHidden) {
  return std::thread([&] {
    for (int i = 0; i < 60000 && !watch.Hidden; ++i) std::this_thread::sleep_for(1ms);
    begunWhenHidden = gate.Begun().size();
    gate.Open();
  });
}

class SaveTest : public TUiFixture {
 protected:
  // The window goes before the store it was given.
  ~SaveTest() override {
    if (Window) Window->hide();
    Window.reset();
  }
  // The window's saves go through a gated save, which records them.
  TGatedSave& UseGatedSave() {
    Gate = std::make_unique<TGatedSave>(StoreFileName());
    GatedStore = std::make_unique<TSettingsStore>(StoreFileName(), std::ref(*Gate));
    Store = GatedStore.get();
    return *Gate;
  }
  // The settings as the file holds them, once the saves in the background are done.
  TSettings Saved() {
    EXPECT_TRUE(Settled(Window->SettingsStore())) << "the save in the background did not end";
    const QByteArray bytes = ReadIni();
    return ReadSettings(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
  }
  // Plain mode, the computer on the first free cell: the player wins the middle row.
  void PlayerWinsAGame() {
    ClickCell(4);
    ClickCell(5);
    ClickCell(6);
  }
  std::string StoreFileName() const { return QFile::encodeName(IniPath()).toStdString(); }
  // Makes the configuration folder's path run through a regular file: nothing can be written
  // there, not even as root. Or mends it again.
  void BlockTheFolder(bool blocked) {
    QDir(Home.path() + "/blocker").removeRecursively();
    QFile::remove(Home.path() + "/blocker");
    if (!blocked) return;
    QFile blocker(Home.path() + "/blocker");
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
  }

  std::unique_ptr<TGatedSave> Gate;
  std::unique_ptr<TSettingsStore> GatedStore;
};

// After each command that changes the name, who starts, the mode or the language, and at every
// game's end, the file holds what the window holds; a game's tally is there while its result
// box is still open, before the player has closed it.
TEST_F(SaveTest, EveryChangeThePlayerWouldMissIsSavedDuringPlay) {
  Start();
  int tallyWhileOpen = -1;
  Dialogs.WhileOpen = [&] { tallyWhileOpen = Saved().PlayerWins; };
  struct TStep {
    const char* What;
    std::function<void()> Do;
  };
  const TStep steps[] = {
      {"the mode", [&] { Window->UguModus->trigger(); }},
      {"a game's end", [&] { PlayerWinsAGame(); }},
      {"the computer starts", [&] { Window->KRK->trigger(); }},
      {"the player starts", [&] { Window->Spieler->trigger(); }},
      {"English", [&] { Window->lgEnglisch->trigger(); }},
      {"German", [&] { Window->lgDeutsch->trigger(); }},
      {"the name",
       [&] {
         Dialogs.NameAnswers.push_back("Zora");
         Window->SpName->trigger();
       }},
  };
  QByteArray before = ReadIni();
  for (const TStep& step : steps) {
    SCOPED_TRACE(step.What);
    step.Do();
    EXPECT_EQ(Saved(), Window->Settings);
    EXPECT_NE(ReadIni(), before) << "nothing was written";
    before = ReadIni();
  }
  EXPECT_EQ(tallyWhileOpen, 1);
  EXPECT_EQ(Window->Settings.PlayerName, "Zora");
  for (const auto& box : Dialogs.Boxes) EXPECT_NE(box.Kind, "stop");
}

// The result box opens once the game's tally is in the file, even while the folder's sync is
// still going on; a disk that takes longer than the window's bound to write the new file does
// not hold the box back, and the save goes on behind it.
TEST_F(SaveTest, TheResultBoxOpensOnceTheTallyIsInTheFileOrAtTheBound) {
  struct TCase {
    const char* Disk;
    bool SlowFile;    // the new file's write is held until the box shows
    bool SlowFolder;  // the save is held from the moment the new file is in place
    bool LongBound;   // a bound that only a hang reaches, so that the disk's speed cannot count
    int TallyWhileOpen;
  };
  const TCase cases[] = {
      {"quick", false, false, true, 1},
      {"slow to sync the folder", false, true, true, 1},
      {"slow to write the file", true, false, false, 0},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Disk);
    QFile::remove(IniPath());
    TGatedSave& save = UseGatedSave();
    TallyWait = c.LongBound ? 10min : kTallyWait;
    Start();
    Window->UguModus->trigger();  // the plain mode, for PlayerWinsAGame
    ASSERT_TRUE(Settled(*Store));
    if (c.SlowFile) save.Shut();
    if (c.SlowFolder) save.ShutSync();
    int tallyWhileOpen = -1;
    bool savingWhileOpen = false;
    std::atomic<bool> shown = false;
    Dialogs.WhileOpen = [&] {
      const QByteArray bytes = ReadIni();
      tallyWhileOpen =
          ReadSettings(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size()))).PlayerWins;
      savingWhileOpen = !Store->Settled()(TSettingsStore::TClock::now());
      shown = true;
    };
    // Lets the held save go on once the box has shown; or, when the box waits for it, after a
    // minute, so that the test fails instead of hanging.
    bool timedOut = false;
    std::thread opener([&] {
      for (int i = 0; i < 60000 && !shown; ++i) std::this_thread::sleep_for(1ms);
      timedOut = !shown;
      save.Open();
      save.OpenSync();
    });
    PlayerWinsAGame();
    opener.join();
    ASSERT_TRUE(shown);
    EXPECT_FALSE(timedOut) << "the box waited for the held save";
    EXPECT_EQ(tallyWhileOpen, c.TallyWhileOpen);
    // A folder slow to sync is still syncing behind the open box: the gate held it until then.
    if (c.SlowFile) {
      EXPECT_TRUE(savingWhileOpen) << "the box waited until the save's end";
    }
    EXPECT_EQ(Saved().PlayerWins, 1) << "the save did not go on";
    Dialogs.WhileOpen = nullptr;
    Window.reset();
  }
}

// Commands that leave Settings as the file holds them write nothing during play; a change is
// written, and so is the change back. Nor does the close write what the file holds already.
TEST_F(SaveTest, NothingIsWrittenWhenNothingChanged) {
  TGatedSave& save = UseGatedSave();
  TSettingsStore& store = *Store;
  Start();
  struct TStep {
    const char* What;
    std::function<void()> Do;
    std::size_t SavesAfter;
  };
  const TStep steps[] = {
      {"a new game", [&] { Window->NeuesSpiel1->trigger(); }, 0},
      {"the About box", [&] { Window->About->trigger(); }, 0},
      {"the name box cancelled", [&] { Window->SpName->trigger(); }, 0},
      {"the same name",
       [&] {
         Dialogs.NameAnswers.push_back(Window->Settings.PlayerName);
         Window->SpName->trigger();
       },
       0},
      {"the player starts, as before", [&] { Window->Spieler->trigger(); }, 0},
      {"German, as before", [&] { Window->lgDeutsch->trigger(); }, 0},
      {"the mode changed", [&] { Window->UguModus->trigger(); }, 1},
      {"the mode changed back", [&] { Window->UguModus->trigger(); }, 2},
      {"a new game again", [&] { Window->NeuesSpiel1->trigger(); }, 2},
  };
  for (const TStep& step : steps) {
    SCOPED_TRACE(step.What);
    step.Do();
    ASSERT_TRUE(Settled(store));
    EXPECT_EQ(save.Begun().size(), step.SavesAfter);
  }
  Window->close();
  ASSERT_TRUE(Settled(store));
  EXPECT_TRUE(QTest::qWaitFor([&] { return !Window->isVisible(); }, 10000));
  EXPECT_EQ(save.Begun().size(), 2u) << "the close wrote what the file held";
}

// The close hides the window at once, before its save: with a save under way, held at the
// gate, the window has gone while the close's newer settings still wait for the writer. Once the
// disk answers, both land in order, and the close returns with its save landed, having shown
// nothing.
TEST_F(SaveTest, TheCloseHidesAtOnceAndClosesOnceItsSaveLanded) {
  TGatedSave& save = UseGatedSave();
  TSettingsStore& store = *Store;
  Start();
  save.Shut();
  Window->UguModus->trigger();
  ASSERT_TRUE(save.WaitBegun(1));
  Window->Settings.Draws = 7;
  THideWatch watch(*Window);
  std::size_t begunWhenHidden = 0;
  std::thread opener = OpenOnceHidden(watch, save, begunWhenHidden);
  Window->close();
  opener.join();
  EXPECT_EQ(begunWhenHidden, 1u) << "the window hid only once the close's save had begun";
  EXPECT_FALSE(Window->isVisible());
  const QByteArray bytes = ReadIni();
  EXPECT_EQ(ReadSettings(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size()))).Draws, 7)
      << "the close returned before its save had landed";
  ASSERT_TRUE(Settled(store));
  EXPECT_EQ(Saved().Draws, 7);
  EXPECT_EQ(save.Begun().size(), 2u);
  EXPECT_TRUE(Dialogs.Boxes.empty());
}

// A save refused during play shows no box, in the middle of a game or at its end; the next
// change tries again. The close reports a refusal once its save has been refused, and brings the
// window back.
TEST_F(SaveTest, ARefusedSaveDuringPlayShowsNoBoxUntilTheClose) {
  qputenv("XDG_CONFIG_HOME", (Home.path() + "/blocker/config").toUtf8());
  const std::string file = (Home.path() + "/blocker/config/").toStdString() + kSettingsFilePlace;
  BlockTheFolder(true);
  Start();
  Window->UguModus->trigger();
  PlayerWinsAGame();
  ASSERT_TRUE(Settled(Window->SettingsStore()));
  ASSERT_EQ(Dialogs.Boxes.size(), 1u);
  EXPECT_EQ(Dialogs.Boxes[0].Kind, "information");

  BlockTheFolder(false);
  Window->KRK->trigger();
  ASSERT_TRUE(Settled(Window->SettingsStore()));
  TSettings stored;
  LoadSettings(stored, file);
  EXPECT_EQ(stored, Window->Settings) << "the next change did not save all of it";
  EXPECT_EQ(stored.PlayerWins, 1);

  BlockTheFolder(true);
  Window->Spieler->trigger();
  ASSERT_TRUE(Settled(Window->SettingsStore()));
  EXPECT_EQ(Dialogs.Boxes.size(), 1u);
  Window->close();
  EXPECT_TRUE(QTest::qWaitFor([&] { return Dialogs.Boxes.size() >= 2; }, 10000));
  ASSERT_EQ(Dialogs.Boxes.size(), 2u);
  EXPECT_EQ(Dialogs.Boxes[1].Kind, "stop");
  EXPECT_EQ(Dialogs.Boxes[1].Text, "nach KRK.Ini kann nicht geschrieben werden.");
  EXPECT_TRUE(Window->isVisible()) << "the player can mend the cause and close again";
}

// The close comes while a save of older settings is still being written: its save waits for that
// one, and then writes the newest; the older settings, and those that waited behind them, never
// land after it.
TEST_F(SaveTest, TheCloseIsNeverOverwrittenByAnOlderSave) {
  TGatedSave& save = UseGatedSave();
  TSettingsStore& store = *Store;
  Start();
  save.Shut();
  Window->UguModus->trigger();  // being written, held at the gate
  ASSERT_TRUE(save.WaitBegun(1));
  Window->KRK->trigger();  // waits behind it
  Window->UguModus->trigger();
  const TSettings newest = Window->Settings;

  // Lets the held save go on once the close has begun: whether the writer takes the waiting
  // settings before the close's, or the close's take their place, the newest land last.
  THideWatch watch(*Window);
  std::size_t begunWhenHidden = 0;
  std::thread opener = OpenOnceHidden(watch, save, begunWhenHidden);
  Window->close();
  opener.join();
  ASSERT_TRUE(Settled(store));
  QCoreApplication::processEvents();
  EXPECT_FALSE(Window->isVisible());
  const std::vector<TSettings> begun = save.Begun();
  ASSERT_EQ(begun.size(), 2u);
  EXPECT_FALSE(begun[0].StrongMode);
  EXPECT_EQ(begun[1], newest);
  EXPECT_EQ(Saved(), newest);
}

}  // namespace
