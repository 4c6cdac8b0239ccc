#pragma once
// Numbers for drawing and sound: small helpers, the seeded generator and smooth noise. All
// noise comes from fixed seeds, so every run gives the same output.
#include <cstdint>

constexpr double kPi = 3.14159265358979323846;

inline double Clamp01(double v) { return v < 0 ? 0 : (v > 1 ? 1 : v); }
inline double Mix(double a, double b, double t) { return a + (b - a) * t; }
inline double Sq(double v) { return v * v; }
inline double Smoothstep(double e0, double e1, double x) {
  const double t = Clamp01((x - e0) / (e1 - e0));
  return t * t * (3 - 2 * t);
}

struct Rng {
  std::uint64_t State;
  explicit Rng(std::uint64_t seed) : State(seed) {}
  std::uint64_t Next() {  // splitmix64
    std::uint64_t z = (State += 0x9E3779B97F4A7C15ULL);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
  }
  double Uniform() { return double(Next() >> 11) / 9007199254740992.0; }  // [0, 1)
  double Signed() { return Uniform() * 2 - 1; }                           // [-1, 1)
};

// Smooth value noise in [0, 1) with features about one unit apart.
double ValueNoise(double x, double y, std::uint32_t seed);
// Value noise summed over `octaves` ever finer layers, in [0, 1).
double Fbm(double x, double y, int octaves, std::uint32_t seed);
// Value noise along one line.
double Noise1(double t, std::uint32_t seed);
