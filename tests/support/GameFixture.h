#pragma once
#include <gtest/gtest.h>

#include <initializer_list>

#include "engine/Game.h"
#include "support/FakeView.h"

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
  // The board's invariants: counts and MoveCount agree with the cells.
  void ExpectConsistent() const {
    for (int l = 1; l <= 8; ++l) {
      int computer = 0, player = 0;
      for (int c : Game.Lines[l].Cells) {
        const int o = Game.Board[c].Owner;
        computer += o >= 1 && o <= 3;
        player += o == kPlayerStone;
      }
      EXPECT_EQ(Game.Lines[l].ComputerCount, computer) << "line " << l;
      EXPECT_EQ(Game.Lines[l].PlayerCount, player) << "line " << l;
    }
    EXPECT_EQ(Game.MoveCount, StonesOnBoard());
  }
};
