#pragma once
#include <gtest/gtest.h>

#include <initializer_list>

#include "engine/Game.h"
#include "support/FakeView.h"
#include "support/RulesOracle.h"

// A built game with a fake window and a scripted random source.
struct TGameFixture : ::testing::Test {
  TSettings Settings;
  TFakeView View;
  TScriptedRandom Random;
  TGame Game{Settings, View, Random};

  TGameFixture() {
    Settings.PlayerName = "Rudi Ratlos";
    Game.BuildTables();
  }

  // Puts stones on the board the way play would, each counted into its lines.
  void Put(std::initializer_list<int> computer, std::initializer_list<int> player, std::uint8_t look = 1) {
    for (int c : computer) Stone(c, look);
    for (int c : player) Stone(c, kPlayerStone);
    View.Calls.clear();
  }
  void Stone(int cell, std::uint8_t owner) {
    Game.Board[cell].Owner = owner;
    Game.EvaluateMove(static_cast<std::uint8_t>(cell));
  }
  int StonesOnBoard() const {
    int n = 0;
    for (int c = 1; c <= 9; ++c) n += Game.Board[c].Owner != 0;
    return n;
  }
  Rules::TOwners Owners() const {
    Rules::TOwners owners{};
    for (int c = 1; c <= 9; ++c) owners[c] = Game.Board[c].Owner;
    return owners;
  }
  // The board's invariants: counts and MoveCount agree with the cells, as the rules read them.
  void ExpectConsistent() const {
    const Rules::TOwners owners = Owners();
    for (int l = 1; l <= 8; ++l) {
      const Rules::TLine want = Rules::Line(owners, l);
      EXPECT_EQ(Game.Lines[l].ComputerCount, want.Computer) << "line " << l;
      EXPECT_EQ(Game.Lines[l].PlayerCount, want.Player) << "line " << l;
    }
    EXPECT_EQ(Game.MoveCount, Rules::Stones(owners));
  }
};
