#pragma once
// The embedded sounds in the one format the sound device is opened with: unsigned 8-bit mono
// samples at a given rate.
#include <cstddef>
#include <cstdint>
#include <vector>

struct TSoundClip {
  const char* Name;
  const std::uint8_t* Data;  // the embedded samples themselves, or Converted's
  std::size_t Size;          // bytes
  std::vector<std::uint8_t> Converted;

  const std::uint8_t* Samples() const { return Converted.empty() ? Data : Converted.data(); }
  std::size_t Bytes() const { return Converted.empty() ? Size : Converted.size(); }
};

// Both sounds at `rate`: those already in that format play straight from the embedded data,
// any other is decoded and converted once through SDL (left out when SDL is not there).
std::vector<TSoundClip> MakeSoundClips(int rate);

// The clip named `name` among `clips`, or null.
const TSoundClip* FindSoundClip(const std::vector<TSoundClip>& clips, const char* name);
