#include "sound/SdlSound.h"

#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <future>
#include <mutex>
#include <system_error>
#include <vector>

#include "sound/AlsaErrors.h"
#include "sound/PulseProbe.h"
#include "sound/SdlLibrary.h"
#include "sound/SoundClips.h"

namespace {

// What a frozen sound server keeps: the threads never come back, so nothing may wait on them.
std::atomic<bool> LeftOpen{false};

// Long enough for any answering server to let go of its stream, short enough for no player
// to notice at the end.
constexpr std::chrono::milliseconds kCloseBound{250};

// How long the device stays open once its queue is empty: the last samples are still in
// SDL's buffer and the server's, and closing drops what the server has not played yet.
constexpr std::chrono::milliseconds kTail{250};

// Added to the time the queue should take to play out before it counts as stuck.
constexpr std::chrono::milliseconds kSlack{100};

// One device buffer: 1024 samples, about 46 ms at 22050 per second. A stream opened for the
// sound starts with nothing in hand, and on a busy machine a buffer of half that ran dry in
// the middle of the sound, with gaps of silence in it.
constexpr Uint16 kBufferSamples = 1024;

// Whether SDL will go to PulseAudio first: unless told otherwise, it does when a server
// answers.
bool SdlAsksPulse() {
  const char* driver = std::getenv("SDL_AUDIODRIVER");
  return !driver || !*driver || std::strstr(driver, "pulse") != nullptr;
}

// Whether SDL may go to ALSA: unless told otherwise, it does when no sound server answers.
bool SdlMayUseAlsa() {
  const char* driver = std::getenv("SDL_AUDIODRIVER");
  return !driver || !*driver || std::strstr(driver, "alsa") != nullptr;
}

// Whether the game has said that it plays silently: once in a run, however many sounds follow.
std::atomic<bool> SaidSilent{false};

// Says on standard error, in one line and once in the run, that the game plays silently and
// why.
void SaySilent(const char* why) {
  if (SaidSilent.exchange(true)) return;
  std::fprintf(stderr, "krakelino: %s; the game plays silently\n", why);
}

}  // namespace

// Shared by the object and its thread, so that a thread left waiting on a sound server never
// reaches into a destroyed object. The mutex guards the requests and counts; the thread never
// holds it while it waits on the server.
struct TSdlSound::TState {
  explicit TState(int rate) : Rate(rate) {}
  void Run();
  void PlayOut(const TSoundClip* clip);
  bool OpenDevice();
  void CloseDevice();

  const int Rate;
  std::mutex Mutex;
  std::condition_variable Wake;           // to the thread: a sound or the close
  mutable std::condition_variable Quiet;  // from the thread: nothing waiting or playing
  const char* Pending = nullptr;          // the sound asked for and not yet started
  bool Busy = false;                      // a sound is waiting or playing
  bool Closing = false;
  int Opened = 0;
  std::promise<void> Done;
  std::future<void> Ended = Done.get_future();

  // The thread's own.
  std::vector<TSoundClip> Clips;
  SDL_AudioDeviceID Device = 0;
};

TSdlSound::TSdlSound(int rate) : State_(std::make_shared<TState>(rate)) {}

TSdlSound::~TSdlSound() {
  Close(kCloseBound);
  if (Thread_.joinable()) Thread_.detach();
}

bool TSdlSound::AnyLeftOpen() { return LeftOpen; }

void TSdlSound::Prepare() {
  if (Thread_.joinable()) return;
  {
    std::lock_guard lock(State_->Mutex);
    if (State_->Closing) return;
  }
  try {
    Thread_ = std::thread([state = State_] { state->Run(); });
  } catch (const std::system_error&) {
    // No thread (a low address-space limit, say): the game plays on in silence.
    std::lock_guard lock(State_->Mutex);
    State_->Closing = true;
  }
}

void TSdlSound::Play(const char* name) {
  if (!Thread_.joinable()) return;
  std::lock_guard lock(State_->Mutex);
  if (State_->Closing) return;
  State_->Pending = name;
  State_->Busy = true;
  State_->Wake.notify_one();
}

bool TSdlSound::Close(std::chrono::milliseconds bound) {
  TState& state = *State_;
  {
    std::lock_guard lock(state.Mutex);
    state.Closing = true;
    state.Pending = nullptr;
    state.Wake.notify_one();
  }
  if (!Thread_.joinable()) return true;
  if (state.Ended.wait_for(bound) == std::future_status::ready) {
    Thread_.join();
    return true;
  }
  LeftOpen = true;
  return false;
}

bool TSdlSound::WaitUntilQuiet(std::chrono::milliseconds bound) const {
  std::unique_lock lock(State_->Mutex);
  return State_->Quiet.wait_for(lock, bound, [this] { return !State_->Busy; });
}

int TSdlSound::DevicesOpened() const {
  std::lock_guard lock(State_->Mutex);
  return State_->Opened;
}

void TSdlSound::TState::Run() {
  const TSdl& sdl = Sdl();
  if (sdl.Loaded) {
    sdl.SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    // The mixer of the desktop shows the stream under the program's name.
    sdl.SDL_SetHint(SDL_HINT_APP_NAME, "Krakelino");
    sdl.SDL_SetHint(SDL_HINT_AUDIO_DEVICE_APP_NAME, "Krakelino");
    sdl.SDL_SetHint(SDL_HINT_AUDIO_DEVICE_STREAM_NAME, "Krakelino");
  }
  Clips = MakeSoundClips(Rate);
  std::unique_lock lock(Mutex);
  for (;;) {
    // Idle: asleep until a sound or the close comes.
    Wake.wait(lock, [this] { return Pending || Closing; });
    if (Closing) break;
    const TSoundClip* clip = FindSoundClip(Clips, Pending);
    Pending = nullptr;
    lock.unlock();
    if (clip && sdl.Loaded) PlayOut(clip);
    if (clip && !sdl.Loaded) SaySilent("the SDL 2 library (libSDL2-2.0.so.0) cannot be loaded");
    lock.lock();
    if (!Pending) {
      Busy = false;
      Quiet.notify_all();
    }
  }
  Busy = false;
  Quiet.notify_all();
  lock.unlock();
  Done.set_value();
}

// Plays `clip`, and any that cut it off, to the end; the device is open only meanwhile.
void TSdlSound::TState::PlayOut(const TSoundClip* clip) {
  if (!OpenDevice()) return;
  const TSdl& sdl = Sdl();
  const auto playTime = [this](Uint32 bytes) { return std::chrono::milliseconds(1000LL * bytes / Rate); };
  // The sound to play.
  const std::uint8_t* samples = clip->Samples();
  Uint32 size = static_cast<Uint32>(clip->Bytes());
  std::unique_lock lock(Mutex);
  const auto asked = [this] { return Pending || Closing; };
  while (size > 0) {
    if (sdl.SDL_GetAudioDeviceStatus(Device) == SDL_AUDIO_STOPPED) {
      // The device was lost while the last sound played (the server went away, or
      // restarted): the new one gets a device of its own, if there is one to be had.
      lock.unlock();
      CloseDevice();
      if (!OpenDevice()) return;
      lock.lock();
      if (Closing) break;
    }
    // The queue holds its own copy of the samples.
    sdl.SDL_ClearQueuedAudio(Device);
    sdl.SDL_QueueAudio(Device, samples, size);
    sdl.SDL_PauseAudioDevice(Device, 0);
    Uint32 before = 0;
    bool tail = false;
    // Wakes when the queue should have played out, or for a new sound or the close.
    while (!asked()) {
      const Uint32 left = sdl.SDL_GetQueuedAudioSize(Device);
      // A lost device (the rest of its sound is gone with it), a queue that stopped moving,
      // or the tail done.
      if (sdl.SDL_GetAudioDeviceStatus(Device) != SDL_AUDIO_PLAYING || (left > 0 && left == before) ||
          (left == 0 && tail))
        break;
      tail = left == 0;
      before = left;
      Wake.wait_for(lock, tail ? kTail : playTime(left) + kSlack, asked);
    }
    if (Pending && !Closing) {
      // A new sound cuts off the one still playing, on the device already open.
      const TSoundClip* next = FindSoundClip(Clips, Pending);
      Pending = nullptr;
      samples = next ? next->Samples() : nullptr;
      size = next ? static_cast<Uint32>(next->Bytes()) : 0;
    } else {
      break;
    }
  }
  lock.unlock();
  CloseDevice();
}

bool TSdlSound::TState::OpenDevice() {
  const TSdl& sdl = Sdl();
  const TPulseAnswer pulse = SdlAsksPulse() ? AskPulseForSink() : TPulseAnswer::NoServer;
  // Silence rather than SDL's crash on a server without a sink.
  if (pulse == TPulseAnswer::NoSink) {
    SaySilent("the sound server has no output");
    return false;
  }
  // Without a server SDL goes on to ALSA, whose library would print its own lines on a machine
  // without a sound card, for every sound; a card that is there plays as ever.
  if (pulse != TPulseAnswer::Sink && SdlMayUseAlsa()) QuietAlsaErrors();
  // SDL's audio starts afresh for every sound: a sound server that has restarted since the
  // last one is found again.
  if (sdl.SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    SaySilent("SDL has no sound driver to play through");
    return false;
  }
  SDL_AudioSpec wanted{};
  wanted.freq = Rate;
  wanted.format = AUDIO_U8;
  wanted.channels = 1;
  wanted.samples = kBufferSamples;
  // Exactly the clips' format: SDL converts on the way if the server wants another.
  const SDL_AudioDeviceID device = sdl.SDL_OpenAudioDevice(nullptr, 0, &wanted, nullptr, 0);
  if (device == 0) {
    sdl.SDL_QuitSubSystem(SDL_INIT_AUDIO);
    SaySilent(pulse == TPulseAnswer::NoServer && SdlAsksPulse()
                  ? "no sound server answers and no sound card can be opened"
                  : "no sound device can be opened");
    return false;
  }
  Device = device;
  std::lock_guard lock(Mutex);
  ++Opened;
  return true;
}

void TSdlSound::TState::CloseDevice() {
  const TSdl& sdl = Sdl();
  sdl.SDL_CloseAudioDevice(Device);
  Device = 0;
  sdl.SDL_QuitSubSystem(SDL_INIT_AUDIO);
}
