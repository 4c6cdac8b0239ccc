#pragma once
// A settings save for tests: records every save begun, in order, holds each at a gate while the
// gate is shut, and then saves to the file for real, or refuses. A second gate, once the new
// file is in place, stands for a folder whose sync is slow. It goes only once no save is inside
// it: the writer may still be syncing when a test has seen the file in place.
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "engine/Settings.h"
#include "settings/SettingsFile.h"

class TGatedSave {
 public:
  explicit TGatedSave(std::string fileName) : FileName_(std::move(fileName)) {}
  ~TGatedSave() {
    std::unique_lock lock(Mutex_);
    Open_ = SyncOpen_ = true;
    Changed_.notify_all();
    Changed_.wait_for(lock, std::chrono::seconds(10), [&] { return Inside_ == 0; });
  }
  TGatedSave(const TGatedSave&) = delete;
  TGatedSave& operator=(const TGatedSave&) = delete;

  bool operator()(const TSettings& settings, const std::function<void()>& replaced) {
    std::unique_lock lock(Mutex_);
    ++Inside_;
    Begun_.push_back(settings);
    Changed_.notify_all();
    Changed_.wait(lock, [&] { return Open_; });
    bool saved = false;
    if (!Refuse_) {
      lock.unlock();
      saved = SaveSettings(settings, FileName_, {.BeforeReplace = nullptr, .Replaced = [&] {
                                                   replaced();
                                                   std::unique_lock held(Mutex_);
                                                   ++Replaced_;
                                                   Changed_.notify_all();
                                                   Changed_.wait(held, [&] { return SyncOpen_; });
                                                 }});
      lock.lock();
    }
    --Inside_;
    Changed_.notify_all();
    return saved;
  }
  void Shut() {
    Set([&] { Open_ = false; });
  }
  void Open() {
    Set([&] { Open_ = true; });
  }
  // Holds the saves, or lets them go on, once the new file has taken the old one's place.
  void ShutSync() {
    Set([&] { SyncOpen_ = false; });
  }
  void OpenSync() {
    Set([&] { SyncOpen_ = true; });
  }
  void Refuse(bool refuse) {
    Set([&] { Refuse_ = refuse; });
  }
  // Waits, with a bound that only catches a hang, until `n` saves have begun.
  bool WaitBegun(std::size_t n) {
    std::unique_lock lock(Mutex_);
    return Changed_.wait_for(lock, std::chrono::seconds(10), [&] { return Begun_.size() >= n; });
  }
  // Waits, with the same bound, until `n` saves have put their file in place.
  bool WaitReplaced(std::size_t n) {
    std::unique_lock lock(Mutex_);
    return Changed_.wait_for(lock, std::chrono::seconds(10), [&] { return Replaced_ >= n; });
  }
  std::vector<TSettings> Begun() {
    std::lock_guard lock(Mutex_);
    return Begun_;
  }

 private:
  template <typename F>
  void Set(F change) {
    std::lock_guard lock(Mutex_);
    change();
    Changed_.notify_all();
  }
  std::string FileName_;
  std::mutex Mutex_;
  std::condition_variable Changed_;
  std::vector<TSettings> Begun_;
  std::size_t Replaced_ = 0;
  int Inside_ = 0;  // saves in progress
  bool Open_ = true;
  bool SyncOpen_ = true;
  bool Refuse_ = false;
};
