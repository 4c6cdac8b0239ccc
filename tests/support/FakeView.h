#pragma once
// Test doubles for the engine's window and random source.
#include <deque>
#include <functional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "engine/Game.h"
#include "engine/Geometry.h"

struct TFakeView final : IGameView {
  struct TResult {
    std::string Text, Caption;
  };
  struct TStone {
    int Index, Cell;
    bool InPlace;  // drawn at the corner where its cell's stone belongs
  };
  std::vector<std::string> Calls;  // "bg", "stone i x y", "mark L", "result", "sound NAME"
  std::vector<TStone> Stones;      // every stone drawn, in order
  std::vector<TResult> Results;
  std::vector<std::string> Sounds;
  // Runs while a result message is "open": the board still holds the final position.
  std::function<void()> OnResult;

  void DrawBackground() override { Calls.push_back("bg"); }
  void DrawStone(int index, int x, int y) override {
    Calls.push_back("stone " + std::to_string(index) + " " + std::to_string(x) + " " + std::to_string(y));
    const int cell = CellAt(x, y);
    Stones.push_back({index, cell, StoneTopLeft(cell) == TPoint{x, y}});
  }
  void ShowResult(const std::string& text, const std::string& caption) override {
    Calls.push_back("result");
    Results.push_back({text, caption});
    if (OnResult) OnResult();
  }
  void PlayWaveResource(const char* name) override {
    Calls.push_back(std::string("sound ") + name);
    Sounds.emplace_back(name);
  }
  void MarkLine(std::uint8_t line) override { Calls.push_back("mark " + std::to_string(line)); }
};

// Hands out scripted numbers in order and records every range asked for.
struct TScriptedRandom final : IRandom {
  std::deque<int> Script;
  std::vector<std::pair<int, int>> Ranges;
  int Reseeds = 0;

  explicit TScriptedRandom(std::initializer_list<int> script = {}) : Script(script) {}
  void Reseed() override { ++Reseeds; }
  int Draw(int low, int high) override {
    Ranges.emplace_back(low, high);
    if (Script.empty()) return low;
    const int v = Script.front();
    Script.pop_front();
    if (v < low || v > high) throw std::out_of_range("scripted number outside the range asked for");
    return v;
  }
};
