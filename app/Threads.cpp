#include "app/Threads.h"

#include <pthread.h>
#include <sched.h>

#include <atomic>
#include <cerrno>
#include <vector>

namespace {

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

}  // namespace

bool ThreadsToBeHad(int count) {
  std::atomic<bool> opened{false};
  pthread_attr_t attributes;
  const bool here = HereAttributes(attributes);
  std::vector<pthread_t> threads;
  threads.reserve(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) {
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
  return static_cast<int>(threads.size()) == count;
}
