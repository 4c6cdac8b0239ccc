#pragma once
// The two sounds, synthesised at kRate samples per second, as samples in [-1, 1].
#include <cstddef>
#include <vector>

// The player's win: a grumpy, falling growl of `n` samples.
std::vector<double> Grumble(std::size_t n);
// The computer's win: a short funk phrase of `n` samples.
std::vector<double> Funky(std::size_t n);
