#include "ui/Sound.h"

#include <SDL.h>
#include <dlfcn.h>

#include <cstring>

#include "resources/Resources.h"
#include "ui/Wave.h"

namespace {

constexpr const char* kSounds[] = {"SND_SHIT", "SND_FUNKY"};

// SDL is loaded only when the sound device opens, after the window is on the screen: the
// program starts without it, and without a sound library it simply stays silent.
struct TSdl {
#define KRK_SDL_FUNCTIONS(X)                                                                    \
  X(SDL_SetHint) X(SDL_InitSubSystem) X(SDL_QuitSubSystem) X(SDL_OpenAudioDevice)               \
  X(SDL_CloseAudioDevice) X(SDL_PauseAudioDevice) X(SDL_RWFromConstMem) X(SDL_LoadWAV_RW)       \
  X(SDL_FreeWAV) X(SDL_BuildAudioCVT) X(SDL_ConvertAudio) X(SDL_ClearQueuedAudio)               \
  X(SDL_QueueAudio) X(SDL_GetQueuedAudioSize)
#define KRK_SDL_POINTER(name) decltype(&::name) name = nullptr;
  KRK_SDL_FUNCTIONS(KRK_SDL_POINTER)
#undef KRK_SDL_POINTER

  bool Load() {
    void* lib = dlopen("libSDL2-2.0.so.0", RTLD_NOW | RTLD_LOCAL);
    if (!lib) return false;
    bool all = true;
#define KRK_SDL_LOOKUP(name) all = (name = reinterpret_cast<decltype(&::name)>(dlsym(lib, #name))) && all;
    KRK_SDL_FUNCTIONS(KRK_SDL_LOOKUP)
#undef KRK_SDL_LOOKUP
    return all;
  }
};

TSdl& Sdl() {
  static TSdl sdl;
  static const bool loaded = sdl.Load();
  (void)loaded;
  return sdl;
}

}  // namespace

TSdlSound::~TSdlSound() {
  if (Opener_.joinable()) Opener_.join();
  if (Device_ != 0) {
    Sdl().SDL_CloseAudioDevice(Device_);
    Sdl().SDL_QuitSubSystem(SDL_INIT_AUDIO);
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
  const TSdl& sdl = Sdl();
  if (!sdl.SDL_QueueAudio) return;
  // The mixer of the desktop shows the stream under the program's name.
  sdl.SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  sdl.SDL_SetHint(SDL_HINT_APP_NAME, "Krakelino");
  sdl.SDL_SetHint(SDL_HINT_AUDIO_DEVICE_APP_NAME, "Krakelino");
  sdl.SDL_SetHint(SDL_HINT_AUDIO_DEVICE_STREAM_NAME, "Krakelino");
  if (sdl.SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return;

  SDL_AudioSpec wanted{};
  wanted.freq = Rate_;
  wanted.format = AUDIO_U8;
  wanted.channels = 1;
  wanted.samples = 512;
  SDL_AudioSpec have{};
  const SDL_AudioDeviceID device =
      sdl.SDL_OpenAudioDevice(nullptr, 0, &wanted, &have, SDL_AUDIO_ALLOW_ANY_CHANGE);
  if (device == 0) {
    sdl.SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return;
  }
  // Sounds already in the device's format play straight from the embedded data; any other
  // is decoded and converted once.
  std::vector<TClip> clips;
  for (const char* name : kSounds) {
    const TResource res = FindResource(name);
    if (!res) continue;
    TWavePcm pcm;
    if (FindWavePcm(res.Data, res.Size, pcm) && pcm.Rate == have.freq && pcm.Channels == have.channels &&
        have.format == (pcm.Bits == 8 ? AUDIO_U8 : AUDIO_S16LSB)) {
      clips.push_back({name, pcm.Samples, pcm.Size, {}});
      continue;
    }
    SDL_RWops* rw = sdl.SDL_RWFromConstMem(res.Data, static_cast<int>(res.Size));
    if (!rw) continue;
    SDL_AudioSpec source{};
    Uint8* buffer = nullptr;
    Uint32 length = 0;
    if (!sdl.SDL_LoadWAV_RW(rw, 1, &source, &buffer, &length)) continue;
    SDL_AudioCVT cvt;
    const int built = sdl.SDL_BuildAudioCVT(&cvt, source.format, source.channels, source.freq, have.format, have.channels, have.freq);
    std::vector<std::uint8_t> samples;
    if (built >= 0) {
      samples.resize(static_cast<std::size_t>(length) * static_cast<std::size_t>(cvt.len_mult > 0 ? cvt.len_mult : 1));
      std::memcpy(samples.data(), buffer, length);
      cvt.buf = samples.data();
      cvt.len = static_cast<int>(length);
      if (built == 0 || sdl.SDL_ConvertAudio(&cvt) == 0) samples.resize(built == 0 ? length : static_cast<std::size_t>(cvt.len_cvt));
      else samples.clear();
    }
    sdl.SDL_FreeWAV(buffer);
    if (!samples.empty()) clips.push_back({name, nullptr, 0, std::move(samples)});
  }
  Clips_ = std::move(clips);
  Device_ = device;
  sdl.SDL_PauseAudioDevice(device, 0);
  Ready_ = true;
}

const TSdlSound::TClip* TSdlSound::Find(const char* name) const {
  for (const TClip& clip : Clips_)
    if (std::strcmp(clip.Name, name) == 0) return &clip;
  return nullptr;
}

void TSdlSound::Play(const char* name) {
  if (!Ready_) return;  // no device (yet): nothing plays, nothing is reported
  const TSdl& sdl = Sdl();
  const TClip* clip = Find(name);
  if (!clip) return;
  // The queue holds its own copy, so nothing needs to outlive this call.
  sdl.SDL_ClearQueuedAudio(Device_);
  const bool converted = !clip->Converted.empty();
  sdl.SDL_QueueAudio(Device_, converted ? clip->Converted.data() : clip->Data,
                     static_cast<Uint32>(converted ? clip->Converted.size() : clip->Size));
}

std::uint32_t TSdlSound::QueuedBytes() const { return Ready_ ? Sdl().SDL_GetQueuedAudioSize(Device_) : 0; }
