#pragma once
// The two sounds as the window sees them.

class ISound {
 public:
  virtual ~ISound() = default;
  // Starts the named sound and returns at once; a sound still playing is cut off.
  virtual void Play(const char* name) = 0;
  // Called once the window is on the screen: what the sounds need may be readied now.
  virtual void Prepare() {}
};
