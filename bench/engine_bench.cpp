// One computer turn, and one player's move with the computer's answer, in the bare engine:
// no window behind the view, the program's own clock-seeded random source.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "engine/Game.h"
#include "engine/Random.h"

namespace {

// Takes every drawing call and drops it; a result message closes at once.
struct TNullView final : IGameView {
  void DrawBackground() override {}
  void DrawStone(int, int, int) override {}
  void ShowResult(const std::string&, const std::string&) override {}
  void PlayWaveResource(const char*) override {}
  void MarkLine(std::uint8_t) override {}
};

// A game set up at one position, put back there after every turn by copying three arrays.
struct TPosition {
  TSettings Settings;
  TNullView View;
  TClockRandom Random;
  TGame Game{Settings, View, Random};
  TCell Board[10];
  TLine Lines[9];
  std::int32_t MoveCount = 0;

  TPosition(bool strong, std::initializer_list<int> computer, std::initializer_list<int> player) {
    Settings.StrongMode = strong;
    Settings.ComputerStarts = false;
    Settings.PlayerName = "Rudi";
    Game.BuildTables();
    Game.ResetGame();
    for (int c : computer) Put(c, 1);
    for (int c : player) Put(c, kPlayerStone);
    Game.Running = true;
    std::memcpy(Board, Game.Board, sizeof Board);
    std::memcpy(Lines, Game.Lines, sizeof Lines);
    MoveCount = Game.MoveCount;
  }

  void Put(int cell, std::uint8_t owner) {
    Game.Board[cell].Owner = owner;
    Game.EvaluateMove(static_cast<std::uint8_t>(cell));
  }

  void Restore() {
    std::memcpy(Game.Board, Board, sizeof Board);
    std::memcpy(Game.Lines, Lines, sizeof Lines);
    Game.MoveCount = MoveCount;
    Game.Running = true;
  }

  int Stones() const {
    int n = 0;
    for (int c = 1; c <= 9; ++c) n += Game.Board[c].Owner != 0;
    return n;
  }
};

[[noreturn]] void Fail(const char* where, const char* what) {
  std::fprintf(stderr, "%s: %s\n", where, what);
  std::abort();
}

// The loop every case shares: `turn` once, then the position back.
template <typename Turn>
void Run(benchmark::State& state, TPosition& p, Turn turn) {
  for (auto _ : state) {
    turn();
    benchmark::DoNotOptimize(p.Game.Board);
    benchmark::ClobberMemory();
    p.Restore();
  }
  state.SetItemsProcessed(state.iterations());
}

// What the restore alone costs, to be taken off the figures below.
void BM_RestoreOnly(benchmark::State& state) {
  TPosition p(true, {5}, {1});
  Run(state, p, [] {});
}

// Strong mode, empty board: no line to win or block, a random corner or the centre.
void BM_ComputerMove_StrongEmpty(benchmark::State& state) {
  TPosition p(true, {}, {});
  p.Game.ComputerMove();
  if (p.Stones() != 1) Fail(__func__, "no stone placed");
  p.Restore();
  Run(state, p, [&] { p.Game.ComputerMove(); });
}

// Strong mode, the player holds 1 and 2, the computer 5: it must block at 3.
void BM_ComputerMove_StrongBlock(benchmark::State& state) {
  TPosition p(true, {5}, {1, 2});
  p.Game.ComputerMove();
  if (p.Game.Board[3].Owner == 0 || p.Stones() != 4) Fail(__func__, "did not block at 3");
  p.Restore();
  Run(state, p, [&] { p.Game.ComputerMove(); });
}

// Strong mode, the computer holds 1 and 5: it takes 9 and wins; the result is composed, the
// tally raised and the board cleared for the next game.
void BM_ComputerMove_StrongWin(benchmark::State& state) {
  TPosition p(true, {1, 5}, {2, 3});
  const std::int32_t wins = p.Settings.ComputerWins;
  p.Game.ComputerMove();
  if (p.Settings.ComputerWins != wins + 1 || p.Stones() != 0) Fail(__func__, "did not win");
  p.Restore();
  Run(state, p, [&] { p.Game.ComputerMove(); });
}

// Plain mode, mid-game (computer 5, player 1 and 9): any free cell at random.
void BM_ComputerMove_PlainMid(benchmark::State& state) {
  TPosition p(false, {5}, {1, 9});
  p.Game.ComputerMove();
  if (p.Stones() != 4) Fail(__func__, "no stone placed");
  p.Restore();
  Run(state, p, [&] { p.Game.ComputerMove(); });
}

// The player presses 1 on an empty board in strong mode and the computer answers.
void BM_PlayerMove_StrongOpening(benchmark::State& state) {
  TPosition p(true, {}, {});
  if (p.Game.PlayerMove(1) != TPress::Placed || p.Stones() != 2) Fail(__func__, "no answer");
  p.Restore();
  Run(state, p, [&] { p.Game.PlayerMove(1); });
}

// Computer 5, player 1; the player presses 2 and the computer must block at 3.
void BM_PlayerMove_StrongBlock(benchmark::State& state) {
  TPosition p(true, {5}, {1});
  if (p.Game.PlayerMove(2) != TPress::Placed || p.Game.Board[3].Owner == 0) Fail(__func__, "did not block");
  p.Restore();
  Run(state, p, [&] { p.Game.PlayerMove(2); });
}

// Plain mode: computer 5, player 1; the player presses 9, the computer answers at random.
void BM_PlayerMove_PlainMid(benchmark::State& state) {
  TPosition p(false, {5}, {1});
  if (p.Game.PlayerMove(9) != TPress::Placed || p.Stones() != 4) Fail(__func__, "no answer");
  p.Restore();
  Run(state, p, [&] { p.Game.PlayerMove(9); });
}

// A press on an occupied cell: refused before anything else happens.
void BM_PlayerMove_Occupied(benchmark::State& state) {
  TPosition p(true, {5}, {1});
  if (p.Game.PlayerMove(5) != TPress::Occupied) Fail(__func__, "not refused");
  Run(state, p, [&] { benchmark::DoNotOptimize(p.Game.PlayerMove(5)); });
}

}  // namespace

BENCHMARK(BM_RestoreOnly);
BENCHMARK(BM_ComputerMove_StrongEmpty);
BENCHMARK(BM_ComputerMove_StrongBlock);
BENCHMARK(BM_ComputerMove_StrongWin);
BENCHMARK(BM_ComputerMove_PlainMid);
BENCHMARK(BM_PlayerMove_StrongOpening);
BENCHMARK(BM_PlayerMove_StrongBlock);
BENCHMARK(BM_PlayerMove_PlainMid);
BENCHMARK(BM_PlayerMove_Occupied);

BENCHMARK_MAIN();
