/*
 * Synthesises two sounds as sample vectors at kRate samples per second. Grumble computes a single
 * voice sample by sample, while Funky adds many short voices into one buffer, each with its own
 * oscillator or filter state. That state advances once per sample, so samples must be computed in
 * order. Both fade out at the end and are then normalised.
 */
#include "Sounds.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <utility>

#include "Formats.h"
#include "Maths.h"

namespace {

// Note 69 is 440 Hz and 12 notes make an octave, so note 40 gives about 82.4 Hz.
double Midi(double note) { return 440 * std::pow(2.0, (note - 69) / 12); }

// Correction that rounds off a jump at phase 0, where dt is the phase advance per sample. It is
// non-zero only within one sample of the wrap: it climbs towards 1 just before and starts at -1
// just after, so a step from -1 to 1 meets at 0.
double PolyBlep(double t, double dt) {
  if (t < dt) {
    t /= dt;
    return t + t - t * t - 1;
  }
  if (t > 1 - dt) {
    t = (t - 1) / dt;
    return t * t + t + t + 1;
  }
  return 0;
}

// Band-limited pulse wave of the given duty cycle at phase t (0..1).
double Pulse(double t, double dt, double duty) {
  double v = t < duty ? 1 : -1;
  v += PolyBlep(t, dt);
  // The falling edge sits at phase duty; the shift moves it to 0, where PolyBlep expects a jump.
  // Adding 1 first keeps the argument of fmod from going negative.
  v -= PolyBlep(std::fmod(t + 1 - duty, 1.0), dt);
  return v;
}
double Saw(double t, double dt) { return 2 * t - 1 - PolyBlep(t, dt); }

// Chamberlin state-variable filter.
struct Svf {
  double Low = 0, Band = 0;
  double Step(double in, double cutoff, double damping) {
    // The cap at a sixth of the rate holds f at 1 or below, as this filter becomes unstable when f
    // grows too large. Low and Band carry over between calls, so each voice needs its own filter.
    const double f = 2 * std::sin(kPi * std::min(cutoff, kRate / 6.0) / kRate);
    Low += f * Band;
    const double high = in - Low - damping * Band;
    Band += f * high;
    return Low;
  }
};

// Scales s so its loudest sample has the given level.
void Normalize(std::vector<double>& s, double peak) {
  double m = 0;
  for (double v : s) m = std::max(m, std::abs(v));
  // Silence has no peak to scale and would divide by zero.
  if (m > 0)
    for (double& v : s) v *= peak / m;
}

}  // namespace

// A grumpy, falling growl in two syllables ("grrr-mmh"): a voiced tone made
// of harmonics under moving vowel formants, rolled by a rough tremolo, with a
// little breath.
std::vector<double> Grumble(std::size_t n) {
  std::vector<double> out(n);
  Rng rng(0x6772756DULL);
  Svf breath;
  const double total = double(n) / kRate;
  double phase = 0, half = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const double t = double(i) / kRate;
    // The pitch glides from 147 Hz down to 84 Hz over the whole length. The next lines add a rise
    // around 0.16 s and 1.0 s, one for each syllable, then vibrato and jitter.
    double f0 = 84 * std::pow(1.75, 1 - t / total);
    f0 *= 1 + 0.12 * std::exp(-Sq((t - 0.16) / 0.1)) + 0.09 * std::exp(-Sq((t - 1.0) / 0.09));
    f0 *= 1 + 0.025 * std::sin(2 * kPi * 5.3 * t) + 0.02 * (2 * Noise1(t * 30, 5) - 1);
    // The phase is accumulated because the pitch keeps changing; f0 * t would make it jump. The
    // half-pitch phase needs its own counter, since halving the wrapped phase would break at every
    // wrap.
    phase += f0 / kRate;
    phase -= std::floor(phase);
    half += f0 / 2 / kRate;
    half -= std::floor(half);
    // Goes from 0 to 1 between the syllables' vowels: it moves the two lower formants, weakens the
    // roll and lowers the level.
    const double m = Smoothstep(0.85, 1.45, t);
    const double f1 = Mix(560, 300, m), f2 = Mix(900, 1100, m), f3 = 2500;
    double voice = 0;
    for (int k = 1; k * f0 < 4000; ++k) {
      const double f = k * f0;
      // Three resonance peaks weight each harmonic by its distance from a formant: 90 Hz away from
      // f1 the first term has dropped to a half. The 0.03 keeps harmonics between the peaks from
      // vanishing.
      const double env =
          1 / (1 + Sq((f - f1) / 90)) + 0.5 / (1 + Sq((f - f2) / 130)) + 0.1 / (1 + Sq((f - f3) / 220)) + 0.03;
      voice += env / k * std::sin(2 * kPi * k * phase);
    }
    // vocal fry (half the pitch) and the rolled "r"
    const double fry = 1 - 0.35 * (0.5 + 0.5 * std::sin(2 * kPi * half));
    // A 26 Hz tremolo whose depth shrinks from 0.5 to 0.15 as m reaches 1. The noise shifts its
    // phase so the roll is not mechanical.
    const double roll = 1 - 0.5 * Sq(0.5 + 0.5 * std::sin(2 * kPi * 26 * t + 3 * Noise1(t * 8, 9))) * (1 - 0.7 * m);
    const double air = 0.05 * breath.Step(rng.Signed(), 1400, 0.6);
    // The dip to 30 percent around 0.86 s separates the two syllables.
    double env = Smoothstep(0, 0.05, t) * (1 - 0.7 * std::exp(-Sq((t - 0.86) / 0.05)));
    env *= Smoothstep(total, total - 0.45, t) * (1 - 0.25 * m);
    out[i] = (voice * fry * roll + air) * env;
  }
  Normalize(out, 0.85);
  return out;
}

// The computer's victory: one and a half bars of funk in E minor at 128 bpm,
// slap bass, a square-wave riff, clavinet stabs, drums, ending on a chord.
std::vector<double> Funky(std::size_t n) {
  std::vector<double> out(n, 0.0);
  const double step = kRate * 60.0 / 128 / 4;  // samples per sixteenth
  Rng rng(0x66756E6BULL);
  // Mixes a voice into the buffer from sixteenth `at` on, calling it once per sample with the time
  // since its start. Whatever would run past the end of the buffer is dropped.
  auto add = [&](double at, double seconds, const std::function<double(double)>& voice) {
    const std::size_t i0 = std::size_t(at * step);
    for (std::size_t j = 0; j < std::size_t(seconds * kRate) && i0 + j < n; ++j)
      out[i0 + j] += voice(double(j) / kRate);
  };
  // Notes: start (in sixteenths), length (in sixteenths), MIDI note.
  struct Note {
    double At, Len, Key;
  };
  const double release = 0.05;
  // Holds the note for len and then fades it over the release, which is why the notes pass len +
  // release to add.
  auto gate = [&](double t, double len) { return Smoothstep(0, 0.004, t) * Smoothstep(len + release, len, t); };
  for (Note b : std::vector<Note>{{0, 1.5, 40},
                                  {2, 0.5, 52},
                                  {3, 1, 40},
                                  {6, 0.5, 40},
                                  {7, 1, 43},
                                  {8, 1.5, 45},
                                  {10, 0.5, 57},
                                  {11, 1, 45},
                                  {12, 1, 47},
                                  {14, 0.5, 50},
                                  {15, 1, 52},
                                  {16, 1.5, 40},
                                  {18, 0.5, 43},
                                  {19, 1, 45},
                                  {20, 4.5, 40}}) {
    // The state lives behind a shared pointer because the lambda's by-value captures are const and
    // std::function may copy it. Every note gets a fresh one.
    auto osc = std::make_shared<std::pair<double, Svf>>();
    const double len = b.Len * step / kRate, f = Midi(b.Key);
    add(b.At, len + release, [=](double t) {
      auto& [ph, svf] = *osc;
      ph += f / kRate;
      ph -= std::floor(ph);
      const double src = 0.6 * Saw(ph, f / kRate) + 0.4 * Pulse(ph, f / kRate, 0.5);
      // The cutoff drops from 1860 Hz towards 160 Hz within a fraction of a second, which gives
      // the bass its plucked attack.
      const double y = svf.Step(src, 160 + 1700 * std::exp(-t / 0.06), 0.5);
      return 0.55 * y * gate(t, len) * (0.7 + 0.3 * std::exp(-t / 0.25));
    });
  }
  for (Note l : std::vector<Note>{{2, 0.5, 71},
                                  {3, 0.5, 74},
                                  {4, 1.5, 76},
                                  {6, 0.5, 74},
                                  {7, 1, 76},
                                  {9, 0.5, 79},
                                  {10, 1.5, 76},
                                  {12, 0.5, 74},
                                  {13, 0.5, 71},
                                  {14, 1.5, 74},
                                  {16, 0.5, 76},
                                  {17, 0.5, 79},
                                  {18, 0.5, 81},
                                  {19, 0.5, 83},
                                  {20, 4.5, 76}}) {
    auto state = std::make_shared<std::pair<double, double>>(0.0, 0.0);
    const double len = l.Len * step / kRate;
    add(l.At, len + release, [=](double t) {
      auto& [ph, lp] = *state;
      // The vibrato only starts after 0.12 s. A half-sixteenth note lasts about 0.11 s with its
      // release, so it stays steady.
      const double f = Midi(l.Key) * (1 + 0.006 * Smoothstep(0.12, 0.3, t) * std::sin(2 * kPi * 6 * t));
      ph += f / kRate;
      ph -= std::floor(ph);
      lp += 0.45 * (Pulse(ph, f / kRate, 0.25) - lp);
      return 0.16 * lp * gate(t, len) * (0.6 + 0.4 * std::exp(-t / 0.12));
    });
  }
  // Clavinet stabs on the off-beats: E minor seventh.
  for (double at : {1.0, 5.0, 9.0, 10.5, 13.0, 17.0, 18.5, 20.0}) {
    const double len = at == 20.0 ? 0.5 : 0.06;
    for (double key : {55.0, 59.0, 62.0, 64.0}) {
      auto state = std::make_shared<std::pair<double, Svf>>();
      const double f = Midi(key);
      add(at, len + 0.2, [=](double t) {
        auto& [ph, svf] = *state;
        ph += f / kRate;
        ph -= std::floor(ph);
        // Called to advance the filter; the low-pass result is dropped and the band-pass output is
        // read from Band below.
        svf.Step(Pulse(ph, f / kRate, 0.3), 1500, 0.7);
        return 0.05 * svf.Band * Smoothstep(0, 0.003, t) * std::exp(-t / (at == 20.0 ? 0.35 : 0.06)) *
               Smoothstep(len + 0.2, len, t);
      });
    }
  }
  // Drums.
  for (double at : {0.0, 7.0, 10.0, 16.0, 20.0}) {
    auto ph = std::make_shared<double>(0.0);
    // The drum's pitch falls from 166 Hz towards 46 Hz, so its phase is summed up too. It needs no
    // wrapping, as sin is periodic.
    add(at, 0.3, [=](double t) {
      *ph += (46 + 120 * std::exp(-t / 0.03)) / kRate;
      return 0.6 * std::sin(2 * kPi * *ph) * std::exp(-t / 0.13) * Smoothstep(0.3, 0.25, t);
    });
  }
  // Each hit draws its seed from the shared rng when it is set up, so inserting or moving a call
  // changes the noise of the hits after it.
  auto noise = [&](double at, double seconds, double decay, double level, double tone) {
    auto state = std::make_shared<std::pair<Svf, std::uint64_t>>(Svf{}, rng.Next());
    add(at, seconds, [=](double t) {
      auto& [svf, seed] = *state;
      Rng r(seed);
      seed = r.Next();
      const double white = r.Signed();
      // Taking the low-passed part away leaves mainly what lies above `tone`.
      const double high = white - svf.Step(white, tone, 1.0);
      return level * high * Smoothstep(0, 0.002, t) * std::exp(-t / decay) * Smoothstep(seconds, seconds - 0.02, t);
    });
  };
  for (double at : {4.0, 12.0, 20.0}) {
    noise(at, 0.25, 0.08, 0.3, 1500);
    add(at, 0.12,
        [](double t) { return 0.25 * std::sin(2 * kPi * 190 * t) * std::exp(-t / 0.04) * Smoothstep(0.12, 0.1, t); });
  }
  for (double at : {9.0, 15.0, 19.0}) noise(at, 0.1, 0.03, 0.08, 1500);  // ghost notes
  for (int s = 0; s < 20; ++s) {
    // Two longer, open hits among the short ones; hits on even sixteenths are louder.
    const bool open = s == 6 || s == 14;
    noise(s, open ? 0.2 : 0.05, open ? 0.07 : 0.015, s % 2 ? 0.05 : 0.09, 3600);
  }
  noise(20, 0.9, 0.35, 0.12, 3000);  // crash

  const double total = double(n) / kRate;
  for (std::size_t i = 0; i < n; ++i) {
    const double t = double(i) / kRate;
    // tanh squashes the peaks where many voices coincide instead of letting them set the level for
    // everything else. Normalize must follow, since this and the fades change the peak.
    out[i] = std::tanh(1.6 * out[i]) * Smoothstep(0, 0.003, t) * Smoothstep(total, total - 0.4, t);
  }
  Normalize(out, 0.9);
  return out;
}
