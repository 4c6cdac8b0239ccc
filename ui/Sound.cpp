#include "ui/Sound.h"

#include <SDL.h>
#include <dlfcn.h>

#include <atomic>
#include <cstring>
#include <future>
#include <thread>
#include <vector>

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

// Everything the device needs, shared by the object and the threads that open and close it,
// so that a thread left waiting on a sound server never reaches into a destroyed object.
struct TSdlSound::TState {
  // A sound in the device's format: the embedded samples themselves, or a converted copy.
  struct TClip {
    const char* Name;
    const std::uint8_t* Data;
    std::size_t Size;
    std::vector<std::uint8_t> Converted;
  };

  explicit TState(int rate) : Rate(rate) {}
  void Open();
  const TClip* Find(const char* name) const;

  const int Rate;
  std::thread Opener;
  std::atomic<bool> Ready{false};
  bool Started = false;
  bool Closing = false;
  std::uint32_t Device = 0;
  std::vector<TClip> Clips;
  std::future<void> Closed;
};

namespace {

// What a frozen sound server keeps: the threads never come back, so nothing may wait on them.
std::atomic<bool> LeftOpen{false};

// Long enough for any answering server to let go of its stream, short enough for no player
// to notice at the end.
constexpr std::chrono::milliseconds kCloseBound{250};

}  // namespace

TSdlSound::TSdlSound(int rate) : State_(std::make_shared<TState>(rate)) {}

TSdlSound::~TSdlSound() { Close(kCloseBound); }

bool TSdlSound::AnyLeftOpen() { return LeftOpen; }

bool TSdlSound::Close(std::chrono::milliseconds bound) {
  TState& state = *State_;
  if (!state.Closing) {
    state.Closing = true;
    state.Ready = false;  // nothing more is played
    if (!state.Started) return true;
    std::promise<void> done;
    state.Closed = done.get_future();
    // The closer owns the state with the object: whichever ends last frees it.
    std::thread([keep = State_, done = std::move(done)]() mutable {
      if (keep->Opener.joinable()) keep->Opener.join();
      if (keep->Device != 0) {
        Sdl().SDL_CloseAudioDevice(keep->Device);
        Sdl().SDL_QuitSubSystem(SDL_INIT_AUDIO);
        keep->Device = 0;
      }
      done.set_value();
    }).detach();
  }
  if (!state.Closed.valid()) return true;
  if (state.Closed.wait_for(bound) == std::future_status::ready) return true;
  LeftOpen = true;
  return false;
}

void TSdlSound::OpenInBackground() {
  TState& state = *State_;
  if (state.Started || state.Closing) return;
  state.Started = true;
  state.Opener = std::thread([&state] { state.Open(); });
}

bool TSdlSound::OpenNow() {
  TState& state = *State_;
  if (!state.Started && !state.Closing) {
    state.Started = true;
    state.Open();
  }
  if (state.Opener.joinable()) state.Opener.join();
  return state.Ready;
}

void TSdlSound::TState::Open() {
  const TSdl& sdl = Sdl();
  if (!sdl.SDL_QueueAudio) return;
  // The mixer of the desktop shows the stream under the program's name.
  sdl.SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  sdl.SDL_SetHint(SDL_HINT_APP_NAME, "Krakelino");
  sdl.SDL_SetHint(SDL_HINT_AUDIO_DEVICE_APP_NAME, "Krakelino");
  sdl.SDL_SetHint(SDL_HINT_AUDIO_DEVICE_STREAM_NAME, "Krakelino");
  if (sdl.SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return;

  SDL_AudioSpec wanted{};
  wanted.freq = Rate;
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
  Clips = std::move(clips);
  Device = device;
  sdl.SDL_PauseAudioDevice(device, 0);
  Ready = true;
}

const TSdlSound::TState::TClip* TSdlSound::TState::Find(const char* name) const {
  for (const TClip& clip : Clips)
    if (std::strcmp(clip.Name, name) == 0) return &clip;
  return nullptr;
}

void TSdlSound::Play(const char* name) {
  const TState& state = *State_;
  if (!state.Ready) return;  // no device (yet): nothing plays, nothing is reported
  const TSdl& sdl = Sdl();
  const auto* clip = state.Find(name);
  if (!clip) return;
  // The queue holds its own copy, so nothing needs to outlive this call.
  sdl.SDL_ClearQueuedAudio(state.Device);
  const bool converted = !clip->Converted.empty();
  sdl.SDL_QueueAudio(state.Device, converted ? clip->Converted.data() : clip->Data,
                     static_cast<Uint32>(converted ? clip->Converted.size() : clip->Size));
}

std::uint32_t TSdlSound::QueuedBytes() const {
  const TState& state = *State_;
  return state.Ready ? Sdl().SDL_GetQueuedAudioSize(state.Device) : 0;
}
