// The game's random source: the engine's own, reseeded from the clock before every turn.
#include "app/MakeRandom.h"

std::unique_ptr<IRandom> MakeRandom() { return std::make_unique<TClockRandom>(); }
