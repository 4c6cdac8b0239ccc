#pragma once
// The saves that end a run, and their rules: the close saves and reports a refusal, keeping the
// window open once so that the player can mend the cause; a session's end saves silently, and
// the close that follows it has nothing new to save.
#include "engine/Settings.h"
#include "settings/SettingsStore.h"

class TClosingSaves {
 public:
  explicit TClosingSaves(TSettingsStore& store) : Store_(store) {}

  struct TClose {
    bool Saved;     // false: the save was refused, and the close reports it
    bool MayClose;  // the window closes
  };
  // The window is closing with `settings`.
  TClose AtClose(const TSettings& settings) {
    // The close that ends a session which has just saved: nothing new to save, nothing to show.
    if (SavedForSessionEnd_ && settings == SessionSaved_) return {true, true};
    if (Store_.SaveSettings(settings)) return {true, true};
    // A second refusal ends anyway.
    return {false, ++FailedSaves_ >= 2};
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
  TSettingsStore& Store_;
  int FailedSaves_ = 0;
  bool SavedForSessionEnd_ = false;
  TSettings SessionSaved_;
};
