#pragma once
// The random source of the game that the end-to-end tests build for themselves: every draw
// gives the lowest number asked for. The computer then always takes the first free cell in
// cell order (in the strong mode, after winning and blocking, the first free corner or the
// centre) with its first look, so a test can tell each answer before it comes and play the
// very game it needs, as often as it needs it.
#include "engine/Random.h"

class TFirstChoiceRandom final : public IRandom {
 public:
  void Reseed() override {}
  int Draw(int low, int) override { return low; }
};
