#pragma once
// The saves that end a run, and their rules. The close never waits for the disk: its save goes to
// the settings' writer, the window hides at once and closes once the save has ended; a refused
// save brings the window back with the report, so that the player can mend the cause, and a
// second refusal ends all the same. Nothing is written when the file holds the settings already.
// A session's end saves silently, and the close that follows it has nothing new to save.
#include <QObject>
#include <QTimer>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

#include "engine/Settings.h"
#include "settings/SettingsStore.h"

class TClosingSaves {
 public:
  // Called on the UI thread once a close's save has ended: `saved` false when it was refused;
  // `mayClose` true when the window is to close now. A save that the disk has not answered for
  // TSettingsStore::kEndBound counts as ended, with nothing to report: the end waits for it.
  using TEnded = std::function<void(bool saved, bool mayClose)>;

  // `window` is the object that the news of a close's save is posted to; it outlives this.
  TClosingSaves(TSettingsStore& store, QObject& window, TEnded ended)
      : Store_(store), Post_(std::make_shared<TPost>()), Ended_(std::move(ended)) {
    Post_->Window = &window;
  }
  // No news comes after this: a save still under way is the store's end's to wait for.
  ~TClosingSaves() {
    std::lock_guard lock(Post_->Mutex);
    Post_->Window = nullptr;
  }
  TClosingSaves(const TClosingSaves&) = delete;
  TClosingSaves& operator=(const TClosingSaves&) = delete;

  // The window is asked to close with `settings`. True: it may close now, their save has ended
  // (or a session's end saved them, or a second refusal gave up). False: their save has gone to
  // the writer, the window is to hide, and the news follows.
  bool AtClose(const TSettings& settings) {
    // The close that ends a session which has just saved: nothing new to save, nothing to show.
    if (SavedForSessionEnd_ && settings == SessionSaved_) return true;
    if (GaveUp_ || (Landed_ && settings == *Landed_)) return true;
    if (Pending_ && settings == *Pending_) return false;  // a second close while the save goes on
    Pending_ = settings;
    Store_.SaveLater(settings, [post = Post_, this, settings](bool saved) {
      // On the writer's thread: only hands the news to the UI thread.
      std::lock_guard lock(post->Mutex);
      if (post->Window)
        QMetaObject::invokeMethod(
            post->Window, [this, settings, saved] { SaveEnded(settings, saved); }, Qt::QueuedConnection);
    });
    // A disk that has stopped answering holds the hidden window no longer than the end would wait
    // for it: the program ends, and its end waits for the save as for any other.
    QTimer::singleShot(TSettingsStore::kEndBound, Post_->Window, [this, settings] {
      if (!Pending_ || settings != *Pending_) return;
      Pending_.reset();
      GaveUp_ = true;
      Ended_(true, true);
    });
    return false;
  }

  // Logging off or shutting down: saves once, silently. False when the save was refused: then it
  // does not count, and the next close saves again and reports.
  bool AtSessionEnd(const TSettings& settings) {
    if (SavedForSessionEnd_ && settings == SessionSaved_) return true;
    SavedForSessionEnd_ = Store_.SaveSettings(settings);
    if (SavedForSessionEnd_) SessionSaved_ = settings;
    return SavedForSessionEnd_;
  }

 private:
  struct TPost {
    std::mutex Mutex;
    QObject* Window = nullptr;
  };

  void SaveEnded(const TSettings& settings, bool saved) {
    if (Pending_ && settings == *Pending_) Pending_.reset();
    if (saved) {
      Landed_ = settings;
      Ended_(true, true);
      return;
    }
    GaveUp_ = ++FailedSaves_ >= 2;
    Ended_(false, GaveUp_);
  }

  TSettingsStore& Store_;
  std::shared_ptr<TPost> Post_;
  TEnded Ended_;
  int FailedSaves_ = 0;
  bool GaveUp_ = false;
  std::optional<TSettings> Pending_;  // a close's save under way
  std::optional<TSettings> Landed_;   // what a close's save put in the file
  bool SavedForSessionEnd_ = false;
  TSettings SessionSaved_;
};
