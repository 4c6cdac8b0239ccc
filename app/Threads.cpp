#include "app/Threads.h"

#include <pthread.h>
#include <sched.h>

#include <QSemaphore>
#include <QThreadPool>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

// The painters of the toolkit's pool. The raster engine splits a fill of many spans (the won
// line's glow, an image converted or scaled) among the pool's threads and waits for them all;
// with every painter started beforehand and none ever ending, the pool hands the pieces to
// those it has and starts no thread of its own. Two keep the board's largest fills shared.
constexpr int kPainters = 2;

// The threads the game cannot do without besides its own: the display's event threads (two on
// Wayland, one on X11), the D-Bus connection's, the watchdog on the program's end and the
// painters. The settings' writer and the sound do without, doing their work in place or in
// silence.
constexpr int kThreadsNeeded = 2 + 1 + 1 + kPainters;

// Each thread waits until all have been started, or the start has failed, so that they all run
// at once. A flag of its own, not a mutex: the threads woken wait for nothing more, and one that
// starts after the gate has opened ends at once.
void* WaitAtGate(void* argument) {
  auto& opened = *static_cast<std::atomic<bool>*>(argument);
  while (!opened.load()) opened.wait(false);
  return nullptr;
}

// The default attributes, on the calling thread's processor: the threads run while it waits for
// them, and the stacks they take and give back need no other processor's view of the memory map
// flushed (on a busy virtual machine the check took twice as long without). False when the
// default attributes cannot be had; a processor that cannot be named leaves them free to run
// anywhere.
bool HereAttributes(pthread_attr_t& attributes) {
  if (pthread_getattr_default_np(&attributes) != 0) return false;
  const int here = sched_getcpu();
  if (here >= 0 && here < CPU_SETSIZE) {
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(here, &one);
    (void)pthread_attr_setaffinity_np(&attributes, sizeof one, &one);
  }
  return true;
}

// How many threads besides the calling one can run at once, up to `wanted`; they are ended again
// before it returns.
int ThreadsToBeHad(int wanted) {
  std::atomic<bool> opened{false};
  pthread_attr_t attributes;
  const bool here = HereAttributes(attributes);
  std::vector<pthread_t> threads;
  threads.reserve(static_cast<std::size_t>(wanted));
  for (int i = 0; i < wanted; ++i) {
    pthread_t thread;
    int error = pthread_create(&thread, here ? &attributes : nullptr, WaitAtGate, &opened);
    // The processor may have gone from the program's set meanwhile: anywhere, then.
    if (error == EINVAL && here) error = pthread_create(&thread, nullptr, WaitAtGate, &opened);
    if (error != 0) break;
    threads.push_back(thread);
  }
  if (here) pthread_attr_destroy(&attributes);
  opened.store(true);
  opened.notify_all();
  for (const pthread_t thread : threads) pthread_join(thread, nullptr);
  return static_cast<int>(threads.size());
}

// The threads the process runs now, as the kernel counts them; -1 when it cannot tell.
int ThreadsRunning() {
  std::FILE* status = std::fopen("/proc/self/status", "re");
  if (!status) return -1;
  int threads = -1;
  char line[256];
  while (threads < 0 && std::fgets(line, sizeof line, status)) (void)std::sscanf(line, "Threads: %d", &threads);
  std::fclose(status);
  return threads;
}

// Starts the pool's painters, each held until all have been started so that none is handed on
// to the next task, and says how many were (all, when the kernel's count cannot be read); a
// failed start the toolkit has said on standard error. Any pool thread that waits for work from
// now on waits for good: none ends, and none has to be started again.
int StartPainters() {
  QThreadPool& pool = *QThreadPool::globalInstance();
  pool.setExpiryTimeout(-1);
  pool.setMaxThreadCount(kPainters);
  // Shared with the tasks: a task whose thread could not be started never runs, and one that
  // runs may still be on its way out of the semaphore as this returns.
  const auto go = std::make_shared<QSemaphore>();
  const int before = ThreadsRunning();
  for (int i = 0; i < kPainters; ++i) pool.start([go] { go->acquire(); });
  // A thread is counted from the moment its start returns; none of these has ended.
  const int after = ThreadsRunning();
  go->release(kPainters);
  return before < 0 || after < 0 ? kPainters : after - before;
}

}  // namespace

std::string TakeTheThreadsNeeded() {
  const int running = ThreadsRunning();
  const int had = ThreadsToBeHad(kThreadsNeeded);
  const std::string why = " (the limit on processes or on memory)";
  if (had < kThreadsNeeded)
    return std::to_string(had) + " threads can be had besides the " +
           (running < 0 ? std::string("game's own") : std::to_string(running) + " it runs") + ", and the game needs " +
           std::to_string(kThreadsNeeded) + why;
  if (const int painters = StartPainters(); painters < kPainters)
    return std::to_string(painters) + " of the toolkit's " + std::to_string(kPainters) +
           " painter threads could be started, and the game needs all" + why;
  return {};
}
