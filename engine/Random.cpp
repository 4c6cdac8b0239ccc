/*
 * Each reseed hashes the clock and a counter into a fresh state, which Next steps and scrambles
 * into 64-bit values that Draw narrows to the requested range.
 */
#include "engine/Random.h"

#include <chrono>

namespace {

std::uint64_t Mix(std::uint64_t z) {
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

}  // namespace

void TClockRandom::Reseed() {
  const auto now = std::chrono::steady_clock::now().time_since_epoch();
  const auto ns = static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(now).count());
  ++Reseeds_;
  State_ = Mix(ns ^ Mix(Reseeds_ * 0x9E3779B97F4A7C15ull));
}

// splitmix64: small, fast and well distributed.
std::uint64_t TClockRandom::Next() {
  State_ += 0x9E3779B97F4A7C15ull;
  return Mix(State_);
}

int TClockRandom::Draw(int low, int high) {
  if (high <= low) return low;
  const std::uint64_t range = static_cast<std::uint64_t>(high - low) + 1;
  // Rejection keeps every value equally likely.
  const std::uint64_t limit = UINT64_MAX - UINT64_MAX % range;
  // For a range of 3, limit is 2^64 - 1, a multiple of 3, so just the topmost value is drawn
  // again.
  std::uint64_t v;
  do v = Next();
  while (v >= limit);
  return low + static_cast<int>(v % range);
}
