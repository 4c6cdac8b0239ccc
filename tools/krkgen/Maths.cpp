/*
 * Makes smooth noise without any stored state: Lattice hashes a grid point and seed to a fixed
 * value, ValueNoise blends the four corners round a point, and Fbm sums layers of that.
 */
#include "Maths.h"

#include <cmath>

namespace {

double Lattice(int x, int y, std::uint32_t seed) {
  std::uint32_t h = seed * 0x9E3779B1u ^ std::uint32_t(x) * 0x85EBCA77u ^ std::uint32_t(y) * 0xC2B2AE3Du;
  h ^= h >> 15;
  h *= 0x2C1B3C6Du;
  h ^= h >> 12;
  h *= 0x297A2D39u;
  h ^= h >> 15;
  return h / 4294967296.0;
}

}  // namespace

double ValueNoise(double x, double y, std::uint32_t seed) {
  // Rounds down, where a plain cast would put -0.3 in cell 0 instead of -1.
  const double fx = std::floor(x), fy = std::floor(y);
  const int xi = int(fx), yi = int(fy);
  auto fade = [](double t) { return t * t * t * (t * (t * 6 - 15) + 10); };
  const double u = fade(x - fx), v = fade(y - fy);
  const double a = Mix(Lattice(xi, yi, seed), Lattice(xi + 1, yi, seed), u);
  const double b = Mix(Lattice(xi, yi + 1, seed), Lattice(xi + 1, yi + 1, seed), u);
  return Mix(a, b, v);
}

double Fbm(double x, double y, int octaves, std::uint32_t seed) {
  double sum = 0, amp = 1, norm = 0;
  for (int i = 0; i < octaves; ++i) {
    sum += amp * ValueNoise(x, y, seed + 101 * i);
    norm += amp;
    amp *= 0.5;
    x = x * 2.03 + 17.1;
    y = y * 2.03 + 5.3;
  }
  // Three octaves weigh 1 + 0.5 + 0.25 = 1.75; octaves must be at least 1.
  return sum / norm;
}

double Noise1(double t, std::uint32_t seed) { return ValueNoise(t, 0.37, seed); }
