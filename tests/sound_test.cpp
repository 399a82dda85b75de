#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/sdl/sdl_sound.h"
#include "sound/sound_synth.h"

namespace pr {
namespace {

double rms(const std::vector<float>& s, size_t from = 0, size_t to = SIZE_MAX) {
  to = std::min(to, s.size());
  double sum = 0;
  for (size_t i = from; i < to; ++i) sum += static_cast<double>(s[i]) * s[i];
  return to > from ? std::sqrt(sum / static_cast<double>(to - from)) : 0;
}

// ---------------------------------------------------------------- synthesis

// The synthesized samples of every cue, made once for the whole suite.
const std::vector<std::vector<float>>& all_cues() {
  static const std::vector<std::vector<float>> cues = [] {
    std::vector<std::vector<float>> out;
    for (SoundId id = 0; id < kSoundCount; ++id) out.push_back(synthesize(id));
    return out;
  }();
  return cues;
}

TEST(SoundSynth, EveryCueIsAudibleCleanAndAsLongAsItsDuration) {
  for (SoundId id = 0; id < kSoundCount; ++id) {
    SCOPED_TRACE(std::string(sound_info(id).name));
    const std::vector<float>& s = all_cues()[id];
    ASSERT_FALSE(s.empty());
    EXPECT_NEAR(sound_duration(id) * kSampleRate, static_cast<double>(s.size()), 0.5);
    float peak = 0;
    for (float x : s) {
      ASSERT_TRUE(std::isfinite(x));
      peak = std::max(peak, std::abs(x));
    }
    EXPECT_LE(peak, 0.9f);
    EXPECT_GT(peak, 0.3f);
    EXPECT_GT(rms(s), 0.03);
    // Faded ends: no click when a voice starts or stops.
    EXPECT_LT(std::abs(s.front()), 1e-3f);
    EXPECT_LT(std::abs(s.back()), 1e-3f);
  }
}

TEST(SoundSynth, CueLengthsFitTheirUse) {
  struct Case {
    std::string prefix;
    double min_seconds, max_seconds;
  };
  const Case cases[] = {
      {"snd_tap_", 0.05, 0.25},    {"snd_click", 0.03, 0.2},  {"snd_button", 0.03, 0.2},
      {"snd_gnome", 0.1, 0.8},     {"snd_achiev_", 0.3, 1.5}, {"snd_switch_", 0.3, 2.0},
      {"snd_upgrade_", 0.3, 1.5},  {"snd_ost", 110, 130},  // the music lasts a boost
  };
  for (SoundId id = 0; id < kSoundCount; ++id) {
    std::string name(sound_info(id).name);
    SCOPED_TRACE(name);
    auto c = std::find_if(std::begin(cases), std::end(cases),
                          [&](const Case& c) { return name.starts_with(c.prefix); });
    ASSERT_NE(c, std::end(cases));
    EXPECT_GE(sound_duration(id), c->min_seconds);
    EXPECT_LE(sound_duration(id), c->max_seconds);
  }
}

TEST(SoundSynth, UnknownCueIsEmpty) {
  EXPECT_TRUE(synthesize(-1).empty());
  EXPECT_TRUE(synthesize(kSoundCount).empty());
  EXPECT_EQ(sound_duration(kSoundCount), 0.0);
}

TEST(SoundSynth, OutputIsDeterministic) {
  for (SoundId id : {snd("snd_tap_4"), snd("snd_gnome2_3"), snd("snd_switch_2")})
    EXPECT_EQ(synthesize(id), all_cues()[id]) << sound_info(id).name;
}

// How unlike two cues are: RMS of their difference over the longer length, relative to their
// own level. Zero for identical cues.
double difference(const std::vector<float>& a, const std::vector<float>& b) {
  size_t n = std::max(a.size(), b.size());
  double sum = 0;
  for (size_t i = 0; i < n; ++i) {
    double d = (i < a.size() ? a[i] : 0.0) - (i < b.size() ? b[i] : 0.0);
    sum += d * d;
  }
  return std::sqrt(sum / static_cast<double>(n)) / std::max(rms(a), rms(b));
}

TEST(SoundSynth, VariantsOfACueDiffer) {
  // Every tap sound differs from every other, and the two gnomes do not share a voice.
  std::vector<SoundId> taps;
  for (int k = 1; k <= 9; ++k) taps.push_back(find_sound("snd_tap_" + std::to_string(k)));
  for (size_t i = 0; i < taps.size(); ++i)
    for (size_t j = i + 1; j < taps.size(); ++j)
      EXPECT_GT(difference(all_cues()[taps[i]], all_cues()[taps[j]]), 0.3)
          << "tap " << i + 1 << " vs " << j + 1;
  for (int k = 1; k <= 5; ++k) {
    SoundId a = find_sound("snd_gnome1_" + std::to_string(k));
    SoundId b = find_sound("snd_gnome2_" + std::to_string(k));
    EXPECT_GT(difference(all_cues()[a], all_cues()[b]), 0.3) << "gnome pair " << k;
  }
}

TEST(SoundSynth, TapsAreHitsThatDieAway) {
  // A pick hit is loudest at its start: the first 20 ms carry far more energy than the rest.
  for (int k = 1; k <= 9; ++k) {
    const std::vector<float>& s = all_cues()[find_sound("snd_tap_" + std::to_string(k))];
    size_t head = kSampleRate / 50;
    EXPECT_GT(rms(s, 0, head), 3 * rms(s, head)) << "tap " << k;
  }
}

TEST(SoundSynth, MusicKeepsPlayingToItsLastBar) {
  // The music never drops out for long: every second of it has sound in it.
  const std::vector<float>& s = all_cues()[snd("snd_ost")];
  for (size_t from = 0; from + kSampleRate <= s.size(); from += kSampleRate)
    EXPECT_GT(rms(s, from, from + kSampleRate), 0.03) << "second " << from / kSampleRate;
}

TEST(SoundSynth, StreamedMusicHasTheSamplesOfTheWholeTune) {
  // Read in pieces of every kind of size (a bar is 88200 frames, so pieces end inside bars,
  // on bar ends and across several bars), the stream is the tune synthesized whole.
  const std::vector<float>& whole = all_cues()[snd("snd_ost")];
  ASSERT_EQ(MusicStream::length(), whole.size());
  MusicStream stream;
  std::vector<float> got;
  const size_t pieces[] = {1, 4097, 88200 - 4098, 88200, 250000, 7};
  std::vector<float> piece(250000);
  for (size_t k = 0; got.size() < whole.size(); ++k) {
    size_t n = stream.read(piece.data(), pieces[k % std::size(pieces)]);
    ASSERT_GT(n, 0u) << "the stream ended early, at " << got.size();
    got.insert(got.end(), piece.begin(), piece.begin() + static_cast<long>(n));
  }
  EXPECT_EQ(stream.read(piece.data(), 10), 0u);
  ASSERT_EQ(got.size(), whole.size());
  size_t first_wrong = 0;
  while (first_wrong < whole.size() && got[first_wrong] == whole[first_wrong]) ++first_wrong;
  EXPECT_EQ(first_wrong, whole.size()) << "first differing frame";

  // Starting over and moving about gives the same samples again.
  for (size_t at : {size_t{0}, size_t{3 * 88200 - 5}, size_t{1000}, whole.size() - 300}) {
    stream.seek(at);
    EXPECT_EQ(stream.position(), at);
    size_t n = stream.read(piece.data(), 600);
    ASSERT_EQ(n, std::min<size_t>(600, whole.size() - at));
    EXPECT_TRUE(std::equal(piece.begin(), piece.begin() + static_cast<long>(n),
                           whole.begin() + static_cast<long>(at)))
        << "from " << at;
  }
}

// ---------------------------------------------------------------- mixer

// A mixer whose cues are constant 0.5 for (100 + 10 × id) samples: easy to reason about.
Mixer flat_mixer() {
  return Mixer([](SoundId id) { return std::vector<float>(100 + 10 * id, 0.5f); });
}

std::vector<float> run(Mixer& m, int frames, int channels = 1) {
  std::vector<float> out(static_cast<size_t>(frames) * channels, -7.0f);
  m.mix(out.data(), frames, channels);
  return out;
}

TEST(Mixer, PlaysACueToItsEndAndThenFallsSilent) {
  Mixer m = flat_mixer();
  EXPECT_GE(m.play(0, 1, false), 0);
  EXPECT_TRUE(m.is_playing(0));
  EXPECT_FALSE(m.is_playing(1));
  std::vector<float> out = run(m, 99);
  EXPECT_FLOAT_EQ(out.front(), 0.5f);
  EXPECT_TRUE(m.is_playing(0));
  out = run(m, 10);
  EXPECT_FLOAT_EQ(out[0], 0.5f);  // the 100th and last sample
  EXPECT_FLOAT_EQ(out[1], 0.0f);
  EXPECT_FALSE(m.is_playing(0));
  EXPECT_EQ(m.voices_playing(), 0);
}

TEST(Mixer, PitchChangesHowFastACueIsRead) {
  struct Case {
    double pitch;
    int frames_to_finish;
  };
  // Cue 0 is 100 samples long.
  for (Case c : {Case{1.0, 100}, Case{2.0, 50}, Case{0.5, 200}, Case{1.5, 67}}) {
    SCOPED_TRACE(c.pitch);
    Mixer m = flat_mixer();
    int v = m.play(0, 1, false);
    m.set_pitch(v, c.pitch);
    run(m, c.frames_to_finish - 1);
    EXPECT_TRUE(m.is_playing(0));
    run(m, 1);
    EXPECT_FALSE(m.is_playing(0));
  }
}

TEST(Mixer, ResamplesByLinearInterpolation) {
  Mixer m([](SoundId) {
    std::vector<float> ramp(64);
    for (size_t i = 0; i < ramp.size(); ++i) ramp[i] = static_cast<float>(i) / 100;
    return ramp;
  });
  m.set_pitch(m.play(0, 1, false), 0.25);
  std::vector<float> out = run(m, 9);
  // The mixer keeps cues as 16-bit samples: within one step of those.
  const double step = 1.0 / 32768;
  for (int f = 0; f < 9; ++f) EXPECT_NEAR(out[f], 0.0025 * f, step) << f;

  // Past the last sample a cue glides to silence, a looped one back to its first sample.
  for (bool loop : {false, true}) {
    Mixer short_cue([](SoundId) { return std::vector<float>{0.1f, 0.2f, 0.3f, 0.4f}; });
    short_cue.set_pitch(short_cue.play(0, 1, loop), 0.5);
    std::vector<float> tail = run(short_cue, 8);
    EXPECT_NEAR(tail[6], 0.4, step);
    EXPECT_NEAR(tail[7], loop ? 0.25 : 0.2, step) << loop;
  }
}

TEST(Mixer, ALongCueKeptAtHalfRatePlaysForItsWholeLengthAndFollowsItsShape) {
  // Twelve seconds of a slow ramp: long enough to be kept at half the rate.
  const size_t n = 12 * kSampleRate;
  Mixer m([n](SoundId) {
    std::vector<float> ramp(n);
    for (size_t i = 0; i < n; ++i) ramp[i] = static_cast<float>(i) / n;
    return ramp;
  });
  EXPECT_GE(m.play(0, 1, false), 0);
  std::vector<float> out = run(m, static_cast<int>(n) - 2);
  EXPECT_TRUE(m.is_playing(0));
  // Within a few 16-bit steps of the ramp all the way: read at the cue's own speed.
  for (size_t f : {size_t{1000}, n / 2, n - 10})
    EXPECT_NEAR(out[f], static_cast<double>(f) / n, 4.0 / 32768) << f;
  run(m, 4);
  EXPECT_FALSE(m.is_playing(0));
}

// A producer that serves a streamed cue from `cue` the way the sound's thread does.
void produce(Mixer& m, SoundId id, const std::vector<float>& cue, size_t most = SIZE_MAX) {
  Mixer::StreamRequest r = m.stream_request(id);
  size_t n = std::min({r.frames, most, cue.size() - std::min(cue.size(), r.from)});
  if (n > 0) m.stream_write(id, r.serial, cue.data() + r.from, n);
}

TEST(Mixer, AStreamedCuePlaysAsTheSameCueKeptWhole) {
  // Thirty seconds of an uneven wave, kept whole by one mixer and streamed through a ring of
  // one second by the other, whose producer makes pieces of varying size between the blocks
  // the device asks for.
  const size_t n = 30 * kSampleRate;
  std::vector<float> cue(n);
  for (size_t i = 0; i < n; ++i)
    cue[i] = static_cast<float>(0.4 * std::sin(i * 0.013) + 0.3 * std::sin(i * 0.0007));
  Mixer whole([&](SoundId) { return cue; });
  Mixer streamed([](SoundId) { return std::vector<float>{}; });
  const size_t head = 3 * kSampleRate;
  streamed.store_stream(2, std::vector<float>(cue.begin(), cue.begin() + head), n, kSampleRate);
  EXPECT_EQ(streamed.stream_request(2).frames, 0u) << "nothing to make before it plays";
  for (int round = 0; round < 2; ++round) {  // the second start begins again from the head
    SCOPED_TRACE(round);
    int a = whole.play(2, 1, false), b = streamed.play(2, 1, false);
    ASSERT_GE(a, 0);
    ASSERT_GE(b, 0);
    whole.set_pitch(a, 1.3);
    streamed.set_pitch(b, 1.3);
    size_t mixed = 0;
    for (int block = 0; whole.is_playing(2); ++block) {
      produce(streamed, 2, cue, 2000 + 4000 * (block % 5));
      produce(streamed, 2, cue);
      std::vector<float> x = run(whole, 1024), y = run(streamed, 1024);
      ASSERT_EQ(x, y) << "block " << block;
      mixed += 1024;
      if (round == 0 && mixed > n / 4) break;
    }
    EXPECT_EQ(whole.is_playing(2), streamed.is_playing(2));
    // Left early: the streamed cue's new start takes over its voice by itself.
    whole.stop_all();
  }
}

TEST(Mixer, AStreamedCueLeftBehindByItsProducerFallsSilentAndDropsStalePieces) {
  const size_t n = 20 * kSampleRate;
  std::vector<float> cue(n, 0.5f);
  Mixer m([](SoundId) { return std::vector<float>{}; });
  m.store_stream(1, std::vector<float>(cue.begin(), cue.begin() + kSampleRate), n,
                 kSampleRate);
  m.play(1, 1, false);
  Mixer::StreamRequest stale = m.stream_request(1);
  EXPECT_EQ(stale.from, static_cast<size_t>(kSampleRate));
  EXPECT_GT(stale.frames, 0u);
  // The head plays; past it nothing was made, so the voice goes on in silence.
  std::vector<float> out = run(m, 2 * kSampleRate);
  EXPECT_NEAR(out[kSampleRate / 2], 0.5, 1e-3);
  EXPECT_EQ(out[kSampleRate + 100], 0.0f);
  EXPECT_TRUE(m.is_playing(1));
  // A piece made for the start before is dropped once the cue starts again.
  run(m, 100);  // the producer's piece would have come in here
  m.play(1, 1, false);
  m.stream_write(1, stale.serial, cue.data() + stale.from, 1000);
  EXPECT_EQ(m.stream_request(1).from, static_cast<size_t>(kSampleRate));
  Mixer::StreamRequest fresh = m.stream_request(1);
  m.stream_write(1, fresh.serial, cue.data() + fresh.from, 1000);
  EXPECT_EQ(m.stream_request(1).from, static_cast<size_t>(kSampleRate) + 1000);
  // Once nothing plays it, nothing is asked for.
  m.stop_all();
  EXPECT_EQ(m.stream_request(1).frames, 0u);
}

TEST(Mixer, GainsScaleAndTheSumIsClamped) {
  Mixer m = flat_mixer();
  int v = m.play(0, 1, false);
  m.set_gain(v, 0.5);
  EXPECT_FLOAT_EQ(run(m, 1)[0], 0.25f);
  m.set_master_gain(2);
  EXPECT_FLOAT_EQ(run(m, 1)[0], 0.5f);
  m.set_master_gain(1);
  for (int k = 0; k < 4; ++k) m.play(1, 1, false);  // 0.25 + 4 × 0.5
  EXPECT_FLOAT_EQ(run(m, 1)[0], 1.0f);

  Mixer negative([](SoundId) { return std::vector<float>(10, -0.8f); });
  negative.play(0, 1, false);
  negative.play(0, 1, false);
  EXPECT_FLOAT_EQ(run(negative, 1)[0], -1.0f);
}

TEST(Mixer, EveryChannelGetsTheMix) {
  Mixer m = flat_mixer();
  m.play(0, 1, false);
  std::vector<float> out = run(m, 120, 2);
  for (int f = 0; f < 120; ++f) {
    EXPECT_FLOAT_EQ(out[2 * f], f < 100 ? 0.5f : 0.0f) << f;
    EXPECT_FLOAT_EQ(out[2 * f + 1], out[2 * f]) << f;
  }
}

TEST(Mixer, LoopedCueWrapsUntilStopped) {
  Mixer m = flat_mixer();
  m.play(0, 1, true);
  std::vector<float> out = run(m, 1000);
  EXPECT_TRUE(std::all_of(out.begin(), out.end(), [](float x) { return x == 0.5f; }));
  EXPECT_TRUE(m.is_playing(0));
  m.stop_all();
  EXPECT_FALSE(m.is_playing(0));
  EXPECT_EQ(run(m, 1)[0], 0.0f);
}

TEST(Mixer, StopAllSilencesEveryVoice) {
  Mixer m = flat_mixer();
  for (int k = 0; k < 10; ++k) m.play(k % 3, k, k % 2 == 0);
  EXPECT_EQ(m.voices_playing(), 10);
  m.stop_all();
  EXPECT_EQ(m.voices_playing(), 0);
  for (SoundId id = 0; id < 3; ++id) EXPECT_FALSE(m.is_playing(id));
  std::vector<float> out = run(m, 50);
  EXPECT_TRUE(std::all_of(out.begin(), out.end(), [](float x) { return x == 0.0f; }));
}

TEST(Mixer, FullMixerReplacesTheLowestPriorityOldestFirst) {
  Mixer m = flat_mixer();
  // Cue 1 is the oldest voice at priority 1, cue 2 a newer one at priority 1; the rest are
  // cue 0 at priority 3.
  m.play(1, 1, true);
  for (int k = 0; k < 15; ++k) m.play(0, 3, true);
  m.play(2, 1, true);
  for (int k = 0; k < Mixer::kVoiceCount - 17; ++k) m.play(0, 3, true);
  ASSERT_EQ(m.voices_playing(), Mixer::kVoiceCount);

  // A lower priority than every voice does not play.
  EXPECT_EQ(m.play(3, 0, false), -1);
  EXPECT_FALSE(m.is_playing(3));
  EXPECT_TRUE(m.is_playing(1));

  // An equal priority takes the oldest of the lowest: cue 1, then cue 2.
  EXPECT_GE(m.play(3, 1, true), 0);
  EXPECT_FALSE(m.is_playing(1));
  EXPECT_TRUE(m.is_playing(2));
  EXPECT_GE(m.play(4, 1, true), 0);
  EXPECT_FALSE(m.is_playing(2));

  // Lowest priority beats age: the priority-1 voices go before the older priority-3 ones, then
  // the priority-2 voices replace each other oldest first and priority 1 is refused.
  EXPECT_GE(m.play(5, 2, true), 0);  // replaces cue 3, the older priority-1 voice
  EXPECT_FALSE(m.is_playing(3));
  EXPECT_GE(m.play(6, 2, true), 0);  // replaces cue 4
  EXPECT_FALSE(m.is_playing(4));
  EXPECT_TRUE(m.is_playing(0));
  EXPECT_GE(m.play(7, 2, true), 0);  // replaces cue 5, the oldest priority-2 voice
  EXPECT_FALSE(m.is_playing(5));
  EXPECT_TRUE(m.is_playing(6));
  EXPECT_EQ(m.play(8, 1, true), -1);
  EXPECT_EQ(m.voices_playing(), Mixer::kVoiceCount);
}

TEST(Mixer, HandlesOfEndedVoicesDoNotReachTheirSuccessors) {
  Mixer m = flat_mixer();
  int old_handle = m.play(0, 1, false);
  run(m, 200);  // cue 0 ends; its voice is free again
  int new_handle = m.play(1, 1, false);
  ASSERT_GE(new_handle, 0);
  EXPECT_NE(new_handle, old_handle);
  m.set_gain(old_handle, 0);
  m.set_pitch(old_handle, 4);
  EXPECT_FLOAT_EQ(run(m, 1)[0], 0.5f);
  run(m, 100);
  EXPECT_TRUE(m.is_playing(1));  // pitch 4 would have finished its 110 samples already

  // The same after stop_all, and after a replacement in a full mixer.
  m.stop_all();
  int after_stop = m.play(0, 1, false);
  m.set_gain(new_handle, 0);
  EXPECT_FLOAT_EQ(run(m, 1)[0], 0.5f);
  for (int k = 1; k < Mixer::kVoiceCount; ++k) m.set_gain(m.play(2, 5, false), 0);
  int replacing = m.play(3, 1, false);  // takes the voice of after_stop
  ASSERT_GE(replacing, 0);
  EXPECT_NE(replacing, after_stop);
  m.set_gain(after_stop, 0);
  EXPECT_FLOAT_EQ(run(m, 1)[0], 0.5f);
}

TEST(Mixer, RefusesUnknownAndEmptyCues) {
  Mixer m([](SoundId id) { return id == 2 ? std::vector<float>{} : std::vector<float>(10, 0.1f); });
  EXPECT_EQ(m.play(-1, 1, false), -1);
  EXPECT_EQ(m.play(kSoundCount, 1, false), -1);
  EXPECT_EQ(m.play(2, 1, false), -1);
  EXPECT_EQ(m.voices_playing(), 0);
  m.set_gain(-1, 1);  // harmless
  m.set_pitch(12345, 1);
}

TEST(Mixer, LoadsEachCueOnceFromItsSource) {
  int calls = 0;
  Mixer m([&](SoundId) {
    ++calls;
    return std::vector<float>(10, 0.1f);
  });
  m.load(4);
  m.play(4, 1, false);
  m.play(4, 1, false);
  m.play(5, 1, false);
  EXPECT_EQ(calls, 2);
}

// ---------------------------------------------------------------- device

TEST(SdlSound, WithoutAnAudioDeviceStaysSilentAndUsable) {
  const char* old = std::getenv("SDL_AUDIODRIVER");
  std::string saved = old ? old : "";
  setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
  {
    SdlSound sound;
    EXPECT_FALSE(sound.available());
    EXPECT_EQ(sound.play(snd("snd_click"), 1, false), -1);
    EXPECT_FALSE(sound.is_playing(snd("snd_click")));
    sound.set_pitch(0, 1.2);
    sound.set_gain(0, 0.5);
    sound.set_master_gain(0.5);
    sound.stop_all();
  }
  if (old) setenv("SDL_AUDIODRIVER", saved.c_str(), 1);
  else unsetenv("SDL_AUDIODRIVER");
}

TEST(SdlSound, PlaysOnTheDummyDevice) {
  const char* old = std::getenv("SDL_AUDIODRIVER");
  std::string saved = old ? old : "";
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  {
    SdlSound sound;
    ASSERT_TRUE(sound.available());
    sound.wait_until_synthesized();
    int v = sound.play(snd("snd_ost"), 1, false);  // two minutes long: still playing below
    EXPECT_GE(v, 0);
    sound.set_gain(v, 0.75);
    sound.set_pitch(v, 1.1);
    EXPECT_TRUE(sound.is_playing(snd("snd_ost")));
    sound.stop_all();
    EXPECT_FALSE(sound.is_playing(snd("snd_ost")));
  }
  if (old) setenv("SDL_AUDIODRIVER", saved.c_str(), 1);
  else unsetenv("SDL_AUDIODRIVER");
}

TEST(SdlSound, EveryCueIsMadeInTheBackgroundAndThenPlays) {
  const char* old = std::getenv("SDL_AUDIODRIVER");
  std::string saved = old ? old : "";
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  {
    SdlSound sound;
    ASSERT_TRUE(sound.available());
    // Asking before the music is ready neither waits for it nor breaks anything.
    sound.play(snd("snd_ost"), 1, false);
    sound.wait_until_synthesized();
    for (SoundId id = 0; id < kSoundCount; ++id) {
      SCOPED_TRACE(std::string(sound_info(id).name));
      EXPECT_GE(sound.play(id, 1, false), 0);
      EXPECT_TRUE(sound.is_playing(id));
    }
    sound.stop_all();
  }
  {
    SdlSound sound;  // destroyed while it may still be synthesizing: stops cleanly
  }
  if (old) setenv("SDL_AUDIODRIVER", saved.c_str(), 1);
  else unsetenv("SDL_AUDIODRIVER");
}

}  // namespace
}  // namespace pr
