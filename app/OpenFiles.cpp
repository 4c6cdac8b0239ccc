#include "app/OpenFiles.h"

#include <sys/resource.h>

void RaiseOpenFileLimit() {
  // A soft limit set low (ulimit -Sn 16) is spent before the window is up: the toolkit, the
  // display, the sound server, the settings writer and the signal pipe each hold a few, and
  // GLib aborts when it cannot make one more. The hard limit is what the user allows, and
  // taking it at the start is what browsers and compositors do.
  rlimit limit{};
  if (getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur >= limit.rlim_max) return;
  limit.rlim_cur = limit.rlim_max;
  setrlimit(RLIMIT_NOFILE, &limit);
}
