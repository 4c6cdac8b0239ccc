#pragma once
// What the soak holds the window against: the board and the settings as the input must have
// left them, and their one-line forms for the report.
#include <string>

#include "engine/Settings.h"
#include "support/RulesOracle.h"

using TBoard = Rules::TOwners;

// "1.P/.../..2": the owners row by row, P the player's.
std::string BoardText(const TBoard& b);

bool IsComputer(std::uint8_t owner);

enum class TEnd { None, PlayerWins, ComputerWins, Draw };
// How the game on `b` stands by the rules.
TEnd EndOf(const TBoard& b);

// The name as the settings file gives it back: blanks around a value are not kept.
std::string Stored(std::string name);
TSettings Stored(TSettings s);

// The settings in one line, the name cut short.
std::string SettingsText(const TSettings& s);

// Where the strong computer should have played from `before` but did not put its stone in
// `cell`: "a win", "a block", "a corner or the centre", or nothing when the cell is right.
const char* StrongMoveMissed(const TBoard& before, int cell);
