#pragma once
// The window's services in the soak: every number from one seeded generator, every box
// answered at once, every sound recorded, and all of it logged in the order it happened.
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>

#include "Model.h"
#include "engine/Random.h"
#include "sound/Sound.h"
#include "ui/Dialogs.h"

// SplitMix64: small, fast and the same on every platform, unlike the standard distributions.
class TGenerator {
 public:
  explicit TGenerator(std::uint64_t seed) : State_(seed) {}
  std::uint64_t Next() {
    std::uint64_t z = (State_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  // Uniform from `low` to `high`, both included, without modulo bias.
  std::int64_t Range(std::int64_t low, std::int64_t high) {
    const std::uint64_t span = static_cast<std::uint64_t>(high - low) + 1;
    if (span == 0) return static_cast<std::int64_t>(Next());
    const std::uint64_t limit = UINT64_MAX - UINT64_MAX % span;
    std::uint64_t x;
    do x = Next();
    while (x >= limit);
    return low + static_cast<std::int64_t>(x % span);
  }
  bool Chance(int percent) { return Range(1, 100) <= percent; }

 private:
  std::uint64_t State_;
};

// What the window did, in order.
struct TEntry {
  enum TKind { Turn, Result, Refusal, Sound, Name, Stop };
  explicit TEntry(TKind kind) : Kind(kind) {}
  TKind Kind;
  bool Known = true;  // false for a turn taken while the window is still being built
  TBoard Board{};
  std::string Text, Caption;  // the result's; for the name box the preset and the answer
  bool Answered = false;      // the name box: OK rather than cancel
  TSettings Settings;         // at the moment of a result
};

const char* KindName(TEntry::TKind kind);

// The computer's numbers from the run's seed; Reseed marks the start of a computer turn.
class TSeededRandom final : public IRandom {
 public:
  TSeededRandom(std::uint64_t seed, std::function<void()> onTurn) : Gen_(seed), OnTurn_(std::move(onTurn)) {}
  void Reseed() override { OnTurn_(); }
  int Draw(int low, int high) override {
    if (low > high) {
      BadRange = "Draw(" + std::to_string(low) + ", " + std::to_string(high) + ")";
      return low;
    }
    return static_cast<int>(Gen_.Range(low, high));
  }
  std::string BadRange;

 private:
  TGenerator Gen_;
  std::function<void()> OnTurn_;
};

struct TRecordingSound final : ISound {
  std::function<void(const char*)> OnPlay;
  std::map<std::string, long> Plays;
  void Play(const char* name) override {
    ++Plays[name];
    OnPlay(name);
  }
};

// Answers every box at once. The name box types a random text the way the real one takes
// it: what the file cannot hold never gets in, and the line stops at 255 characters.
class TInstantDialogs final : public IDialogs {
 public:
  TInstantDialogs(TGenerator& gen, std::function<void(TEntry)> log) : Gen_(gen), Log_(std::move(log)) {}

  void Information(QWidget*, const std::string& text, const std::string& caption) override {
    TEntry e{TEntry::Result};
    e.Text = text;
    e.Caption = caption;
    Log_(e);
  }
  void Error(QWidget*, const std::string& text) override {
    TEntry e{TEntry::Refusal};
    e.Text = text;
    Log_(e);
  }
  void StopError(QWidget*, const std::string& text) override {
    TEntry e{TEntry::Stop};
    e.Text = text;
    Log_(e);
  }
  std::optional<std::string> InputName(QWidget*, const std::string&, const std::string&,
                                       const std::string& preset) override;

 private:
  TGenerator& Gen_;
  std::function<void(TEntry)> Log_;
};
