#pragma once
// The two sounds, played through SDL's audio subsystem straight from the embedded data.
#include <chrono>
#include <cstdint>
#include <memory>

class ISound {
 public:
  virtual ~ISound() = default;
  // Starts the named sound and returns at once; a sound still playing is cut off.
  virtual void Play(const char* name) = 0;
  // Called once the window is on the screen: a device that is slow to open may open now.
  virtual void Prepare() {}
};

class TSdlSound final : public ISound {
 public:
  // The rate asked of the device: the sounds' own unless a test wants to see them converted.
  explicit TSdlSound(int rate = 22050);
  // Closes the device as Close does, with a short bound: never waits on a sound server that
  // does not answer.
  ~TSdlSound() override;
  TSdlSound(const TSdlSound&) = delete;
  TSdlSound& operator=(const TSdlSound&) = delete;

  // Opens the audio device in the background, so nothing waits for the sound server.
  void OpenInBackground();
  // Opens it now (tests); true when a device is open.
  bool OpenNow();
  void Play(const char* name) override;
  void Prepare() override { OpenInBackground(); }
  // Bytes still waiting to be played (0 without a device).
  std::uint32_t QueuedBytes() const;

  // Stops the sound and closes the device and SDL's audio, on a thread of their own that
  // first lets a device still being opened finish. Waits for that at most `bound`: true when
  // all is closed. Otherwise the thread keeps what it holds and is left to the process's end.
  bool Close(std::chrono::milliseconds bound);
  // Whether some device was left to a sound server that did not answer in time. A thread is
  // then still inside SDL: the program must end without running the libraries' exit code.
  static bool AnyLeftOpen();

 private:
  struct TState;
  std::shared_ptr<TState> State_;
};
