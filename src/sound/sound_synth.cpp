#include "sound/sound_synth.h"

#include <algorithm>
#include <cmath>
#include <span>

namespace pr {

namespace {

constexpr double kRate = kSampleRate;
constexpr double kTau = 6.283185307179586;

using Samples = std::vector<float>;

// The families of cues; each family shares one recipe and varies its parameters.
enum class Kind { none, button, click, tap, gnome1, gnome2, achiev, flourish, upgrade, music };

// A cue as its family and the variant inside the family (0-based).
struct Cue {
  Kind kind = Kind::none;
  int variant = 0;
};

static_assert(snd("snd_tap_9") - snd("snd_tap_1") == 8, "tap cues must be consecutive");
static_assert(snd("snd_gnome1_5") - snd("snd_gnome1_1") == 4, "gnome cues must be consecutive");
static_assert(snd("snd_gnome2_5") - snd("snd_gnome2_1") == 4, "gnome cues must be consecutive");
static_assert(snd("snd_achiev_3") - snd("snd_achiev_1") == 2, "chime cues must be consecutive");
static_assert(snd("snd_switch_3") - snd("snd_switch_1") == 2, "switch cues must be consecutive");
static_assert(snd("snd_upgrade_4") - snd("snd_upgrade_1") == 3, "upgrade cues must be consecutive");

Cue classify(SoundId id) {
  struct Range {
    SoundId first, last;
    Kind kind;
  };
  static constexpr Range ranges[] = {
      {snd("snd_button"), snd("snd_button"), Kind::button},
      {snd("snd_click"), snd("snd_click"), Kind::click},
      {snd("snd_tap_1"), snd("snd_tap_9"), Kind::tap},
      {snd("snd_gnome1_1"), snd("snd_gnome1_5"), Kind::gnome1},
      {snd("snd_gnome2_1"), snd("snd_gnome2_5"), Kind::gnome2},
      {snd("snd_achiev_1"), snd("snd_achiev_3"), Kind::achiev},
      {snd("snd_switch_1"), snd("snd_switch_3"), Kind::flourish},
      {snd("snd_upgrade_1"), snd("snd_upgrade_4"), Kind::upgrade},
      {snd("snd_ost"), snd("snd_ost"), Kind::music},
  };
  for (const Range& r : ranges)
    if (id >= r.first && id <= r.last) return {r.kind, id - r.first};
  return {};
}

// Tap lengths differ a little so that fast tapping does not sound like a machine gun.
constexpr double kTapSeconds[9] = {0.15, 0.13, 0.17, 0.14, 0.16, 0.12, 0.18, 0.15, 0.14};

// The music: 60 bars of 4 beats at 120 beats per minute, the two minutes of a boost.
constexpr int kBeatFrames = kSampleRate / 2;
constexpr int kBars = 60;
constexpr int kMusicFrames = kBars * 4 * kBeatFrames;

int frame_count(Cue cue) {
  auto frames = [](double seconds) { return static_cast<int>(std::lround(seconds * kRate)); };
  switch (cue.kind) {
    case Kind::button: return frames(0.07);
    case Kind::click: return frames(0.09);
    case Kind::tap: return frames(kTapSeconds[cue.variant]);
    case Kind::gnome1:
    case Kind::gnome2: return frames(0.40);
    case Kind::achiev: return frames(1.3);
    case Kind::flourish: return frames(1.4);
    case Kind::upgrade: return frames(0.8);
    case Kind::music: return kMusicFrames;
    case Kind::none: break;
  }
  return 0;
}

double midi_hz(double note) { return 440.0 * std::pow(2.0, (note - 69.0) / 12.0); }

// Seeded white noise in [-1, 1], so every run synthesizes the same samples.
class Noise {
 public:
  explicit Noise(uint32_t seed) : state_(seed * 2654435761u + 0x9E3779B9u) {}
  // Carries on a sequence from the state another Noise left (a tune made a bar at a time).
  static Noise resume(uint32_t state) {
    Noise n(0);
    n.state_ = state;
    return n;
  }
  uint32_t state() const { return state_; }
  float next() {
    state_ ^= state_ << 13;
    state_ ^= state_ >> 17;
    state_ ^= state_ << 5;
    return static_cast<float>(state_) * (2.0f / 4294967295.0f) - 1.0f;
  }

 private:
  uint32_t state_;
};

// A band-pass biquad (constant peak gain), the resonance of stone and of the vocal tract.
class BandPass {
 public:
  BandPass(double hz, double q) {
    double w = kTau * hz / kRate;
    double alpha = std::sin(w) / (2 * q);
    double a0 = 1 + alpha;
    b0_ = alpha / a0;
    a1_ = -2 * std::cos(w) / a0;
    a2_ = (1 - alpha) / a0;
  }
  double operator()(double x) {
    double y = b0_ * (x - x2_) - a1_ * y1_ - a2_ * y2_;
    x2_ = x1_;
    x1_ = x;
    y2_ = y1_;
    y1_ = y;
    return y;
  }

 private:
  double b0_, a1_, a2_;
  double x1_ = 0, x2_ = 0, y1_ = 0, y2_ = 0;
};

// A one-pole low-pass; high-pass is the input minus it.
class OnePole {
 public:
  explicit OnePole(double hz) : a_(1 - std::exp(-kTau * hz / kRate)) {}
  double operator()(double x) { return y_ += a_ * (x - y_); }

 private:
  double a_;
  double y_ = 0;
};

// A sine of fixed frequency by rotating a unit vector: far cheaper than std::sin per sample.
class Rotor {
 public:
  Rotor() : Rotor(0) {}
  explicit Rotor(double hz) : c_(std::cos(kTau * hz / kRate)), s_(std::sin(kTau * hz / kRate)) {}
  double next() {
    double out = y_;
    double x = x_ * c_ - y_ * s_;
    y_ = x_ * s_ + y_ * c_;
    x_ = x;
    return out;
  }

 private:
  double c_, s_;
  double x_ = 1, y_ = 0;
};

// Part of a cue's timeline being written: `data` holds `size` frames from frame `origin` on,
// of a cue `total` frames long. A whole cue is one track; the streamed music is a window
// sliding over its timeline. Notes end where the cue ends, wherever the window is.
struct Track {
  float* data;
  int64_t origin, size, total;
  void add(int64_t frame, float v) {
    if (frame >= origin && frame < origin + size) data[frame - origin] += v;
  }
};

Track whole(Samples& s) {
  auto n = static_cast<int64_t>(s.size());
  return {s.data(), 0, n, n};
}

// One partial of a struck or plucked tone: frequency ratio, level, and decay relative to the
// note's decay (upper partials die sooner, which is what makes a tone sound struck).
struct Partial {
  double ratio, level, decay;
};

// Adds a note of decaying partials at `start` seconds lasting `length` seconds (ended with a
// short release so that a cut never clicks).
void add_note(Track out, double start, double length, double hz, double level, double attack,
              double decay, std::span<const Partial> partials) {
  int first = static_cast<int>(std::lround(start * kRate));
  int count = static_cast<int>(std::lround(length * kRate));
  count = std::min(count, static_cast<int>(out.total) - first);
  if (first < 0 || count <= 0) return;
  constexpr int kMaxPartials = 8;
  Rotor rotors[kMaxPartials];
  double amp[kMaxPartials], fall[kMaxPartials];
  int used = 0;
  for (const Partial& p : partials) {
    if (used == kMaxPartials || hz * p.ratio >= kRate * 0.45) continue;  // no aliasing
    rotors[used] = Rotor(hz * p.ratio);
    amp[used] = p.level;
    fall[used] = std::exp(-1.0 / (decay * p.decay * kRate));
    ++used;
  }
  int attack_frames = std::max(1, static_cast<int>(attack * kRate));
  int release_frames = std::min(count, static_cast<int>(0.006 * kRate));
  for (int i = 0; i < count; ++i) {
    double v = 0;
    for (int k = 0; k < used; ++k) {
      v += amp[k] * rotors[k].next();
      amp[k] *= fall[k];
    }
    double env = i < attack_frames ? static_cast<double>(i) / attack_frames : 1.0;
    if (i >= count - release_frames) env *= static_cast<double>(count - i) / release_frames;
    out.add(first + i, static_cast<float>(level * env * v));
  }
}

// Scales a cue to the given peak and fades both ends, so no cue starts or stops with a click.
void finish(Samples& s, double peak, double fade_in, double fade_out) {
  float top = 0;
  for (float x : s) top = std::max(top, std::abs(x));
  if (top > 0) {
    float scale = static_cast<float>(peak / top);
    for (float& x : s) x *= scale;
  }
  int n = static_cast<int>(s.size());
  int in = std::min(n, std::max(1, static_cast<int>(fade_in * kRate)));
  int out = std::min(n, std::max(1, static_cast<int>(fade_out * kRate)));
  for (int i = 0; i < in; ++i) s[i] *= static_cast<float>(0.5 - 0.5 * std::cos(kTau / 2 * i / in));
  for (int i = 0; i < out; ++i) {
    double w = 0.5 - 0.5 * std::cos(kTau / 2 * i / out);  // 0 at the last sample
    s[n - 1 - i] *= static_cast<float>(w);
  }
}

// A UI click: a short wooden knock, two partials and a breath of noise.
Samples button(int n) {
  Samples s(n);
  Noise noise(11);
  BandPass tick(3500, 1.2);
  Rotor low(1150), high(2650);
  for (int i = 0; i < n; ++i) {
    double t = i / kRate;
    double knock = low.next() * std::exp(-t / 0.012) + 0.45 * high.next() * std::exp(-t / 0.006);
    s[i] = static_cast<float>(knock + 0.8 * tick(noise.next()) * std::exp(-t / 0.002));
  }
  finish(s, 0.7, 0.0005, 0.01);
  return s;
}

// A soft pop: a sine bubble whose pitch jumps upward as it fades.
Samples click(int n) {
  Samples s(n);
  double phase = 0;
  for (int i = 0; i < n; ++i) {
    double t = i / kRate;
    double hz = 380 + 900 * (1 - std::exp(-t / 0.02));
    phase += kTau * hz / kRate;
    double env = (1 - std::exp(-t / 0.002)) * std::exp(-t / 0.022);
    s[i] = static_cast<float>(env * std::sin(phase));
  }
  finish(s, 0.6, 0.001, 0.015);
  return s;
}

// A pick striking ore: a sharp transient, the resonant crack of stone, a low knock and a faint
// ring of the steel pick. Each variant tunes the stone and the pick differently.
Samples tap(int n, int v) {
  static constexpr double crack_hz[9] = {1500, 1800, 2100, 1650, 2400, 1950, 1400, 2250, 1750};
  static constexpr double ring_hz[9] = {3200, 3700, 2900, 4100, 3400, 3900, 3050, 4400, 3550};
  static constexpr double knock_hz[9] = {180, 210, 160, 230, 190, 170, 240, 200, 150};
  static constexpr double ring_level[9] = {0.12, 0.20, 0.08, 0.16, 0.25, 0.10, 0.14, 0.22, 0.18};
  Samples s(n);
  Noise noise(100 + v);
  BandPass crack(crack_hz[v], 3.5), crack2(crack_hz[v] * 1.87, 5.0), air(6500, 0.8);
  Rotor ring(ring_hz[v]), ring2(ring_hz[v] * 1.53);
  double phase = 0;
  double crack_decay = 0.018 + 0.003 * (v % 4);
  for (int i = 0; i < n; ++i) {
    double t = i / kRate;
    double x = noise.next();
    double hz = knock_hz[v] * (0.6 + 0.4 * std::exp(-t / 0.01));
    phase += kTau * hz / kRate;
    double v1 = 1.2 * air(x) * std::exp(-t / 0.0015);
    double v2 = 3.0 * crack(x) * std::exp(-t / crack_decay);
    double v3 = 2.0 * crack2(x) * std::exp(-t / (crack_decay * 0.6));
    double v4 = 0.5 * std::sin(phase) * std::exp(-t / 0.022);
    double v5 = ring_level[v] * (ring.next() + 0.6 * ring2.next()) * std::exp(-t / 0.045);
    s[i] = static_cast<float>(v1 + v2 + v3 + v4 + v5);
  }
  finish(s, 0.8, 0.0005, 0.02);
  return s;
}

// A gnome's hammer hitting rock with a short grunt of effort. The first gnome is the deep
// "uh" voice, the second the higher "eh"; the first plays at double gain in the game, so it is
// made quieter here.
Samples gnome(int n, int voice, int v) {
  struct Voice {
    double f0, f1, f2, level, peak;
  };
  static constexpr Voice voices[2] = {{105, 560, 980, 0.45, 0.42}, {170, 640, 1750, 0.40, 0.75}};
  const Voice& g = voices[voice];
  static constexpr double pitch_shift[5] = {1.0, 1.06, 0.94, 1.12, 0.9};
  static constexpr double hammer_hz[5] = {1250, 1400, 1150, 1500, 1320};
  Samples s(n);
  Noise noise(1000 + 10 * voice + v);
  BandPass rock(900 + 80 * v, 1.5), chip(2600 - 90 * v, 3.0);
  BandPass form1(g.f1 * pitch_shift[v], 5.0), form2(g.f2 * pitch_shift[v], 7.0);
  Rotor ring(hammer_hz[v]), ring2(hammer_hz[v] * 2.41);
  OnePole breath(2500);
  double thud_phase = 0, glottis = 0;
  double f0 = g.f0 * pitch_shift[v];
  for (int i = 0; i < n; ++i) {
    double t = i / kRate;
    double x = noise.next();
    // the hit
    double thud_hz = 55 + 70 * std::exp(-t / 0.015);
    thud_phase += kTau * thud_hz / kRate;
    double hit = std::sin(thud_phase) * std::exp(-t / 0.06) +
                 1.8 * rock(x) * std::exp(-t / 0.04) + 1.2 * chip(x) * std::exp(-t / 0.022) +
                 0.12 * (ring.next() + 0.5 * ring2.next()) * std::exp(-t / 0.09);
    // the grunt: a buzzing source through two formants, pitch falling off at the end
    double g_env = std::min(1.0, t / 0.015) * std::exp(-std::max(0.0, t - 0.06) / 0.05);
    double hz = f0 * (1.05 - 0.15 * std::min(1.0, t / 0.18));
    glottis += hz / kRate;
    glottis -= std::floor(glottis);
    double buzz = 2 * glottis - 1 + 0.15 * breath(x);
    double grunt = g_env * (form1(buzz) + 0.6 * form2(buzz));
    s[i] = static_cast<float>(hit + g.level * 3.0 * grunt);
  }
  finish(s, g.peak, 0.0005, 0.04);
  return s;
}

// A bright struck bar (glockenspiel-like): partials of a free bar.
constexpr Partial kBell[] = {{1, 1, 1}, {2.76, 0.35, 0.35}, {5.40, 0.15, 0.15}, {2.0, 0.12, 0.6}};
// A plucked tone with soft harmonics, the voice of the flourishes and the music's lead.
constexpr Partial kPluck[] = {{1, 1, 1}, {2, 0.4, 0.6}, {3, 0.2, 0.45}, {4, 0.1, 0.3}};
// A hollow tone with odd harmonics, for the upgrade.
constexpr Partial kHollow[] = {{1, 1, 1}, {3, 0.3, 0.5}, {5, 0.12, 0.35}, {2, 0.1, 0.7}};

// An achievement chime: a quick major arpeggio of bell tones.
Samples achiev(int n, int v) {
  static constexpr double notes[3][4] = {{84, 88, 91, 96}, {79, 84, 88, 91}, {86, 90, 93, 98}};
  Samples s(n);
  Track t = whole(s);
  for (int k = 0; k < 4; ++k)
    add_note(t, 0.07 * k, 1.3, midi_hz(notes[v][k]), k == 3 ? 1.0 : 0.8, 0.002, 0.42, kBell);
  finish(s, 0.75, 0.001, 0.25);
  return s;
}

// A new currency: a run up a pentatonic scale over a rising whoosh, landing on a bell chord.
Samples flourish(int n, int v) {
  static constexpr double root[3] = {72, 74, 77};
  static constexpr int pentatonic[10] = {0, 2, 4, 7, 9, 12, 14, 16, 19, 21};
  Samples s(n);
  Track t = whole(s);
  for (int k = 0; k < 10; ++k)
    add_note(t, 0.035 * k, 0.35, midi_hz(root[v] + pentatonic[k]), 0.5 + 0.03 * k, 0.002, 0.12,
             kPluck);
  for (int k : {0, 4, 7, 12})
    add_note(t, 0.38, 1.0, midi_hz(root[v] + 12 + k), 0.55, 0.003, 0.45, kBell);
  Noise noise(2000 + v);
  double phase = 0;
  for (int i = 0; i < n; ++i) {
    double t = i / kRate;
    double hz = 300 * std::pow(5.0, std::min(t, 0.4) / 0.4);  // 300 Hz up to 1500 Hz
    phase += kTau * hz / kRate;
    double whoosh = std::sin(kTau / 2 * std::min(t, 0.45) / 0.45);  // swells and dies by 0.45 s
    double sparkle = t > 0.38 ? std::exp(-(t - 0.38) / 0.2) : 0.0;
    s[i] += static_cast<float>(0.18 * whoosh * std::sin(phase) +
                               0.05 * sparkle * noise.next() * std::sin(kTau * 7 * t));
  }
  finish(s, 0.75, 0.001, 0.3);
  return s;
}

// An item upgrade: four hollow notes stepping up, the last one left to ring.
Samples upgrade(int n, int v) {
  static constexpr double root[4] = {72, 74, 76, 79};
  static constexpr int steps[4][4] = {{0, 4, 7, 12}, {0, 7, 12, 16}, {0, 4, 7, 11}, {0, 5, 9, 12}};
  Samples s(n);
  Track t = whole(s);
  for (int k = 0; k < 4; ++k) {
    double start = 0.075 * k;
    double length = k == 3 ? 0.8 - start : 0.2;
    add_note(t, start, length, midi_hz(root[v] + steps[v][k]), k == 3 ? 0.9 : 0.7, 0.004,
             k == 3 ? 0.28 : 0.1, kHollow);
  }
  finish(s, 0.7, 0.001, 0.15);
  return s;
}

// A kick: a sine falling from 130 Hz to 45 Hz.
void add_kick(Track s, int at, double level) {
  int n = std::min(static_cast<int>(0.22 * kRate), static_cast<int>(s.total) - at);
  double phase = 0;
  for (int i = 0; i < n; ++i) {
    double t = i / kRate;
    phase += kTau * (45 + 85 * std::exp(-t / 0.03)) / kRate;
    double env = std::min(1.0, t / 0.001) * std::exp(-t / 0.09) * (1 - static_cast<double>(i) / n);
    s.add(at + i, static_cast<float>(level * env * std::sin(phase)));
  }
}

// A snare: band-passed noise over a short drum tone.
void add_snare(Track s, int at, double level, Noise& noise) {
  int n = std::min(static_cast<int>(0.16 * kRate), static_cast<int>(s.total) - at);
  BandPass body(1800, 0.7);
  Rotor tone(190);
  for (int i = 0; i < n; ++i) {
    double t = i / kRate;
    double env = std::min(1.0, t / 0.001) * (1 - static_cast<double>(i) / n);
    double v = 1.6 * body(noise.next()) * std::exp(-t / 0.05) +
               0.5 * tone.next() * std::exp(-t / 0.03);
    s.add(at + i, static_cast<float>(level * env * v));
  }
}

// A closed hi-hat: high-passed noise, a few milliseconds long.
void add_hat(Track s, int at, double level, Noise& noise) {
  int n = std::min(static_cast<int>(0.05 * kRate), static_cast<int>(s.total) - at);
  OnePole low(6000);
  for (int i = 0; i < n; ++i) {
    double t = i / kRate;
    double x = noise.next();
    double env =
        std::min(1.0, t / 0.0005) * std::exp(-t / 0.012) * (1 - static_cast<double>(i) / n);
    s.add(at + i, static_cast<float>(level * env * (x - low(x))));
  }
}

// The boost music: a cheerful tune in C major with bass, off-beat chords and drums, as long
// as a boost (60 bars of 4 beats at 120 beats per minute, two minutes). Its sections: a
// drum-and-bass intro, the theme, a second theme, the theme, a bridge in A minor, the second
// theme, the theme an octave up over a bell echo, and an ending that settles on C.
// Adds the notes and drums that start in one bar; they ring at most an eighth and a drum hit
// into the next bar. The bars are made in order, drawing on one noise sequence.
void music_bar(Track s, int bar, Noise& noise) {
  constexpr int H = -1;  // hold the previous note
  constexpr int R = 0;   // rest
  using Phrase = int[4][8];  // four bars of eight eighth notes, MIDI note numbers
  static constexpr Phrase theme = {
      {79, H, 76, 79, 84, H, 79, H},
      {83, H, 79, 83, 86, H, 83, H},
      {84, H, 81, 84, 88, H, 86, 84},
      {81, H, 84, 81, 79, H, H, R},
  };
  static constexpr Phrase theme_answer = {
      {79, H, 76, 79, 84, H, 88, H},
      {86, H, 83, 79, 86, H, 83, H},
      {81, 84, 88, H, 86, 84, 81, H},
      {77, H, 76, H, 74, H, H, R},
  };
  static constexpr Phrase second = {
      {76, 79, 84, 88, 86, 84, 79, H},
      {74, 79, 83, 86, 84, 83, 79, H},
      {81, 84, 88, 84, 89, 88, 86, 84},
      {81, H, 79, 77, 76, H, 74, H},
  };
  static constexpr Phrase second_answer = {
      {76, 79, 84, 88, 91, H, 88, H},
      {86, 83, 79, 83, 86, H, 91, H},
      {88, H, 84, 88, 89, 88, 84, H},
      {86, H, 84, H, 83, H, H, R},
  };
  static constexpr Phrase bridge = {
      {81, H, H, 84, 83, 81, 76, H},
      {77, H, 81, H, 84, H, 81, H},
      {79, H, 84, H, 88, H, 84, 79},
      {83, H, 81, H, 79, H, H, R},
  };
  static constexpr Phrase bridge_answer = {
      {76, 81, 84, 88, 86, 84, 81, H},
      {77, 81, 84, 89, 88, 84, 81, H},
      {79, 84, 88, 91, 89, 88, 84, H},
      {86, H, 83, H, 79, H, 74, H},
  };
  static constexpr Phrase ending = {
      {79, H, 76, 79, 84, H, 79, H},
      {81, H, 77, 81, 84, H, 89, H},
      {88, H, 86, H, 84, H, 83, H},
      {84, H, H, H, H, H, H, H},
  };
  static constexpr Phrase silence = {
      {R, R, R, R, R, R, R, R}, {R, R, R, R, R, R, R, R},
      {R, R, R, R, R, R, R, R}, {R, R, R, R, R, R, R, R},
  };
  // Chord progressions, one chord a bar: bass root and triad.
  struct Chord {
    int root;
    int triad[3];
  };
  using Progression = Chord[4];
  static constexpr Progression pop = {  // I-V-vi-IV
      {48, {60, 64, 67}}, {43, {59, 62, 67}}, {45, {57, 60, 64}}, {41, {57, 60, 65}}};
  static constexpr Progression turn = {  // I-V-IV-V, leading back to the theme
      {48, {60, 64, 67}}, {43, {59, 62, 67}}, {41, {57, 60, 65}}, {43, {59, 62, 67}}};
  static constexpr Progression minor = {  // vi-IV-I-V
      {45, {57, 60, 64}}, {41, {57, 60, 65}}, {48, {60, 64, 67}}, {43, {59, 62, 67}}};
  static constexpr Progression close = {  // I-IV-V-I
      {48, {60, 64, 67}}, {41, {57, 60, 65}}, {43, {59, 62, 67}}, {48, {60, 64, 67}}};
  // Each section is four bars.
  struct Section {
    const Phrase* melody;
    const Progression* chords;
    int octave;  // added to the melody, in semitones
    bool echo;   // a bell doubles the melody an octave higher, an eighth late
  };
  static constexpr Section sections[] = {
      {&silence, &pop, 0, false},         {&theme, &pop, 0, false},
      {&theme_answer, &turn, 0, false},   {&second, &pop, 0, false},
      {&second_answer, &turn, 0, false},  {&theme, &pop, 0, false},
      {&theme_answer, &turn, 0, false},   {&bridge, &minor, 0, false},
      {&bridge_answer, &minor, 0, false}, {&second, &pop, 0, true},
      {&second_answer, &turn, 0, true},   {&theme, &pop, 12, true},
      {&theme_answer, &turn, 12, true},   {&theme, &pop, 0, true},
      {&ending, &close, 0, false},
  };
  static_assert(std::size(sections) * 4 == kBars);

  const double eighth = 0.25;
  const double bar_seconds = 8 * eighth;
  constexpr Partial bass_partials[] = {{1, 1, 1}, {2, 0.45, 0.7}, {3, 0.25, 0.5}, {4, 0.1, 0.4}};
  constexpr Partial chord_partials[] = {{1, 1, 1}, {2, 0.25, 0.6}, {3, 0.08, 0.5}};
  const Section& section = sections[bar / 4];
  const int* line = (*section.melody)[bar % 4];
  const Chord& chord = (*section.chords)[bar % 4];
  bool last = bar == kBars - 1;
  double bar_start = bar * bar_seconds;

  // melody: each note lasts until the next note or rest; the last note rings out
  for (int k = 0; k < 8; ++k) {
    if (line[k] <= 0) continue;
    int len = 1;
    while (k + len < 8 && line[k + len] == H) ++len;
    double hz = midi_hz(line[k] + section.octave);
    add_note(s, bar_start + k * eighth, len * eighth, hz, 0.30, 0.004, last ? 0.8 : 0.35,
             kPluck);
    if (section.echo)
      add_note(s, bar_start + (k + 1) * eighth, len * eighth, 2 * hz, 0.08, 0.002, 0.3, kBell);
  }
  if (last) {
    // the final chord, held to the end
    add_note(s, bar_start, bar_seconds, midi_hz(chord.root), 0.35, 0.003, 0.9, bass_partials);
    for (int k = 0; k < 3; ++k)
      add_note(s, bar_start, bar_seconds, midi_hz(chord.triad[k]), 0.12, 0.003, 0.9,
               chord_partials);
    add_kick(s, bar * 4 * kBeatFrames, 0.55);
    return;
  }
  // bass: octave bounce on the eighths
  for (int k = 0; k < 8; ++k)
    add_note(s, bar_start + k * eighth, eighth * 0.9, midi_hz(chord.root + (k % 2 ? 12 : 0)),
             k % 2 ? 0.22 : 0.30, 0.003, 0.16, bass_partials);
  // chords on the off-beats
  for (int beat = 0; beat < 4; ++beat)
    for (int k = 0; k < 3; ++k)
      add_note(s, bar_start + beat * 0.5 + eighth, 0.12, midi_hz(chord.triad[k]), 0.07, 0.003,
               0.06, chord_partials);
  // drums: kick on 1 and 3, snare on 2 and 4, hats on every eighth; the fourth bar of each
  // section ends with two snare hits that lead into the next
  int bar_frame = bar * 4 * kBeatFrames;
  for (int beat = 0; beat < 4; ++beat) {
    int at = bar_frame + beat * kBeatFrames;
    if (bar % 4 == 3 && beat == 3) {
      add_snare(s, at, 0.18, noise);
      add_snare(s, at + kBeatFrames / 2, 0.24, noise);
      break;
    }
    if (beat % 2 == 0) add_kick(s, at, 0.55);
    else add_snare(s, at, 0.22, noise);
    add_hat(s, at, 0.05, noise);
    add_hat(s, at + kBeatFrames / 2, 0.09, noise);
  }
}

constexpr uint32_t kMusicNoiseSeed = 4242;
constexpr double kMusicPeak = 0.8, kMusicFadeIn = 0.003, kMusicFadeOut = 0.4;

// The whole tune at once.
Samples music() {
  Samples s(kMusicFrames);
  Noise noise(kMusicNoiseSeed);
  for (int bar = 0; bar < kBars; ++bar) music_bar(whole(s), bar, noise);
  finish(s, kMusicPeak, kMusicFadeIn, kMusicFadeOut);
  return s;
}

}  // namespace

std::vector<float> synthesize(SoundId sound) {
  Cue cue = classify(sound);
  int n = frame_count(cue);
  switch (cue.kind) {
    case Kind::button: return button(n);
    case Kind::click: return click(n);
    case Kind::tap: return tap(n, cue.variant);
    case Kind::gnome1: return gnome(n, 0, cue.variant);
    case Kind::gnome2: return gnome(n, 1, cue.variant);
    case Kind::achiev: return achiev(n, cue.variant);
    case Kind::flourish: return flourish(n, cue.variant);
    case Kind::upgrade: return upgrade(n, cue.variant);
    case Kind::music: return music();
    case Kind::none: break;
  }
  return {};
}

double sound_duration(SoundId sound) { return frame_count(classify(sound)) / kRate; }

namespace {
constexpr size_t kBarFrames = 4 * kBeatFrames;
// A bar's notes ring at most an eighth into the next (the bell echo; drums and chords end
// sooner): the window holds the bar being read and a quarter of the next.
constexpr size_t kWindowFrames = kBarFrames + kBarFrames / 4;
}  // namespace

MusicStream::MusicStream() : window_(kWindowFrames) {
  // A dry run finds the loudest sample, which sets the tune's scale as finish() does.
  float top = 0;
  while (next_bar_ < kBars) {
    advance();
    for (size_t i = 0; i < kBarFrames; ++i) top = std::max(top, std::abs(window_[i]));
  }
  scale_ = top > 0 ? static_cast<float>(kMusicPeak / top) : 1.0f;
  restart();
}

size_t MusicStream::length() { return kMusicFrames; }

void MusicStream::restart() {
  std::fill(window_.begin(), window_.end(), 0.0f);
  next_bar_ = 0;
  origin_ = 0;
  position_ = 0;
  noise_ = Noise(kMusicNoiseSeed).state();
}

void MusicStream::advance() {
  if (next_bar_ > 0) {
    // The bar read so far is done; what its notes rang into the next becomes the window's start.
    std::copy(window_.begin() + kBarFrames, window_.end(), window_.begin());
    std::fill(window_.end() - kBarFrames, window_.end(), 0.0f);
    origin_ += kBarFrames;
  }
  Noise noise = Noise::resume(noise_);
  music_bar({window_.data(), static_cast<int64_t>(origin_), static_cast<int64_t>(window_.size()),
             kMusicFrames},
            next_bar_, noise);
  noise_ = noise.state();
  ++next_bar_;
}

size_t MusicStream::read(float* out, size_t frames) {
  const int n = kMusicFrames;
  const int in = std::min(n, std::max(1, static_cast<int>(kMusicFadeIn * kRate)));
  const int fade_out = std::min(n, std::max(1, static_cast<int>(kMusicFadeOut * kRate)));
  size_t done = 0;
  while (done < frames && position_ < length()) {
    if (next_bar_ == 0 || position_ >= origin_ + kBarFrames) advance();
    size_t end = std::min(origin_ + kBarFrames, position_ + frames - done);
    for (; position_ < end; ++position_, ++done) {
      // The same steps as finish(): scaled, then the fades at both ends.
      int i = static_cast<int>(position_);
      float x = window_[position_ - origin_] * scale_;
      if (i < in) x *= static_cast<float>(0.5 - 0.5 * std::cos(kTau / 2 * i / in));
      if (int j = n - 1 - i; j < fade_out)
        x *= static_cast<float>(0.5 - 0.5 * std::cos(kTau / 2 * j / fade_out));
      out[done] = x;
    }
  }
  return done;
}

void MusicStream::seek(size_t frame) {
  frame = std::min(frame, length());
  if (frame < position_) restart();
  std::vector<float> skipped(4096);
  while (position_ < frame) read(skipped.data(), std::min(skipped.size(), frame - position_));
}

}  // namespace pr
