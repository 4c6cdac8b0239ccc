// The settings store: saves in the background, one at a time and in order with the saves at
// once, nothing when nothing changed, and none lost at the store's or the program's end.
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QFile>
#include <QTemporaryDir>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <thread>

#include "KillLoop.h"
#include "settings/SettingsFile.h"
#include "settings/SettingsIni.h"
#include "settings/SettingsStore.h"
#include "support/GatedSave.h"

extern char** environ;

namespace {

using namespace std::chrono_literals;

// Runs the kill-loop helper with `option`; its process id.
pid_t StartHelper(const std::string& fileName, const char* option) {
  char* args[] = {const_cast<char*>(KRK_KILL_HELPER), const_cast<char*>(fileName.c_str()), const_cast<char*>(option),
                  nullptr};
  pid_t child = 0;
  return posix_spawn(&child, KRK_KILL_HELPER, nullptr, nullptr, args, environ) == 0 ? child : 0;
}

class SettingsStore : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(Dir.isValid()); }
  std::string FileName() const { return QFile::encodeName(Dir.filePath("KRK.Ini")).toStdString(); }
  TSettings OnDisk() const {
    TSettings s;
    LoadSettings(s, FileName());
    return s;
  }
  bool Exists() const { return QFile::exists(Dir.filePath("KRK.Ini")); }

  QTemporaryDir Dir;
};

// While a save is being written, later settings wait; of several only the latest is written.
TEST_F(SettingsStore, WritesOnlyTheLatestOfTheSettingsThatWaited) {
  TGatedSave save(FileName());
  TSettingsStore store(FileName(), std::ref(save));
  TSettings loaded;
  store.LoadSettings(loaded);

  save.Shut();
  store.SaveLater(KillLoopSettings(1));
  ASSERT_TRUE(save.WaitBegun(1));
  store.SaveLater(KillLoopSettings(2));
  store.SaveLater(KillLoopSettings(3));
  EXPECT_FALSE(store.WaitIdle(0ms)) << "idle with a save held at the gate";
  save.Open();
  ASSERT_TRUE(store.WaitIdle(10s));
  EXPECT_EQ(save.Begun(), (std::vector<TSettings>{KillLoopSettings(1), KillLoopSettings(3)}));
  EXPECT_EQ(OnDisk(), KillLoopSettings(3));
}

// A save at once (the close) comes after the save in progress and takes the place of those
// waiting, which are older: none of them is written after it.
TEST_F(SettingsStore, ASaveAtOnceIsNeverFollowedByAnOlderOne) {
  TGatedSave save(FileName());
  TSettingsStore store(FileName(), std::ref(save));
  save.Shut();
  store.SaveLater(KillLoopSettings(1));
  ASSERT_TRUE(save.WaitBegun(1));
  store.SaveLater(KillLoopSettings(2));
  ASSERT_TRUE(store.Waiting());

  bool saved = false;
  std::thread closing([&] { saved = store.SaveSettings(KillLoopSettings(3)); });
  // Bounded poll: the save at once has taken over the waiting settings.
  for (int i = 0; i < 10000 && store.Waiting(); ++i) std::this_thread::sleep_for(1ms);
  EXPECT_FALSE(store.Waiting());
  save.Open();
  closing.join();
  ASSERT_TRUE(store.WaitIdle(10s));
  EXPECT_TRUE(saved);
  EXPECT_EQ(save.Begun(), (std::vector<TSettings>{KillLoopSettings(1), KillLoopSettings(3)}));
  EXPECT_EQ(OnDisk(), KillLoopSettings(3));

  // And settings handed over later are newer again: they are written.
  store.SaveLater(KillLoopSettings(4));
  ASSERT_TRUE(store.WaitIdle(10s));
  EXPECT_EQ(OnDisk(), KillLoopSettings(4));
}

// Nothing is written while the settings are what the file holds, as loaded or as last saved;
// a refused save does not count as saved, so the same settings are tried again.
TEST_F(SettingsStore, WritesNothingWhenNothingChangedSinceTheLastSave) {
  ASSERT_TRUE(SaveSettings(KillLoopSettings(1), FileName()));
  TGatedSave save(FileName());
  TSettingsStore store(FileName(), std::ref(save));
  TSettings loaded;
  store.LoadSettings(loaded);
  ASSERT_EQ(loaded, KillLoopSettings(1));

  struct TStep {
    TSettings Settings;
    bool Refused;
    std::size_t SavesAfter;
  };
  const TStep steps[] = {
      {KillLoopSettings(1), false, 0},  // as loaded
      {KillLoopSettings(2), false, 1},  //
      {KillLoopSettings(2), false, 1},  // as saved
      {KillLoopSettings(3), true, 2},   // refused ...
      {KillLoopSettings(3), false, 3},  // ... so tried again
      {KillLoopSettings(3), false, 3},
  };
  for (const TStep& step : steps) {
    SCOPED_TRACE(step.SavesAfter);
    save.Refuse(step.Refused);
    store.SaveLater(step.Settings);
    ASSERT_TRUE(store.WaitIdle(10s));
    EXPECT_EQ(save.Begun().size(), step.SavesAfter);
  }
  EXPECT_EQ(OnDisk(), KillLoopSettings(3));
  // The save at once writes even what is on disk already: the run that closes last decides.
  ASSERT_TRUE(store.SaveSettings(KillLoopSettings(3)));
  EXPECT_EQ(save.Begun().size(), 4u);
}

// The wait for the settings handed over last ends once their new file is in place, before the
// folder's sync; at its bound while the new file is still being written, and the save goes on.
TEST_F(SettingsStore, TheWaitForTheFileEndsOnceTheNewFileIsInPlaceOrAtItsBound) {
  struct TCase {
    const char* Disk;
    bool SlowFile;    // held before the new file is written
    bool SlowFolder;  // held once it is in place
    std::chrono::milliseconds Bound;
    bool Written;
  };
  const TCase cases[] = {
      {"quick", false, false, 1min, true},
      {"slow to sync the folder", false, true, 1min, true},
      {"slow to write the file", true, false, 20ms, false},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Disk);
    QFile::remove(Dir.filePath("KRK.Ini"));
    TGatedSave save(FileName());
    TSettingsStore store(FileName(), std::ref(save));
    EXPECT_TRUE(store.WaitWritten(0ms)) << "nothing handed over yet";
    if (c.SlowFile) save.Shut();
    if (c.SlowFolder) save.ShutSync();
    store.SaveLater(KillLoopSettings(5));
    EXPECT_EQ(store.WaitWritten(c.Bound), c.Written);
    EXPECT_EQ(Exists(), c.Written);
    if (c.Written) {
      EXPECT_EQ(OnDisk(), KillLoopSettings(5));
    }
    if (c.SlowFile || c.SlowFolder) {
      EXPECT_FALSE(store.WaitIdle(0ms)) << "the wait lasted until the save's end";
    }
    save.Open();
    save.OpenSync();
    ASSERT_TRUE(store.WaitIdle(10s));
    EXPECT_EQ(OnDisk(), KillLoopSettings(5)) << "the save did not go on";
    // Handed over again, they are what the file holds: nothing to wait for.
    store.SaveLater(KillLoopSettings(5));
    EXPECT_TRUE(store.WaitWritten(10min));
    EXPECT_EQ(save.Begun().size(), 1u);
  }
}

// A refused save ends the wait for the file at once, false, instead of leaving it to its bound:
// the refusal is final until the next change. A save at once is waited for as well.
TEST_F(SettingsStore, ARefusedSaveEndsTheWaitForTheFileAtOnce) {
  TGatedSave save(FileName());
  TSettingsStore store(FileName(), std::ref(save));
  save.Shut();
  save.Refuse(true);
  store.SaveLater(KillLoopSettings(1));

  std::mutex mutex;
  std::condition_variable changed;
  std::optional<bool> written;
  std::thread waiter([&] {
    const bool w = store.WaitWritten(std::chrono::hours(1));
    std::lock_guard lock(mutex);
    written = w;
    changed.notify_all();
  });
  ASSERT_TRUE(save.WaitBegun(1));
  save.Open();
  bool ended = false;
  {
    std::unique_lock lock(mutex);
    ended = changed.wait_for(lock, 60s, [&] { return written.has_value(); });
  }
  // A wait that was not ended: settings in the file let it go.
  save.Refuse(false);
  if (!ended) store.SaveSettings(KillLoopSettings(1));
  waiter.join();
  EXPECT_TRUE(ended) << "the refusal left the wait to its bound";
  EXPECT_EQ(written, std::optional<bool>(false));
  EXPECT_FALSE(Exists());

  save.Refuse(true);
  EXPECT_FALSE(store.SaveSettings(KillLoopSettings(2)));
  EXPECT_FALSE(store.WaitWritten(std::chrono::hours(1)));
  save.Refuse(false);
  EXPECT_TRUE(store.SaveSettings(KillLoopSettings(3)));
  EXPECT_TRUE(store.WaitWritten(0ms));
}

// The end of the store, and the end of the program by exit() without it (as the X11 platform
// ends it when the connection breaks), wait for the settings handed over last.
TEST_F(SettingsStore, TheEndWaitsForTheLastSettingsHandedOver) {
  {
    TSettingsStore store(FileName());
    store.SaveLater(KillLoopSettings(7));
  }
  EXPECT_EQ(OnDisk(), KillLoopSettings(7));

  const pid_t child = StartHelper(FileName(), "--exit");
  ASSERT_GT(child, 0);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << "status " << status;
  EXPECT_EQ(OnDisk(), KillLoopSettings(8));
}

// A save under way when the store ends is never cut while the disk answers, also when it takes
// longer than the 3 s the end once gave it (a sync of 10 s is no rare thing on a busy USB stick);
// what a stale new file it would leave the next start removes. Here the save's disk answers
// after 4 s.
TEST_F(SettingsStore, TheEndWaitsForASlowSaveThatIsStillAnswering) {
  TGatedSave gate(FileName());
  std::thread opener;
  {
    TSettingsStore store(FileName(), std::ref(gate));
    gate.Shut();
    store.SaveLater(KillLoopSettings(4));
    ASSERT_TRUE(gate.WaitBegun(1));
    opener = std::thread([&] {
      std::this_thread::sleep_for(4s);
      gate.Open();
    });
  }
  EXPECT_EQ(OnDisk(), KillLoopSettings(4));
  opener.join();

  const std::string stale = FileName() + ".Ab3dE9.new";
  QFile file(QString::fromStdString(stale));
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.close();
  TSettingsStore next(FileName());
  TSettings loaded;
  next.LoadSettings(loaded);
  EXPECT_EQ(loaded, KillLoopSettings(4));
  EXPECT_FALSE(QFile::exists(QString::fromStdString(stale))) << "the start left a cut save's new file";
}

}  // namespace
