#pragma once
// The two sounds through SDL's audio, played on a thread of their own. Between sounds nothing
// of it runs: the device is opened when a sound starts and closed once it has played out, so
// the sound server is neither kept busy nor asked anything while the game sits idle.
#include <chrono>
#include <memory>
#include <thread>

#include "sound/Sound.h"

class TSdlSound final : public ISound {
 public:
  // The rate of the device: the sounds' own unless a test wants to see them converted.
  explicit TSdlSound(int rate = 22050);
  // Closes as Close does, with a short bound: never waits on a sound server that does not
  // answer.
  ~TSdlSound() override;
  TSdlSound(const TSdlSound&) = delete;
  TSdlSound& operator=(const TSdlSound&) = delete;

  // Starts the sound's thread, which loads SDL and readies the clips; no device opens yet.
  // Without a thread (none can be made) the game stays silent.
  void Prepare() override;
  // Hands the sound to the thread and returns at once; nothing before Prepare. Where no sound
  // can be played (no device, no server's output, no SDL), the thread says so once in the run,
  // in one line on standard error, and the libraries below it say nothing.
  void Play(const char* name) override;

  // Stops the sound and lets the thread close what it has open and end. Waits for that at
  // most `bound`: true when all is closed. Otherwise the thread keeps what it holds and is
  // left to the process's end.
  bool Close(std::chrono::milliseconds bound);
  // Whether some thread was left to a sound server that did not answer in time. It is then
  // still inside SDL: the program must end without running the libraries' exit code.
  static bool AnyLeftOpen();

  // Waits at most `bound` until no sound is waiting or playing and the device is closed
  // again: true when it is so (tests).
  bool WaitUntilQuiet(std::chrono::milliseconds bound) const;
  // How often a device has been opened so far (tests).
  int DevicesOpened() const;

 private:
  struct TState;
  std::shared_ptr<TState> State_;
  std::thread Thread_;
};
