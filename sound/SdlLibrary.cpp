/*
 * Fills SDL's function table once; a failed load is not retried.
 */
#include "sound/SdlLibrary.h"

const TSdl& Sdl() {
  static const TSdl sdl = [] {
    TSdl table;
    table.Loaded = LoadRuntimeLibrary("libSDL2-2.0.so.0", {KRK_SDL_FUNCTIONS(KRK_RUNTIME_SYMBOL)});
    return table;
  }();
  return sdl;
}
