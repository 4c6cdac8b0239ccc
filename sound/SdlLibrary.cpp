#include "sound/SdlLibrary.h"

#include <dlfcn.h>

namespace {

TSdl LoadSdl() {
  TSdl sdl;
  void* lib = dlopen("libSDL2-2.0.so.0", RTLD_NOW | RTLD_LOCAL);
  if (!lib) return sdl;
  bool all = true;
#define KRK_SDL_LOOKUP(name) all = (sdl.name = reinterpret_cast<decltype(&::name)>(dlsym(lib, #name))) && all;
  KRK_SDL_FUNCTIONS(KRK_SDL_LOOKUP)
#undef KRK_SDL_LOOKUP
  sdl.Loaded = all;
  return sdl;
}

}  // namespace

const TSdl& Sdl() {
  static const TSdl sdl = LoadSdl();
  return sdl;
}
