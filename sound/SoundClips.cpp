/*
 * Turns the embedded sounds into clips that the device can play as they are. MakeSoundClips uses
 * the samples in place when FindWavePcm finds them in the wanted format, and otherwise has Convert
 * decode them through SDL. A sound that neither way yields is left out, and FindSoundClip then
 * returns null for its name.
 */
#include "sound/SoundClips.h"

#include <cstring>

#include "resources/Resources.h"
#include "sound/SdlLibrary.h"
#include "sound/Wave.h"

namespace {

constexpr const char* kSounds[] = {"SND_SHIT", "SND_FUNKY"};

std::vector<std::uint8_t> Convert(const TResource& res, int rate) {
  const TSdl& sdl = Sdl();
  if (!sdl.Loaded) return {};
  SDL_RWops* rw = sdl.SDL_RWFromConstMem(res.Data, static_cast<int>(res.Size));
  if (!rw) return {};
  SDL_AudioSpec source{};
  Uint8* buffer = nullptr;
  Uint32 length = 0;
  // The 1 has SDL close `rw`, on failure too.
  if (!sdl.SDL_LoadWAV_RW(rw, 1, &source, &buffer, &length)) return {};
  SDL_AudioCVT cvt;
  const int built = sdl.SDL_BuildAudioCVT(&cvt, source.format, source.channels, source.freq, AUDIO_U8, 1, rate);
  std::vector<std::uint8_t> samples;
  if (built >= 0) {
    // SDL converts in place, so the buffer needs room for len_mult times the input.
    samples.resize(static_cast<std::size_t>(length) * static_cast<std::size_t>(cvt.len_mult > 0 ? cvt.len_mult : 1));
    std::memcpy(samples.data(), buffer, length);
    cvt.buf = samples.data();
    cvt.len = static_cast<int>(length);
    // 0 means the format already fits and the copy stands; otherwise len_cvt is the final size,
    // say 500 for 1000 bytes of 16-bit mono at `rate`.
    if (built == 0 || sdl.SDL_ConvertAudio(&cvt) == 0)
      samples.resize(built == 0 ? length : static_cast<std::size_t>(cvt.len_cvt));
    else samples.clear();
  }
  sdl.SDL_FreeWAV(buffer);
  return samples;
}

}  // namespace

std::vector<TSoundClip> MakeSoundClips(int rate) {
  std::vector<TSoundClip> clips;
  for (const char* name : kSounds) {
    const TResource res = FindResource(name);
    if (!res) continue;
    TWavePcm pcm;
    if (FindWavePcm(res.Data, res.Size, pcm) && pcm.Rate == rate && pcm.Channels == 1 && pcm.Bits == 8) {
      clips.push_back({name, pcm.Samples, pcm.Size, {}});
      continue;
    }
    std::vector<std::uint8_t> samples = Convert(res, rate);
    if (!samples.empty()) clips.push_back({name, nullptr, 0, std::move(samples)});
  }
  return clips;
}

const TSoundClip* FindSoundClip(const std::vector<TSoundClip>& clips, const char* name) {
  for (const TSoundClip& clip : clips)
    if (std::strcmp(clip.Name, name) == 0) return &clip;
  return nullptr;
}
