#pragma once
// KRK.Ini as the window keeps it: loaded once, saved in the background whenever the settings
// change during play, and saved at once, in order with those, when the window closes or the
// session ends.
#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "engine/Settings.h"

class TSettingsStore {
 public:
  // Saves `settings`, calling `replaced` once they are in the file (before the last syncs), or
  // refuses: false.
  using TSave = std::function<bool(const TSettings& settings, const std::function<void()>& replaced)>;

  // The file `fileName` (see SettingsFileName()).
  explicit TSettingsStore(std::string fileName);
  // The same with `save` doing every save in place of SaveSettings: tests slow it or refuse.
  TSettingsStore(std::string fileName, TSave save);
  // Waits for the save handed over last to land (see WaitForEverySave).
  ~TSettingsStore();
  TSettingsStore(const TSettingsStore&) = delete;
  TSettingsStore& operator=(const TSettingsStore&) = delete;

  const std::string& FileName() const;

  // Fills all seven fields from the file, and remembers them as what the file holds (and whether
  // it holds them as a save would write them). First removes what saves of earlier runs, cut
  // short, left beside it.
  void LoadSettings(TSettings& settings);

  // Hands `settings` to the writer thread and returns at once: the game never waits for the
  // disk. Settings handed over while the writer is busy replace those still waiting, and only
  // the latest are written; nothing is written when they are what the last successful save
  // (or the load) found, or, for a save that someone waits for, what the file holds. A refused save is silent: the next
  // change, and the close, try again.
  void SaveLater(const TSettings& settings);

  // The same, and `ended` is called once their save has ended: true when they are in the file
  // (written, or found there already), false when the save was refused. A newer save that takes
  // over theirs (SaveSettings) ends it with its own result. `ended` runs on the writer's thread
  // with the store's lock held, and must do no more than hand the news on; where no thread can
  // be had, the save is done here and now, and `ended` runs before this returns.
  void SaveLater(const TSettings& settings, std::function<void(bool saved)> ended);

  // Writes `settings` now, on the calling thread, whether they changed or not, once the save in
  // progress is done; settings handed over before and not yet written are dropped, since these
  // are newer. False when the save was refused. So an older set never lands after a newer one.
  bool SaveSettings(const TSettings& settings);

  // Waits until nothing is waiting to be written or being written, at most `bound`; false when
  // the time ran out first.
  bool WaitIdle(std::chrono::milliseconds bound) const;

  // Waits until what every store has handed to its writer last is in the file (its new file has
  // taken the old one's place) or its save has ended: what the end of the program must not cut
  // short. The disk has kEndBound for each step of the saves under way, so only a disk that has
  // stopped answering is cut. Also run by exit(); the program's end calls it before it cuts.
  static void WaitForEverySave();

  // Waits until the settings handed over last (by SaveLater or SaveSettings) are in the file,
  // at most `bound`: true once the new file has taken the old one's place, or when the file held
  // them already. False at the bound, and at once when their save was refused (or no thread
  // could take them): the wait never runs on into a next try. The save goes on either way.
  bool WaitWritten(std::chrono::milliseconds bound) const;

  // Whether settings handed over wait for the writer to take them (tests watch the hand-over).
  bool Waiting() const;

  // How long the end of the program gives the disk for each step of a save under way (writing
  // and syncing the new file, putting it in place): also when the program is ended by exit()
  // from inside the toolkit (a broken X connection), the save handed over last lands unless the
  // disk stops answering this long. 30 s is the kernel's own time for a disk command before it
  // takes the disk for unanswering (the SCSI layer's default), ten times a slow disk's sync, and
  // leaves two such steps (a save under way, then the last one) inside the 90 s a service stop
  // or a shutdown allows before it kills.
  static constexpr std::chrono::milliseconds kEndBound{30000};

 private:
  struct TState;
  static void Write(std::shared_ptr<TState> state);
  std::shared_ptr<TState> State_;
};
