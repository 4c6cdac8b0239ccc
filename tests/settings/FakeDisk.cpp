/*
 * Puts this program's own write() and fsync() in front of the system's and passes calls on through
 * dlsym. Fill() and FailSync() set a fault in one mutex-guarded state, both calls consult it, and
 * Clear() resets it. The two faults share one folder, so setting the second with another path
 * moves the first there too.
 */
#include "FakeDisk.h"

#include <dlfcn.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <mutex>

namespace {

struct TState {
  std::string Folder;  // empty: no fault
  bool Full = false;
  std::size_t FreeBytes = 0;
  int SyncError = 0;
  bool FileSyncs = false;
  bool FolderSyncs = false;
  int Refused = 0;
};

std::mutex Lock;
TState State;

// What `fd` is: 0 not in the folder, 1 a file in it, 2 the folder itself.
int Place(int fd, const std::string& folder) {
  char link[64];
  std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
  char target[4096];
  const ssize_t n = ::readlink(link, target, sizeof target - 1);
  if (n <= 0) return 0;
  const std::string path(target, static_cast<std::size_t>(n));
  if (path == folder) return 2;
  // The added slash keeps "/tmp/ab/x" out of the folder "/tmp/a". The kernel gives absolute,
  // resolved paths, so the folder must be named that way, without a trailing slash.
  return path.compare(0, folder.size() + 1, folder + "/") == 0 ? 1 : 0;
}

template <typename F>
F Real(const char* name) {
  // RTLD_NEXT finds the definition after this program's own; finding its own would make the call
  // recurse forever.
  return reinterpret_cast<F>(::dlsym(RTLD_NEXT, name));
}

}  // namespace

extern "C" ssize_t write(int fd, const void* buffer, size_t count) {
  static const auto real = Real<ssize_t (*)(int, const void*, size_t)>("write");
  {
    std::lock_guard<std::mutex> guard(Lock);
    if (State.Full && Place(fd, State.Folder) == 1) {
      if (count > 0 && State.FreeBytes == 0) {
        ++State.Refused;
        errno = ENOSPC;
        return -1;
      }
      // With 10 bytes free, a write of 25 is cut to 10 and returns 10; the next one gets ENOSPC.
      if (count > State.FreeBytes) count = State.FreeBytes;
      // The lock is held across the real write, so two threads cannot spend the same free bytes.
      const ssize_t written = real(fd, buffer, count);
      if (written > 0) State.FreeBytes -= static_cast<std::size_t>(written);
      return written;
    }
  }
  return real(fd, buffer, count);
}

extern "C" int fsync(int fd) {
  static const auto real = Real<int (*)(int)>("fsync");
  {
    std::lock_guard<std::mutex> guard(Lock);
    if (State.SyncError != 0) {
      const int place = Place(fd, State.Folder);
      if ((place == 1 && State.FileSyncs) || (place == 2 && State.FolderSyncs)) {
        errno = State.SyncError;
        return -1;
      }
    }
  }
  return real(fd);
}

namespace FakeDisk {

void Fill(const std::string& folder, std::size_t freeBytes) {
  std::lock_guard<std::mutex> guard(Lock);
  State.Folder = folder;
  State.Full = true;
  State.FreeBytes = freeBytes;
}

void FailSync(const std::string& folder, int error, bool fileSyncs, bool folderSyncs) {
  std::lock_guard<std::mutex> guard(Lock);
  State.Folder = folder;
  State.SyncError = error;
  State.FileSyncs = fileSyncs;
  State.FolderSyncs = folderSyncs;
}

void Clear() {
  std::lock_guard<std::mutex> guard(Lock);
  State = TState();
}

int RefusedWrites() {
  std::lock_guard<std::mutex> guard(Lock);
  return State.Refused;
}

}  // namespace FakeDisk
