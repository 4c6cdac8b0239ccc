#include "ui/Sound.h"

#include <SDL.h>

#include <cstring>

#include "resources/Resources.h"

namespace {
constexpr const char* kSounds[] = {"SND_SHIT", "SND_FUNKY"};
}

TSdlSound::~TSdlSound() {
  if (Opener_.joinable()) Opener_.join();
  if (Device_ != 0) {
    SDL_CloseAudioDevice(Device_);
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
  }
}

void TSdlSound::OpenInBackground() {
  std::lock_guard guard(Lock_);
  if (Started_) return;
  Started_ = true;
  Opener_ = std::thread([this] { Open(); });
}

bool TSdlSound::OpenNow() {
  {
    std::lock_guard guard(Lock_);
    if (!Started_) {
      Started_ = true;
      Open();
    }
  }
  if (Opener_.joinable()) Opener_.join();
  return Ready_;
}

void TSdlSound::Open() {
  // The mixer of the desktop shows the stream under the program's name.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  SDL_SetHint(SDL_HINT_APP_NAME, "Krakelino");
  SDL_SetHint(SDL_HINT_AUDIO_DEVICE_APP_NAME, "Krakelino");
  SDL_SetHint(SDL_HINT_AUDIO_DEVICE_STREAM_NAME, "Krakelino");
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return;

  SDL_AudioSpec wanted{};
  wanted.freq = 22050;
  wanted.format = AUDIO_U8;
  wanted.channels = 1;
  wanted.samples = 512;
  SDL_AudioSpec have{};
  const SDL_AudioDeviceID device =
      SDL_OpenAudioDevice(nullptr, 0, &wanted, &have, SDL_AUDIO_ALLOW_ANY_CHANGE);
  if (device == 0) {
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return;
  }
  // Decode both sounds once and convert them to what the device plays.
  std::vector<TClip> clips;
  for (const char* name : kSounds) {
    const TResource res = FindResource(name);
    if (!res) continue;
    SDL_RWops* rw = SDL_RWFromConstMem(res.Data, static_cast<int>(res.Size));
    if (!rw) continue;
    SDL_AudioSpec spec{};
    Uint8* buffer = nullptr;
    Uint32 length = 0;
    if (!SDL_LoadWAV_RW(rw, 1, &spec, &buffer, &length)) continue;
    SDL_AudioCVT cvt;
    const int built = SDL_BuildAudioCVT(&cvt, spec.format, spec.channels, spec.freq, have.format, have.channels, have.freq);
    std::vector<std::uint8_t> samples;
    if (built >= 0) {
      samples.resize(static_cast<std::size_t>(length) * static_cast<std::size_t>(cvt.len_mult > 0 ? cvt.len_mult : 1));
      std::memcpy(samples.data(), buffer, length);
      cvt.buf = samples.data();
      cvt.len = static_cast<int>(length);
      if (built == 0 || SDL_ConvertAudio(&cvt) == 0) samples.resize(built == 0 ? length : static_cast<std::size_t>(cvt.len_cvt));
      else samples.clear();
    }
    SDL_FreeWAV(buffer);
    if (!samples.empty()) clips.push_back({name, std::move(samples)});
  }
  Clips_ = std::move(clips);
  Device_ = device;
  SDL_PauseAudioDevice(device, 0);
  Ready_ = true;
}

const TSdlSound::TClip* TSdlSound::Find(const char* name) const {
  for (const TClip& clip : Clips_)
    if (std::strcmp(clip.Name, name) == 0) return &clip;
  return nullptr;
}

void TSdlSound::Play(const char* name) {
  if (!Ready_) return;  // no device (yet): nothing plays, nothing is reported
  const TClip* clip = Find(name);
  if (!clip) return;
  // The queue holds its own copy, so nothing needs to outlive this call.
  SDL_ClearQueuedAudio(Device_);
  SDL_QueueAudio(Device_, clip->Samples.data(), static_cast<Uint32>(clip->Samples.size()));
}

std::uint32_t TSdlSound::QueuedBytes() const { return Ready_ ? SDL_GetQueuedAudioSize(Device_) : 0; }
