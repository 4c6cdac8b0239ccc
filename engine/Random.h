#pragma once
// The program's random source: reseeded from the clock before every turn.
#include <cstdint>

#include "engine/Game.h"

class TClockRandom final : public IRandom {
 public:
  // Seeds from a fine clock mixed with a counter, so two turns within one clock tick
  // still draw different numbers.
  void Reseed() override;
  int Draw(int low, int high) override;

 private:
  std::uint64_t Next();
  std::uint64_t State_ = 0x9E3779B97F4A7C15ull;
  std::uint64_t Reseeds_ = 0;
};
