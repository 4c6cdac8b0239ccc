#pragma once
// The two sounds, played through SDL's audio subsystem straight from the embedded data.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

class ISound {
 public:
  virtual ~ISound() = default;
  // Starts the named sound and returns at once; a sound still playing is cut off.
  virtual void Play(const char* name) = 0;
};

class TSdlSound final : public ISound {
 public:
  // The rate asked of the device: the sounds' own unless a test wants to see them converted.
  explicit TSdlSound(int rate = 22050) : Rate_(rate) {}
  ~TSdlSound() override;
  TSdlSound(const TSdlSound&) = delete;
  TSdlSound& operator=(const TSdlSound&) = delete;

  // Opens the audio device in the background, so nothing waits for the sound server.
  void OpenInBackground();
  // Opens it now (tests); true when a device is open.
  bool OpenNow();
  void Play(const char* name) override;
  // Bytes still waiting to be played (0 without a device).
  std::uint32_t QueuedBytes() const;

 private:
  struct TClip;
  void Open();
  const TClip* Find(const char* name) const;

  const int Rate_;
  std::thread Opener_;
  std::mutex Lock_;
  std::atomic<bool> Ready_{false};
  bool Started_ = false;
  std::uint32_t Device_ = 0;
  // A sound in the device's format: the embedded samples themselves, or a converted copy.
  struct TClip {
    const char* Name;
    const std::uint8_t* Data;
    std::size_t Size;
    std::vector<std::uint8_t> Converted;
  };
  std::vector<TClip> Clips_;
};
