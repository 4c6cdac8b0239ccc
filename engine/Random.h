#pragma once
// The computer's random numbers: what the engine asks of a source, and the program's own,
// reseeded from the clock before every turn.
#include <cstdint>

// The program's one pseudo-random number generator.
class IRandom {
 public:
  virtual ~IRandom() = default;
  // Reseeds from the clock.
  virtual void Reseed() = 0;
  // A uniformly drawn integer from `low` to `high`, both included.
  virtual int Draw(int low, int high) = 0;
};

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
