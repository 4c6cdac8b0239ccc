#include "session/SessionBus.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

namespace {

// Whether libdbus would take $XDG_RUNTIME_DIR/bus for the session bus: a socket of this user's
// there, as libdbus itself checks for it.
bool UserBusAt(const char* runtimeDir) {
  if (!runtimeDir || !*runtimeDir) return false;
  const std::string path = std::string(runtimeDir) + "/bus";
  struct stat st {};
  return lstat(path.c_str(), &st) == 0 && S_ISSOCK(st.st_mode) && st.st_uid == getuid();
}

}  // namespace

void StartNoSessionBus() {
  const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
  if (address && *address) return;
  if (UserBusAt(std::getenv("XDG_RUNTIME_DIR"))) return;
  // With no bus to find, libdbus forks dbus-launch from whichever thread asks first (Qt's
  // accessibility bridge as the window comes up, SDL's audio start at the first sound). The
  // dbus-daemon it starts stays for the rest of the X session; the child forked from a
  // program with threads can block for good before it runs dbus-launch (an allocator lock
  // that another thread held at the fork); and the sound waits meanwhile. An address of a
  // kind that no library knows is refused at once, without a process or a look at the
  // display, and each library goes on without the bus as it does when there is none.
  setenv("DBUS_SESSION_BUS_ADDRESS", "disabled:", 1);
}
