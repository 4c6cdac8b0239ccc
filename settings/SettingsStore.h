#pragma once
// KRK.Ini as the window keeps it: loaded once, then saved by one writer thread, in order, while
// the settings change during play and once more at the program's end. The store is the one
// owner of what is on disk (as this run knows it), what is landing (the save the writer is
// doing) and what is wanted (the newest settings handed over and not yet taken); every wait on
// it ends at a time its caller gives.
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "engine/Settings.h"

class TSettingsStore {
 public:
  using TClock = std::chrono::steady_clock;
  // Saves `settings`, calling `replaced` once they are in the file (before the last syncs), or
  // refuses: false.
  using TSave = std::function<bool(const TSettings& settings, const std::function<void()>& replaced)>;
  // The number of a request handed over. A later request stands for every earlier one: once its
  // save has ended, so have theirs, with its result.
  using TTicket = std::uint64_t;
  // Where the save of a request stands.
  enum class TLanding {
    Landed,   // the settings are in the file: written (the new file in place), or found there
    Refused,  // the save was refused, or no thread could take it
    Pending,  // neither yet
  };

  // The file `fileName` (see SettingsFileName()).
  explicit TSettingsStore(std::string fileName);
  // The same with `save` doing every write in place of SaveSettings: tests hold it or refuse.
  TSettingsStore(std::string fileName, TSave save);
  // Waits for nothing: the writer holds what it uses, and the program's end has waited for what
  // had to land (app/ProgramEnd.h).
  ~TSettingsStore();
  TSettingsStore(const TSettingsStore&) = delete;
  TSettingsStore& operator=(const TSettingsStore&) = delete;

  const std::string& FileName() const;

  // Fills all seven fields from the file and remembers them as what is on disk. First removes
  // what saves of earlier runs, cut short, left beside it.
  void LoadSettings(TSettings& settings);

  // During play: hands `settings` to the writer and returns at once. Settings handed over while
  // the writer is busy take the place of those still waiting. Nothing is written when they are
  // what is on disk as this run knows it (loaded, or last written); the file is not read for
  // that, so another run's save meanwhile stays until this run's settings change or it ends. A
  // refused save is silent: the next change, and the end, try again.
  TTicket SaveLater(const TSettings& settings);

  // At the end (a close, the session's end): the same, except that the writer first reads the
  // file as it is then, and writes, with its syncs, only when the file does not hold all seven
  // as a save would write them (or is missing): the run that ends last decides, and an end with
  // nothing new costs no sync. A save of the same settings that is landing already is joined
  // instead of written again.
  TTicket SaveAtEnd(const TSettings& settings);

  // Waits until the save of `ticket` has landed or been refused, at most until `until`.
  TLanding Wait(TTicket ticket, TClock::time_point until) const;

  // Waits until every request handed over has landed or been refused, at most until `until`:
  // true then. A function that holds the store's state, so that any thread may call it, also
  // once the store has gone: the program's end waits through it from its watchdog and exit().
  std::function<bool(TClock::time_point until)> Settled() const;

 private:
  struct TState;
  std::shared_ptr<TState> State_;
};
