#include "settings/SettingsStore.h"

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>

#include "settings/SafeReplace.h"
#include "settings/SettingsFile.h"

// The writer is one thread, started with the first request and detached: it holds the state
// itself, so that neither the store's end nor the program's pulls anything from under a save in
// progress. One mutex guards every field below; it is never held while the disk is read or
// written, nor while anything outside this file runs.
struct TSettingsStore::TState {
  struct TRequest {
    TSettings Settings;
    TTicket Ticket = 0;
    bool AtEnd = false;    // the file is read first, and written only when it lacks them
    bool InPlace = false;  // landing: its new file has taken the old one's place
  };

  TState(std::string fileName, TSave save) : FileName(std::move(fileName)), Save(std::move(save)) {}

  const std::string FileName;
  const TSave Save;

  std::mutex Mutex;
  std::condition_variable Changed;
  // What is on disk as this run knows it: loaded, found there at an end, or last written.
  std::optional<TSettings> OnDisk;
  // What is landing: the request the writer is saving now.
  std::optional<TRequest> Landing;
  // What is wanted: the newest request, not yet taken by the writer.
  std::optional<TRequest> Wanted;
  TTicket Last = 0;      // the newest ticket handed out
  TTicket InFile = 0;    // the newest ticket whose settings are known to be in the file
  TTicket Ended = 0;     // the newest ticket whose save has ended, landed or refused
  bool Writing = false;  // the writer thread runs

  // With Mutex held.
  TLanding Where(TTicket ticket) const {
    if (InFile >= ticket) return TLanding::Landed;
    if (Ended >= ticket) return TLanding::Refused;
    return TLanding::Pending;
  }

  // Hands a request over. Settings that equal what is landing join that save, whose ticket
  // becomes this one; any other take the place of what was wanted. Where no thread can be had
  // for the writer, a save at the end is done here and now, and one during play waits for the
  // next change.
  TTicket Hand(std::shared_ptr<TState> self, const TSettings& settings, bool atEnd) {
    std::unique_lock lock(Mutex);
    const TTicket ticket = ++Last;
    if (Landing && Landing->Settings == settings) {
      Wanted.reset();
      Landing->Ticket = ticket;
      if (Landing->InPlace) InFile = ticket;
      Changed.notify_all();
      return ticket;
    }
    Wanted = TRequest{settings, ticket, atEnd};
    if (!Writing) {
      try {
        std::thread([self] { self->Write(); }).detach();
        Writing = true;
      } catch (...) {
        if (!atEnd) {
          Wanted.reset();
          Ended = ticket;
        } else {
          Landing = std::move(Wanted);
          Wanted.reset();
          SaveLanding(lock);
        }
      }
    }
    Changed.notify_all();
    return ticket;
  }

  // The writer's thread: takes what is wanted, one request at a time, for good.
  void Write() {
    std::unique_lock lock(Mutex);
    for (;;) {
      Changed.wait(lock, [&] { return Wanted.has_value(); });
      Landing = std::move(Wanted);
      Wanted.reset();
      SaveLanding(lock);
    }
  }

  // With Mutex held in `lock`, and released while the disk works: saves what is landing. A save
  // during play of what is on disk ends at once, without the disk: only a landing that reads or
  // writes the file is ever seen by another thread, and so joined.
  void SaveLanding(std::unique_lock<std::mutex>& lock) {
    bool landed = !Landing->AtEnd && OnDisk == Landing->Settings;
    if (!landed) {
      try {
        const TSettings settings = Landing->Settings;
        const bool atEnd = Landing->AtEnd;
        lock.unlock();
        if (atEnd) {
          TSettings now;
          landed = ::LoadSettings(now, FileName) && now == settings;
        }
        if (!landed)
          landed = Save(settings, [this] {
            std::lock_guard replaced(Mutex);
            Landing->InPlace = true;
            InFile = std::max(InFile, Landing->Ticket);
            Changed.notify_all();
          });
        lock.lock();
        if (landed) OnDisk = settings;
      } catch (...) {
        // Out of memory: as a refused save, tried again with the next change.
        if (!lock.owns_lock()) lock.lock();
        landed = false;
      }
    }
    if (landed) InFile = std::max(InFile, Landing->Ticket);
    Ended = std::max(Ended, Landing->Ticket);
    Landing.reset();
    Changed.notify_all();
  }

  bool WaitSettled(TClock::time_point until) {
    std::unique_lock lock(Mutex);
    return Changed.wait_until(lock, until, [&] { return Where(Last) != TLanding::Pending; });
  }
};

TSettingsStore::TSettingsStore(std::string fileName)
    : TSettingsStore(fileName, [fileName](const TSettings& settings, const std::function<void()>& replaced) {
        return ::SaveSettings(settings, fileName, {.BeforeReplace = nullptr, .Replaced = replaced});
      }) {}

TSettingsStore::TSettingsStore(std::string fileName, TSave save)
    : State_(std::make_shared<TState>(std::move(fileName), std::move(save))) {}

TSettingsStore::~TSettingsStore() = default;

const std::string& TSettingsStore::FileName() const { return State_->FileName; }

void TSettingsStore::LoadSettings(TSettings& settings) {
  // A save that a run's end cut short (the disk stopped answering) left its new file beside
  // KRK.Ini: gone from the start on, not only from the next save.
  RemoveStaleNewSettingsFiles(State_->FileName);
  ::LoadSettings(settings, State_->FileName);
  std::lock_guard lock(State_->Mutex);
  State_->OnDisk = settings;
}

TSettingsStore::TTicket TSettingsStore::SaveLater(const TSettings& settings) {
  return State_->Hand(State_, settings, false);
}

TSettingsStore::TTicket TSettingsStore::SaveAtEnd(const TSettings& settings) {
  return State_->Hand(State_, settings, true);
}

TSettingsStore::TLanding TSettingsStore::Wait(TTicket ticket, TClock::time_point until) const {
  std::unique_lock lock(State_->Mutex);
  State_->Changed.wait_until(lock, until, [&] { return State_->Where(ticket) != TLanding::Pending; });
  return State_->Where(ticket);
}

std::function<bool(TSettingsStore::TClock::time_point)> TSettingsStore::Settled() const {
  return [state = State_](TClock::time_point until) { return state->WaitSettled(until); };
}
