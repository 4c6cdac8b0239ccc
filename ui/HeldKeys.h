#pragma once
// Which keys a window saw go down itself. A key held down comes as its press, then repeats,
// each a release and a press, then the last release. A window that did not see the first press
// (it went to a box, the menu or another window) gets only the repeats: they are not its own.
//
// X11 flags a repeat only when its press is queued already behind its release, which it is not
// always; but a repeat's release and press carry the same time, and that tells it in any case.
#include <QKeyEvent>
#include <QSet>

class QWidget;

class THeldKeys {
 public:
  struct TPress {
    bool Repeat;  // a repeat of a key held down
    bool Ours;    // of a key whose first press the window saw
  };

  // A key let go anywhere in the program, `here` when in the window. The same release passes
  // again on its way up from a child to its window: it counts once.
  void Released(const QKeyEvent& release, bool here) {
    if (release.key() != Last_.Key || release.timestamp() != Last_.Time || release.timestamp() == 0)
      Last_ = {release.key(), release.timestamp(), false};
    if (!here) return;
    Last_.Held = Last_.Held || Down_.contains(release.key());
    if (!release.isAutoRepeat()) Down_.remove(release.key());
  }

  // A key pressed in the window.
  TPress Pressed(const QKeyEvent& press) {
    const int key = press.key();
    const bool repeat =
        press.isAutoRepeat() || (press.timestamp() != 0 && key == Last_.Key && press.timestamp() == Last_.Time);
    if (!repeat || (Last_.Held && Last_.Key == key)) Down_.insert(key);  // a repeat: let go only for it
    return {repeat, Down_.contains(key)};
  }

  // What is held now is let go somewhere else.
  void Clear() { Down_.clear(); }

 private:
  QSet<int> Down_;
  struct {
    int Key = 0;
    quint64 Time = 0;
    bool Held = false;
  } Last_;
};

// Makes `box` ignore the repeats of a key held down since before it opened, Enter on the stone
// that ended a game say: they must not close the box before the player has seen it. A key
// pressed in the box repeats as ever. `box` owns what this sets up.
void IgnoreKeysHeldBefore(QWidget& box);
