// The random source of the first-choice game (krakelino_first_choice): the computer always
// takes the first free cell.
#include "support/FirstChoiceRandom.h"

#include "app/MakeRandom.h"

std::unique_ptr<IRandom> MakeRandom() { return std::make_unique<TFirstChoiceRandom>(); }
