#pragma once
// SDL, loaded at run time by the sound's own thread: the program starts without it, and
// without a sound library it simply stays silent.
#include <SDL.h>

#include "sound/RuntimeLibrary.h"

struct TSdl {
// The list, one name after another: the formatter cannot lay out an X macro.
// clang-format off
#define KRK_SDL_FUNCTIONS(X)                                                                    \
  X(SDL_SetHint) X(SDL_InitSubSystem) X(SDL_QuitSubSystem) X(SDL_OpenAudioDevice)               \
  X(SDL_CloseAudioDevice) X(SDL_PauseAudioDevice) X(SDL_GetAudioDeviceStatus)                   \
  X(SDL_RWFromConstMem) X(SDL_LoadWAV_RW) X(SDL_FreeWAV) X(SDL_BuildAudioCVT) X(SDL_ConvertAudio) \
  X(SDL_ClearQueuedAudio) X(SDL_QueueAudio) X(SDL_GetQueuedAudioSize)
  // clang-format on
  KRK_SDL_FUNCTIONS(KRK_RUNTIME_POINTER)

  // Whether the library and every function above were found.
  bool Loaded = false;
};

// The one table of the process, loaded on first use (thread-safe); see TSdl::Loaded.
const TSdl& Sdl();
