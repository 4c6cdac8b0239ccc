#include "sound/AlsaErrors.h"

#include <mutex>

#include "sound/RuntimeLibrary.h"

// The one function of libasound needed here, declared as its header does: the build needs
// neither the library nor its headers.
extern "C" {
using snd_lib_error_handler_t = void (*)(const char* file, int line, const char* function, int err, const char* fmt,
                                         ...);
int snd_lib_error_set_handler(snd_lib_error_handler_t handler);
}

namespace {

extern "C" void DropAlsaError(const char*, int, const char*, int, const char*, ...) {}

struct TAlsa {
#define KRK_ALSA_FUNCTIONS(X) X(snd_lib_error_set_handler)
  KRK_ALSA_FUNCTIONS(KRK_RUNTIME_POINTER)
  bool Loaded = false;
};

}  // namespace

void QuietAlsaErrors() {
  static std::once_flag once;
  std::call_once(once, [] {
    TAlsa table;
    // Kept open for the run: SDL closes its own handle when its audio stops, and a library
    // loaded afresh would print again.
    table.Loaded = LoadRuntimeLibrary("libasound.so.2", {KRK_ALSA_FUNCTIONS(KRK_RUNTIME_SYMBOL)});
    if (table.Loaded) table.snd_lib_error_set_handler(DropAlsaError);
  });
}
