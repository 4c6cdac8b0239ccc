#include "app/Threads.h"

#include <pthread.h>

#include <vector>

namespace {

// Each thread waits until all have been started, or the start has failed, so that they all run
// at once.
struct TGate {
  pthread_mutex_t Mutex = PTHREAD_MUTEX_INITIALIZER;
  pthread_cond_t Open = PTHREAD_COND_INITIALIZER;
  bool Opened = false;
};

void* WaitAtGate(void* argument) {
  auto& gate = *static_cast<TGate*>(argument);
  pthread_mutex_lock(&gate.Mutex);
  while (!gate.Opened) pthread_cond_wait(&gate.Open, &gate.Mutex);
  pthread_mutex_unlock(&gate.Mutex);
  return nullptr;
}

}  // namespace

bool ThreadsToBeHad(int count) {
  TGate gate;
  std::vector<pthread_t> threads;
  threads.reserve(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) {
    pthread_t thread;
    if (pthread_create(&thread, nullptr, WaitAtGate, &gate) != 0) break;
    threads.push_back(thread);
  }
  pthread_mutex_lock(&gate.Mutex);
  gate.Opened = true;
  pthread_cond_broadcast(&gate.Open);
  pthread_mutex_unlock(&gate.Mutex);
  for (const pthread_t thread : threads) pthread_join(thread, nullptr);
  return static_cast<int>(threads.size()) == count;
}
