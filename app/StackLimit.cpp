#include "app/StackLimit.h"

#include <pthread.h>
#include <sys/resource.h>

#include <string>

namespace {

// What the system gives a program by default, and what is asked for where a soft limit is lower.
constexpr rlim_t kWantedStack = rlim_t{8} << 20;
// What the game needs at the least. A whole game with every box (the refusal, the result, the
// name input box and the About box), at 1x and at 2x, played here under a hard limit of 104 KiB
// and crashed under 100 KiB, in the font configuration's parser at the first text shown (the
// limit counts the environment's strings at the stack's top as well). Asked for with a margin of
// 24 KiB over that, for a larger environment and a deeper configuration.
constexpr rlim_t kNeededStack = rlim_t{128} << 10;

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
