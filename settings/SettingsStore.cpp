#include "settings/SettingsStore.h"

#include <algorithm>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

#include "settings/SafeReplace.h"
#include "settings/SettingsFile.h"

// The writer is one thread, started with the first save handed over and detached: it holds its
// state itself, so that neither the store's end nor the program's can pull anything from under
// a save in progress. It uses nothing but its state and the system's calls.

struct TSettingsStore::TState {
  std::string FileName;
  TSave Save;

  // Guards what the two threads hand each other.
  std::mutex Mutex;
  std::condition_variable Changed;
  std::optional<TSettings> Waiting;  // handed over, not yet taken by the writer
  bool WaitingTold = false;          // someone waits for the end of their save
  std::uint64_t WaitingNumber = 0;
  std::uint64_t LastNumber = 0;  // of the latest settings handed over or saved at once
  bool Writing = false;          // the writer holds settings it is saving
  bool Started = false;
  bool Ending = false;
  std::uint64_t EndedNumber = 0;     // of the newest settings whose save has ended, as it may
  std::uint64_t ReplacedNumber = 0;  // of the newest settings known to be in the file

  // Called with Mutex held: the save of the settings numbered `number` has put them in the file
  // (or found them there), or has ended.
  void Replaced(std::uint64_t number) {
    ReplacedNumber = std::max(ReplacedNumber, number);
    Changed.notify_all();
  }
  void Ended(std::uint64_t number, bool saved) {
    if (number >= EndedNumber) EndedSaved = saved;
    EndedNumber = std::max(EndedNumber, number);
    // Those told of the end of a save take its result, or that of a newer save that took over.
    std::erase_if(Told, [&](auto& entry) {
      if (entry.first > EndedNumber) return false;
      entry.second(EndedSaved);
      return true;
    });
    Changed.notify_all();
  }
  bool EndedSaved = false;  // whether the save numbered EndedNumber put its settings in the file
  // To be told, with the result, once the save of the settings numbered first has ended.
  std::vector<std::pair<std::uint64_t, std::function<void(bool)>>> Told;

  // One save at a time, the writer's or one at once; guards the two below.
  std::mutex Saving;
  std::uint64_t SavedNumber = 0;  // of the newest settings a save was begun for
  std::optional<TSettings> OnDisk;
  // Whether the file holds OnDisk as a save of them would write it. Loaded settings count as on
  // disk for the saves during play, also where the file is missing or lacks a key; a save that
  // someone waits for (the close's) writes unless the file holds them.
  bool OnDiskHeld = false;

  bool Idle() const { return !Waiting && !Writing; }

  // Called with Mutex held in `lock`: waits until the settings handed over last are in the file,
  // or their save has ended (refused), as the end of the program needs. A save under way is
  // never cut while the disk answers: `bound` is the time the disk has for each step, and the
  // wait begins anew whenever a save puts its file in place or ends. False when the disk gave
  // no answer within `bound`.
  bool WaitLanded(std::unique_lock<std::mutex>& lock, std::chrono::milliseconds bound) {
    const std::uint64_t number = LastNumber;
    const auto landed = [&] { return ReplacedNumber >= number || EndedNumber >= number; };
    for (;;) {
      const std::uint64_t replaced = ReplacedNumber, ended = EndedNumber;
      if (!Changed.wait_for(lock, bound,
                            [&] { return landed() || ReplacedNumber != replaced || EndedNumber != ended; }))
        return false;
      if (landed()) return true;
    }
  }
};

namespace {

// Every store's wait for its writer, for the program's end: exit() from inside the toolkit ends
// no store, but it runs these. Never destroyed: the watchdog that bounds the program's end
// waits on them while exit() destroys the static objects.
struct TStates {
  std::mutex Mutex;
  std::vector<std::pair<std::weak_ptr<void>, std::function<void()>>> Waits;
};

TStates& States() {
  static TStates& states = *new TStates;
  static const bool atExit = std::atexit(TSettingsStore::WaitForEverySave) == 0;
  (void)atExit;
  return states;
}

}  // namespace

TSettingsStore::TSettingsStore(std::string fileName)
    : TSettingsStore(fileName, [fileName](const TSettings& settings, const std::function<void()>& replaced) {
        return ::SaveSettings(settings, fileName, {.BeforeReplace = nullptr, .Replaced = replaced});
      }) {}

TSettingsStore::TSettingsStore(std::string fileName, TSave save) : State_(std::make_shared<TState>()) {
  State_->FileName = std::move(fileName);
  State_->Save = std::move(save);
  TStates& states = States();
  std::lock_guard lock(states.Mutex);
  std::erase_if(states.Waits, [](const auto& entry) { return entry.first.expired(); });
  states.Waits.emplace_back(State_, [weak = std::weak_ptr<TState>(State_)] {
    if (const auto state = weak.lock()) {
      std::unique_lock lock(state->Mutex);
      (void)state->WaitLanded(lock, kEndBound);
    }
  });
}

TSettingsStore::~TSettingsStore() {
  {
    std::lock_guard lock(State_->Mutex);
    State_->Ending = true;
  }
  State_->Changed.notify_all();
  std::unique_lock lock(State_->Mutex);
  (void)State_->WaitLanded(lock, kEndBound);
}

const std::string& TSettingsStore::FileName() const { return State_->FileName; }

void TSettingsStore::LoadSettings(TSettings& settings) {
  // A save that a run's end cut short (the disk stopped answering) left its new file beside
  // KRK.Ini: gone from the start on, not only from the next save.
  RemoveStaleNewSettingsFiles(State_->FileName);
  const bool held = ::LoadSettings(settings, State_->FileName);
  std::lock_guard saving(State_->Saving);
  State_->OnDisk = settings;
  State_->OnDiskHeld = held;
}

void TSettingsStore::SaveLater(const TSettings& settings) { SaveLater(settings, nullptr); }

void TSettingsStore::SaveLater(const TSettings& settings, std::function<void(bool saved)> ended) {
  bool inPlace = false;
  {
    std::lock_guard lock(State_->Mutex);
    State_->Waiting = settings;
    State_->WaitingNumber = ++State_->LastNumber;
    if (ended) {
      State_->Told.emplace_back(State_->WaitingNumber, std::move(ended));
      State_->WaitingTold = true;
    }
    if (!State_->Started) {
      try {
        std::thread(Write, State_).detach();
        State_->Started = true;
      } catch (...) {
        // No thread to be had: during play the next change tries again; a save that someone waits
        // for is done here and now.
        State_->Waiting.reset();
        State_->WaitingTold = false;
        inPlace = !State_->Told.empty();
        if (!inPlace) State_->Ended(State_->WaitingNumber, false);
      }
    }
  }
  State_->Changed.notify_all();
  if (inPlace) (void)SaveSettings(settings);
}

void TSettingsStore::Write(std::shared_ptr<TState> state) {
  std::unique_lock lock(state->Mutex);
  for (;;) {
    state->Changed.wait(lock, [&] { return state->Waiting || state->Ending; });
    if (!state->Waiting) return;
    TSettings settings = std::move(*state->Waiting);
    state->Waiting.reset();
    const bool told = std::exchange(state->WaitingTold, false);
    const std::uint64_t number = state->WaitingNumber;
    state->Writing = true;
    lock.unlock();
    // Tells those waiting for the file that it holds the settings: the lock order is Saving,
    // then Mutex, as everywhere.
    const auto replaced = [&] {
      std::lock_guard told(state->Mutex);
      state->Replaced(number);
    };
    // Newer settings may have been saved at once meanwhile: their save's end is these ones'.
    bool superseded = false;
    bool saved = false;
    try {
      std::lock_guard saving(state->Saving);
      superseded = number <= state->SavedNumber;
      // What the file holds already is not written again.
      if (!superseded) {
        if (state->OnDisk && *state->OnDisk == settings && (state->OnDiskHeld || !told)) {
          replaced();
          saved = true;
        } else {
          state->SavedNumber = number;
          saved = state->Save(settings, replaced);
          if (saved) {
            state->OnDisk = std::move(settings);
            state->OnDiskHeld = true;
          }
        }
      }
    } catch (...) {
      // Out of memory: as a refused save, tried again with the next change.
    }
    lock.lock();
    state->Writing = false;
    if (superseded) state->Changed.notify_all();
    else state->Ended(number, saved);
  }
}

bool TSettingsStore::SaveSettings(const TSettings& settings) {
  std::uint64_t number = 0;
  {
    std::lock_guard lock(State_->Mutex);
    number = ++State_->LastNumber;
    if (State_->Waiting && State_->WaitingNumber < number) {
      State_->Waiting.reset();
      State_->WaitingTold = false;
    }
  }
  State_->Changed.notify_all();
  std::lock_guard saving(State_->Saving);
  State_->SavedNumber = std::max(State_->SavedNumber, number);
  const bool saved = State_->Save(settings, [&] {
    std::lock_guard told(State_->Mutex);
    State_->Replaced(number);
  });
  if (saved) {
    try {
      State_->OnDisk = settings;
      State_->OnDiskHeld = true;
    } catch (...) {
      State_->OnDisk.reset();
    }
  }
  {
    std::lock_guard lock(State_->Mutex);
    State_->Ended(number, saved);
  }
  return saved;
}

void TSettingsStore::WaitForEverySave() {
  TStates& states = States();
  std::lock_guard lock(states.Mutex);
  for (const auto& [state, wait] : states.Waits) wait();
}

bool TSettingsStore::WaitIdle(std::chrono::milliseconds bound) const {
  std::unique_lock lock(State_->Mutex);
  // No bound asks only how things stand, and reads no clock: a timed wait sleeps until a time
  // computed from the clock's reading, and where that reading is moved (libfaketime moves the
  // monotonic clock too, but not the kernel's sleep on it) that time may lie far ahead.
  if (bound <= std::chrono::milliseconds::zero()) return State_->Idle();
  return State_->Changed.wait_for(lock, bound, [&] { return State_->Idle(); });
}

bool TSettingsStore::WaitWritten(std::chrono::milliseconds bound) const {
  std::unique_lock lock(State_->Mutex);
  const std::uint64_t number = State_->LastNumber;
  State_->Changed.wait_for(lock, bound,
                           [&] { return State_->ReplacedNumber >= number || State_->EndedNumber >= number; });
  return State_->ReplacedNumber >= number;
}

bool TSettingsStore::Waiting() const {
  std::lock_guard lock(State_->Mutex);
  return State_->Waiting.has_value();
}
