#pragma once
// The game's random source, chosen when the program is linked: the game itself links
// ClockRandom.cpp, the clock-seeded source; a test build of the game links a source of its own.
#include <memory>

#include "engine/Random.h"

std::unique_ptr<IRandom> MakeRandom();
