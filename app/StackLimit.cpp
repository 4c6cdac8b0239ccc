#include "app/StackLimit.h"

#include <pthread.h>
#include <sys/resource.h>

#include <string>

namespace {

// What the system gives a program by default, and what is asked for where a soft limit is lower.
constexpr rlim_t kWantedStack = rlim_t{8} << 20;
// What the game needs at the least: four times what a played game with its boxes and menu took
// here (some 128 KiB, most of it the font configuration's parser at the first text shown).
constexpr rlim_t kNeededStack = rlim_t{512} << 10;

}  // namespace

std::string RaiseStackLimit() {
  rlimit limit{};
  if (getrlimit(RLIMIT_STACK, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY || limit.rlim_cur >= kWantedStack)
    return {};
  // The main thread's stack grows on demand up to the soft limit of the moment.
  const rlim_t wanted =
      limit.rlim_max == RLIM_INFINITY || limit.rlim_max > kWantedStack ? kWantedStack : limit.rlim_max;
  if (wanted > limit.rlim_cur) {
    rlimit raised = limit;
    raised.rlim_cur = wanted;
    if (setrlimit(RLIMIT_STACK, &raised) == 0) limit = raised;
  }
  if (limit.rlim_cur < kNeededStack)
    return "the stack limit is " + std::to_string(limit.rlim_cur >> 10) + " KiB, and the game needs " +
           std::to_string(kNeededStack >> 10) + " KiB (ulimit -s)";
  // A new thread's stack was sized from the soft limit as the program started.
  pthread_attr_t attributes;
  if (pthread_getattr_default_np(&attributes) == 0) {
    std::size_t size = 0;
    if (pthread_attr_getstacksize(&attributes, &size) == 0 && size < limit.rlim_cur &&
        pthread_attr_setstacksize(&attributes, limit.rlim_cur) == 0)
      (void)pthread_setattr_default_np(&attributes);
    pthread_attr_destroy(&attributes);
  }
  return {};
}
