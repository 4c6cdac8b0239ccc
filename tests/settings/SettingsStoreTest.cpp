// The settings store: saves in the background, one at a time and in order, nothing during play
// when nothing changed, the file as it is read at the end, a save landing joined rather than
// written again, and none lost at the program's end.
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QFile>
#include <QTemporaryDir>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <functional>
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
  using TLanding = TSettingsStore::TLanding;
  void SetUp() override { ASSERT_TRUE(Dir.isValid()); }
  std::string FileName() const { return QFile::encodeName(Dir.filePath("KRK.Ini")).toStdString(); }
  TSettings OnDisk() const {
    TSettings s;
    LoadSettings(s, FileName());
    return s;
  }
  bool Exists() const { return QFile::exists(Dir.filePath("KRK.Ini")); }
  static TSettingsStore::TClock::time_point In(std::chrono::milliseconds bound) {
    return TSettingsStore::TClock::now() + bound;
  }
  // Waits, with a bound that only catches a hang, until every save handed over has ended.
  static bool Settled(const TSettingsStore& store) { return store.Settled()(In(10s)); }

  QTemporaryDir Dir;
};

// While a save is being written, later settings wait; of several only the latest is written,
// and its landing ends the wait for those it took the place of.
TEST_F(SettingsStore, WritesOnlyTheLatestOfTheSettingsThatWaited) {
  TGatedSave save(FileName());
  TSettingsStore store(FileName(), std::ref(save));
  TSettings loaded;
  store.LoadSettings(loaded);

  save.Shut();
  store.SaveLater(KillLoopSettings(1));
  ASSERT_TRUE(save.WaitBegun(1));
  const auto second = store.SaveLater(KillLoopSettings(2));
  const auto third = store.SaveLater(KillLoopSettings(3));
  EXPECT_FALSE(store.Settled()(In(0ms))) << "settled with a save held at the gate";
  EXPECT_EQ(store.Wait(second, In(0ms)), TLanding::Pending);
  save.Open();
  EXPECT_EQ(store.Wait(second, In(10s)), TLanding::Landed);
  EXPECT_EQ(store.Wait(third, In(0ms)), TLanding::Landed);
  EXPECT_EQ(save.Begun(), (std::vector<TSettings>{KillLoopSettings(1), KillLoopSettings(3)}));
  EXPECT_EQ(OnDisk(), KillLoopSettings(3));
}

// The end's save comes after the save in progress and takes the place of those waiting, which
// are older: none of them is written after it.
TEST_F(SettingsStore, TheEndsSaveIsNeverFollowedByAnOlderOne) {
  TGatedSave save(FileName());
  TSettingsStore store(FileName(), std::ref(save));
  save.Shut();
  store.SaveLater(KillLoopSettings(1));
  ASSERT_TRUE(save.WaitBegun(1));
  store.SaveLater(KillLoopSettings(2));
  const auto end = store.SaveAtEnd(KillLoopSettings(3));
  save.Open();
  EXPECT_EQ(store.Wait(end, In(10s)), TLanding::Landed);
  EXPECT_EQ(save.Begun(), (std::vector<TSettings>{KillLoopSettings(1), KillLoopSettings(3)}));
  EXPECT_EQ(OnDisk(), KillLoopSettings(3));

  // And settings handed over later are newer again: they are written.
  EXPECT_EQ(store.Wait(store.SaveLater(KillLoopSettings(4)), In(10s)), TLanding::Landed);
  EXPECT_EQ(OnDisk(), KillLoopSettings(4));
}

// During play nothing is written while the settings are what the file holds, as loaded or as
// last saved; a refused save does not count as saved, so the same settings are tried again.
TEST_F(SettingsStore, WritesNothingDuringPlayWhenNothingChangedSinceTheLastSave) {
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
    EXPECT_EQ(store.Wait(store.SaveLater(step.Settings), In(10s)), step.Refused ? TLanding::Refused : TLanding::Landed);
    EXPECT_EQ(save.Begun().size(), step.SavesAfter);
  }
  EXPECT_EQ(OnDisk(), KillLoopSettings(3));
}

// The end reads the file as it is then: it writes, all seven, when another run has changed
// the file since this one last saw it, when the file is gone or holds the settings otherwise
// than a save writes them; it writes nothing when the file holds them as a save would.
TEST_F(SettingsStore, TheEndWritesWhenTheFileAsItIsNowLacksTheSettings) {
  const TSettings ours = KillLoopSettings(3);  // the computer starts: Start=1
  struct TCase {
    const char* File;
    std::function<void(const std::string&)> Leave;
    bool Writes;
  };
  const TCase cases[] = {
      {"as this run saved it", [&](const std::string& f) { ASSERT_TRUE(SaveSettings(ours, f)); }, false},
      {"changed by another run", [](const std::string& f) { ASSERT_TRUE(SaveSettings(KillLoopSettings(4), f)); }, true},
      {"removed", [](const std::string& f) { ASSERT_TRUE(QFile::remove(QString::fromStdString(f))); }, true},
      {"with a key written by hand",
       [](const std::string& f) {
         QFile file(QString::fromStdString(f));
         ASSERT_TRUE(file.open(QIODevice::ReadOnly));
         QByteArray bytes = file.readAll();
         file.close();
         bytes.replace("Start=1", "Start=5");  // reads as true, but a save writes 1
         ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
         file.write(bytes);
       },
       true},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.File);
    ASSERT_TRUE(SaveSettings(ours, FileName()));
    TGatedSave save(FileName());
    TSettingsStore store(FileName(), std::ref(save));
    TSettings loaded;
    store.LoadSettings(loaded);
    EXPECT_EQ(store.Wait(store.SaveLater(loaded), In(10s)), TLanding::Landed);
    c.Leave(FileName());
    EXPECT_EQ(store.Wait(store.SaveAtEnd(loaded), In(10s)), TLanding::Landed);
    EXPECT_EQ(save.Begun().size(), c.Writes ? 1u : 0u);
    EXPECT_EQ(loaded, ours);
    EXPECT_EQ(OnDisk(), ours);
    TSettings read;
    EXPECT_TRUE(LoadSettings(read, FileName())) << "the file does not hold them as a save writes them";
  }
}

// A save of the same settings that is landing already is joined, not written again: an end
// right after a game waits for the tally's save alone. Once its new file is in place, the end
// has landed, though the folder's sync goes on.
TEST_F(SettingsStore, TheEndJoinsASaveOfTheSameSettingsThatIsLanding) {
  TGatedSave save(FileName());
  TSettingsStore store(FileName(), std::ref(save));
  save.Shut();
  store.SaveLater(KillLoopSettings(5));
  ASSERT_TRUE(save.WaitBegun(1));
  const auto end = store.SaveAtEnd(KillLoopSettings(5));
  const auto again = store.SaveAtEnd(KillLoopSettings(5));  // a second request to end
  EXPECT_EQ(store.Wait(end, In(0ms)), TLanding::Pending);
  save.ShutSync();
  save.Open();
  ASSERT_TRUE(save.WaitReplaced(1));
  EXPECT_EQ(store.Wait(again, In(10s)), TLanding::Landed);
  const auto late = store.SaveAtEnd(KillLoopSettings(5));  // joins it in place
  EXPECT_EQ(store.Wait(late, In(0ms)), TLanding::Landed);
  save.OpenSync();
  ASSERT_TRUE(Settled(store));
  EXPECT_EQ(save.Begun().size(), 1u) << "written twice";
  EXPECT_EQ(OnDisk(), KillLoopSettings(5));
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
    EXPECT_EQ(store.Wait(0, In(0ms)), TLanding::Landed) << "nothing handed over yet";
    if (c.SlowFile) save.Shut();
    if (c.SlowFolder) save.ShutSync();
    const auto ticket = store.SaveLater(KillLoopSettings(5));
    EXPECT_EQ(store.Wait(ticket, In(c.Bound)) == TLanding::Landed, c.Written);
    EXPECT_EQ(Exists(), c.Written);
    if (c.Written) {
      EXPECT_EQ(OnDisk(), KillLoopSettings(5));
    }
    // A folder slow to sync holds neither wait: the file is in place (the gate holds the save
    // until it is opened below). A file slow to write holds both.
    if (c.SlowFile) {
      EXPECT_FALSE(store.Settled()(In(0ms))) << "the wait lasted until the save's end";
    }
    save.Open();
    save.OpenSync();
    ASSERT_TRUE(Settled(store));
    EXPECT_EQ(OnDisk(), KillLoopSettings(5)) << "the save did not go on";
    // Handed over again, they are what the file holds: nothing to wait for.
    EXPECT_EQ(store.Wait(store.SaveLater(KillLoopSettings(5)), In(10min)), TLanding::Landed);
    EXPECT_EQ(save.Begun().size(), 1u);
  }
}

// A refused save ends the wait for the file at once, refused, instead of leaving it to its
// bound: the refusal is final until the next change. The end's save is waited for as well.
TEST_F(SettingsStore, ARefusedSaveEndsTheWaitForTheFileAtOnce) {
  TGatedSave save(FileName());
  TSettingsStore store(FileName(), std::ref(save));
  save.Shut();
  save.Refuse(true);
  const auto ticket = store.SaveLater(KillLoopSettings(1));

  std::mutex mutex;
  std::condition_variable changed;
  std::optional<TLanding> landing;
  std::thread waiter([&] {
    const TLanding l = store.Wait(ticket, In(std::chrono::hours(1)));
    std::lock_guard lock(mutex);
    landing = l;
    changed.notify_all();
  });
  ASSERT_TRUE(save.WaitBegun(1));
  save.Open();
  bool ended = false;
  {
    std::unique_lock lock(mutex);
    ended = changed.wait_for(lock, 60s, [&] { return landing.has_value(); });
  }
  // A wait that was not ended: settings in the file let it go.
  save.Refuse(false);
  if (!ended) store.SaveAtEnd(KillLoopSettings(1));
  waiter.join();
  EXPECT_TRUE(ended) << "the refusal left the wait to its bound";
  EXPECT_EQ(landing, std::optional<TLanding>(TLanding::Refused));
  EXPECT_FALSE(Exists());

  save.Refuse(true);
  EXPECT_EQ(store.Wait(store.SaveAtEnd(KillLoopSettings(2)), In(std::chrono::hours(1))), TLanding::Refused);
  save.Refuse(false);
  EXPECT_EQ(store.Wait(store.SaveAtEnd(KillLoopSettings(3)), In(std::chrono::hours(1))), TLanding::Landed);
}

// What the program's end waits on outlives the store: a save handed over before the store went
// still lands, and the wait ends once it has, not before; and exit() without any end of the
// store (as the X11 platform ends the program when the connection breaks) waits for it too.
TEST_F(SettingsStore, TheProgramsEndWaitsForTheLastSettingsHandedOver) {
  TGatedSave gate(FileName());
  std::function<bool(TSettingsStore::TClock::time_point)> settled;
  {
    TSettingsStore store(FileName(), std::ref(gate));
    gate.Shut();
    store.SaveLater(KillLoopSettings(4));
    ASSERT_TRUE(gate.WaitBegun(1));
    settled = store.Settled();
  }
  std::atomic<bool> opened = false;
  std::thread opener([&] {
    opened = true;
    gate.Open();
  });
  EXPECT_TRUE(settled(In(30s)));
  EXPECT_TRUE(opened);
  opener.join();
  EXPECT_EQ(OnDisk(), KillLoopSettings(4));

  const pid_t child = StartHelper(FileName(), "--exit");
  ASSERT_GT(child, 0);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << "status " << status;
  EXPECT_EQ(OnDisk(), KillLoopSettings(5));
}

// A new file that a save cut by the end left beside KRK.Ini is gone once the next run loads.
TEST_F(SettingsStore, TheLoadRemovesWhatACutSaveLeft) {
  ASSERT_TRUE(SaveSettings(KillLoopSettings(4), FileName()));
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
