// The scenario runner: command line, recording services, ad simulation, tap-on aiming,
// script semantics and the binary's exit codes.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/headless/headless.h"
#include "platform/system/ini_file.h"
#include "sound/sound_synth.h"
#include "engine/world.h"
#include "runner/dump.h"
#include "runner/headless_host.h"
#include "runner/options.h"
#include "runner/script.h"

namespace fs = std::filesystem;
using nlohmann::json;

namespace pr {
namespace {

// A fresh directory under the system's temporary folder, removed afterwards.
class TempDir {
 public:
  // Two random_device numbers go into the name, so tests running at the same time in separate
  // processes get folders of their own. create_directories does not complain about a folder that
  // already exists, so the separation rests on those numbers.
  TempDir() {
    std::random_device rd;
    path_ = fs::temp_directory_path() / ("pebblerage-runner-" + std::to_string(rd()) + "-" +
                                         std::to_string(rd()));
    fs::create_directories(path_);
  }
  // The error_code overload reports a failure instead of throwing. An exception leaving a
  // destructor would end the whole test program, whereas here a folder that cannot be removed just
  // stays behind.
  ~TempDir() {
    std::error_code ec;
    fs::remove_all(path_, ec);
  }
  const fs::path& path() const { return path_; }
  fs::path operator/(const std::string& name) const { return path_ / name; }

 private:
  fs::path path_;
};

// A file that cannot be opened gives an empty string, not an error. Callers that need to tell the
// two apart assert that the text is not empty first. Binary mode keeps the bytes exactly as
// written, which the whole-text comparisons depend on.
std::string read_text(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// An existing file is replaced, but the parent folder must already exist because ofstream does not
// create it. The stream closes on return, so a process started afterwards sees the full content.
void write_text(const fs::path& p, const std::string& text) {
  std::ofstream out(p, std::ios::binary);
  out << text;
}

// Makes one shell word of any text. Inside single quotes the shell treats everything literally
// except the quote itself, so that one closes the string, adds an escaped quote and reopens it:
// a'b becomes 'a'\''b'. An empty argument becomes '' and so still reaches the program as an
// argument.
std::string quote(const std::string& s) {
  std::string q = "'";
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

// One run of the real binary.
struct RunResult {
  int code = -1;
  std::string out, err;
};

// Blocks until the program ends. The shell first changes into dir, so relative paths in a script,
// such as a dump's a.json, land in the test's folder. The three output files have fixed names, so
// a second run in the same dir overwrites the results of the first; RunResult holds copies and is
// not affected.
RunResult run_binary(const std::vector<std::string>& args, const TempDir& dir) {
  std::string cmd = quote(PEBBLERAGE_BINARY);
  for (const auto& a : args) cmd += " " + quote(a);
  fs::path out = dir / "stdout.txt", err = dir / "stderr.txt", code = dir / "code.txt";
  // The shell reports the exit code, so no process-status decoding is needed here.
  cmd = "cd " + quote(dir.path().string()) + " && " + cmd + " >" + quote(out.string()) + " 2>" +
        quote(err.string()) + " </dev/null; echo $? >" + quote(code.string());
  std::system(cmd.c_str());
  RunResult r;
  // stoi stops at the newline that echo adds. If the shell wrote no code at all, the text is empty
  // and stoi throws, which fails the test instead of passing on a made-up code.
  r.code = std::stoi(read_text(code));
  r.out = read_text(out);
  r.err = read_text(err);
  return r;
}

// Runs a script headless with a fresh data directory inside dir.
RunResult run_script_binary(const std::string& script, const TempDir& dir,
                            std::vector<std::string> extra = {}) {
  // The script is always named test.script, which is why error checks look for "test.script:3:"
  // and the like. A second call with the same dir replaces the script but keeps the data folder,
  // so that run starts on whatever the first one saved.
  write_text(dir / "test.script", script);
  std::vector<std::string> args = {"--headless", "--script", (dir / "test.script").string(),
                                   "--data-dir", (dir / "data").string(), "--seed", "11"};
  args.insert(args.end(), extra.begin(), extra.end());
  return run_binary(args, dir);
}

// Counts newline characters, so a last line without one is not counted. A check for exactly one
// line of stderr therefore also demands that the message ends in a newline.
int count_lines(const std::string& s) {
  int n = 0;
  for (char c : s) n += c == '\n';
  return n;
}

// ---- command line

using Env = std::map<std::string, std::string>;

// Stands in for the process environment with a map, so results do not depend on the machine. A
// name missing from the map gives nullptr, while one set to "" gives an empty string; the cases
// use both. The pointer handed out points into env, which must outlive the call.
ParseResult parse(std::vector<std::string> args, const Env& env) {
  return parse_options(args, [&env](const char* name) -> const char* {
    auto it = env.find(name);
    return it == env.end() ? nullptr : it->second.c_str();
  });
}

// Each row gives the arguments and environment, then the expected result. A display of 0, 0 means
// that no --display was given, and an empty seed or script means the option was absent. The
// largest seed, 18446744073709551615, is the top of the 64-bit unsigned range.
TEST(Options, GoodCommandLines) {
  struct Case {
    std::vector<std::string> args;
    Env env;
    bool headless;
    std::string data_dir, lang;
    int w, h;
    std::optional<uint64_t> seed;
    std::optional<std::string> script;
  };
  const Env home = {{"HOME", "/home/p"}};
  const std::vector<Case> cases = {
      {{}, home, false, "/home/p/.local/share/pebblerage", "en", 0, 0, {}, {}},
      {{"--headless", "--script", "a.script"}, home, true, "/home/p/.local/share/pebblerage", "en",
       0, 0, {}, "a.script"},
      {{"--data-dir", "/d", "--lang", "ru", "--display", "1152x2048", "--seed", "42"}, home, false,
       "/d", "ru", 1152, 2048, 42, {}},
      {{"--script=x", "--seed=18446744073709551615"}, home, false,
       "/home/p/.local/share/pebblerage", "en", 0, 0, 18446744073709551615ull, "x"},
      // XDG_DATA_HOME wins over HOME; a relative one is ignored.
      {{}, {{"HOME", "/home/p"}, {"XDG_DATA_HOME", "/xdg"}}, false, "/xdg/pebblerage", "en", 0, 0,
       {}, {}},
      {{}, {{"HOME", "/home/p"}, {"XDG_DATA_HOME", "rel"}}, false,
       "/home/p/.local/share/pebblerage", "en", 0, 0, {}, {}},
      {{}, {{"HOME", "/home/p"}, {"XDG_DATA_HOME", ""}}, false, "/home/p/.local/share/pebblerage",
       "en", 0, 0, {}, {}},
      // The language: first non-empty of LC_ALL, LC_MESSAGES, LANG, its first two letters.
      {{}, {{"HOME", "/h"}, {"LANG", "ru_RU.UTF-8"}}, false, "/h/.local/share/pebblerage", "ru", 0,
       0, {}, {}},
      {{}, {{"HOME", "/h"}, {"LC_ALL", ""}, {"LC_MESSAGES", "de_DE"}, {"LANG", "ru_RU.UTF-8"}},
       false, "/h/.local/share/pebblerage", "de", 0, 0, {}, {}},
      {{}, {{"HOME", "/h"}, {"LC_ALL", "RU_ru"}, {"LC_MESSAGES", "de_DE"}}, false,
       "/h/.local/share/pebblerage", "ru", 0, 0, {}, {}},
      {{}, {{"HOME", "/h"}, {"LC_ALL", "C"}, {"LANG", "ru_RU.UTF-8"}}, false,
       "/h/.local/share/pebblerage", "en", 0, 0, {}, {}},
      {{"--lang", "ru"}, {{"HOME", "/h"}, {"LANG", "de_DE"}}, false, "/h/.local/share/pebblerage",
       "ru", 0, 0, {}, {}},
      // No HOME is fine when the directory is given.
      {{"--data-dir", "rel/dir"}, {}, false, "rel/dir", "en", 0, 0, {}, {}},
  };
  for (const auto& c : cases) {
    std::string label;
    for (const auto& a : c.args) label += a + " ";
    SCOPED_TRACE(label);
    ParseResult r = parse(c.args, c.env);
    ASSERT_FALSE(r.exit) << r.err;
    const Options& o = r.options;
    EXPECT_EQ(o.headless, c.headless);
    EXPECT_EQ(o.run.data_dir.string(), c.data_dir);
    EXPECT_EQ(o.run.lang, c.lang);
    EXPECT_EQ(o.run.display_width, c.w);
    EXPECT_EQ(o.run.display_height, c.h);
    EXPECT_EQ(o.run.seed, c.seed);
    // The parsed script is an optional path while the table holds an optional string, so it is
    // converted first. This keeps "no script" distinct from a script with an empty name.
    EXPECT_EQ(o.run.script ? std::optional<std::string>(o.run.script->string()) : std::nullopt,
              c.script);
  }
}

// Complements the good cases at their edges: 18446744073709551616 is one more than the largest
// seed accepted there. Errors must leave out empty and put the usage into err, the reverse of
// --help, so that piping stdout never picks up an error message.
TEST(Options, BadCommandLinesExitTwoWithUsage) {
  const std::vector<std::vector<std::string>> cases = {
      {"--bogus"},
      {"extra"},
      {"--script"},
      {"--data-dir"},
      {"--data-dir", ""},
      {"--lang", ""},
      {"--display", "1080"},
      {"--display", "1080x"},
      {"--display", "0x1920"},
      {"--display", "-5x100"},
      {"--display", "1080x1920x3"},
      {"--display", "99999x100"},
      {"--seed", "-1"},
      {"--seed", "1.5"},
      {"--seed", "abc"},
      {"--seed", "18446744073709551616"},
      {"--headless", "3"},
  };
  for (const auto& args : cases) {
    SCOPED_TRACE(args.front() + (args.size() > 1 ? " " + args[1] : ""));
    ParseResult r = parse(args, {{"HOME", "/h"}});
    EXPECT_TRUE(r.exit);
    EXPECT_EQ(r.exit_code, 2);
    EXPECT_TRUE(r.out.empty());
    EXPECT_NE(r.err.find("Usage: pebblerage"), std::string::npos) << r.err;
  }
  // Without HOME or XDG_DATA_HOME there is no default directory.
  ParseResult r = parse({}, {});
  // With an empty environment the parser has nowhere to derive a directory from, so the message
  // has to point the user to the option that supplies one.
  EXPECT_EQ(r.exit_code, 2);
  EXPECT_NE(r.err.find("--data-dir"), std::string::npos);
}

// A word starting with two dashes is never taken as a value. In "--seed --data-dir /d" the seed
// must be reported as missing its value; swallowing "--data-dir" would lead to a confusing message
// about a bad number, or about a stray "/d".
TEST(Options, AnOptionWithoutItsValueIsNamed) {
  // The option is last, followed by another option, or given with an empty value.
  const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
      {{"--seed", "--data-dir", "/d"}, "--seed needs a value: --seed N"},
      {{"--headless", "--seed"}, "--seed needs a value: --seed N"},
      {{"--seed="}, "--seed needs a value: --seed N"},
      {{"--script", "--headless"}, "--script needs a value: --script FILE"},
      {{"--script", ""}, "--script needs a value: --script FILE"},
      {{"--data-dir", "--lang", "ru"}, "--data-dir needs a value: --data-dir DIR"},
      {{"--data-dir="}, "--data-dir needs a value: --data-dir DIR"},
      {{"--lang", "--display", "10x10"}, "--lang needs a value: --lang CODE"},
      {{"--lang", ""}, "--lang needs a value: --lang CODE"},
      {{"--display", "--seed", "3"}, "--display needs a value: --display WxH"},
      {{"--data-dir", "/d", "--display"}, "--display needs a value: --display WxH"},
  };
  for (const auto& [args, message] : cases) {
    SCOPED_TRACE(message);
    ParseResult r = parse(args, {{"HOME", "/h"}});
    EXPECT_EQ(r.exit_code, 2);
    // Only the first line is compared, since the usage text follows it. The comparison is exact,
    // so the message has to name the option at fault and show the form its value takes.
    EXPECT_EQ(r.err.substr(0, r.err.find('\n')), "pebblerage: " + message);
    EXPECT_NE(r.err.find("Usage: pebblerage"), std::string::npos);
  }
  // A value that merely starts with one dash is a value.
  ParseResult r = parse({"--lang", "-x", "--data-dir", "-d"}, {{"HOME", "/h"}});
  ASSERT_FALSE(r.exit) << r.err;
  EXPECT_EQ(r.options.run.lang, "-x");
  EXPECT_EQ(r.options.run.data_dir, "-d");
}

// Both options set exit although nothing went wrong, so a caller has to look at exit_code to tell
// them from an error. Comparing with usage_text() ties --help to the same text the documentation
// test uses.
TEST(Options, HelpAndVersionGoToStdoutWithExitZero) {
  ParseResult help = parse({"--help"}, {{"HOME", "/h"}});
  EXPECT_TRUE(help.exit);
  EXPECT_EQ(help.exit_code, 0);
  EXPECT_EQ(help.out, usage_text());
  // --help names every option the documentation lists.
  for (const char* opt : {"--headless", "--script FILE", "--data-dir DIR", "--lang CODE",
                          "--display WxH", "--seed N", "--help", "--version"})
    EXPECT_NE(help.out.find(opt), std::string::npos) << opt;
  ParseResult version = parse({"--version"}, {{"HOME", "/h"}});
  EXPECT_EQ(version.exit_code, 0);
  EXPECT_EQ(version.out, std::string("pebblerage ") + PEBBLERAGE_VERSION + "\n");
}

// The usage text must appear in docs/runner.md as one unbroken piece, line breaks included.
// Changing an option's wording or its alignment therefore means changing the document in the same
// step.
TEST(Options, UsageMatchesTheDocumentedOptions) {
  std::string doc = read_text(fs::path(PEBBLERAGE_SOURCE_DIR) / "docs" / "runner.md");
  // A missing document reads as empty text; stopping here tells that apart from a document whose
  // text has drifted.
  ASSERT_FALSE(doc.empty());
  // The documentation quotes the --help text whole.
  EXPECT_NE(doc.find(usage_text()), std::string::npos);
}

// ---- recording services

TEST(Recorder, SoundPitchAndGainAsAtTheEndOfTheirFirstFrame) {
  Recorder rec;
  int64_t frame = 4;
  // The recorder reads the current frame through this pointer each time it needs it, so assigning
  // to the local variable moves its clock without any world. The variable has to live as long as
  // the recorder is in use.
  rec.frame_source = &frame;
  RecordingSound sound(rec);
  int v = sound.play(snd("snd_click"), 1, false);
  sound.set_pitch(v, 1.4);
  sound.set_gain(v, 0.5);
  sound.set_gain(v, 0.75);
  frame = 5;
  sound.set_pitch(v, 2);  // a later frame does not change the record
  int w = sound.play(snd("snd_button"), 1, false);
  ASSERT_EQ(rec.sounds.size(), 2u);
  EXPECT_EQ(rec.sounds[0].name, "snd_click");
  EXPECT_EQ(rec.sounds[0].pitch, 1.4);
  // Both gains were set in frame 4, the frame the sound began in, so the later one, 0.75, replaces
  // 0.5. The pitch set in frame 5 came too late, which is why the record above still holds 1.4.
  EXPECT_EQ(rec.sounds[0].gain, 0.75);
  EXPECT_EQ(rec.sounds[0].frame, 4);
  EXPECT_EQ(rec.sounds[1].name, "snd_button");
  EXPECT_EQ(rec.sounds[1].pitch, 1);
  EXPECT_EQ(rec.sounds[1].frame, 5);
  // Each play gets a handle of its own. If handles were shared, the later set_pitch or set_gain of
  // one sound would reach the record of another.
  EXPECT_NE(v, w);
}

TEST(Recorder, SoundPlaysForItsDurationInFramesOrUntilStopped) {
  Recorder rec;
  int64_t frame = 10;
  rec.frame_source = &frame;
  RecordingSound sound(rec);
  SoundId click = snd("snd_click"), ost = snd("snd_ost");
  // Turns seconds into frames at 30 a second, rounding up so that a started frame counts as
  // playing. A cue of 0.05 s would last 1.5 frames, hence 2: begun in frame 10, it plays in frames
  // 10 and 11 and is over in frame 12.
  auto frames = static_cast<int64_t>(std::ceil(sound_duration(click) * 30));
  ASSERT_GT(frames, 0);
  EXPECT_FALSE(sound.is_playing(click));
  sound.play(click, 1, false);
  // The last frame in which the cue is still heard. This check and the next, one frame later, pin
  // the end to a single frame, so rounding down or counting one too many would be caught.
  frame = 10 + frames - 1;
  EXPECT_TRUE(sound.is_playing(click));
  frame = 10 + frames;
  EXPECT_FALSE(sound.is_playing(click));
  // A restart of the cue extends it; a looped one runs until everything stops.
  sound.play(click, 1, false);
  EXPECT_TRUE(sound.is_playing(click));
  sound.play(ost, 1, true);
  // At 30 frames a second this is more than nine hours, far beyond the length of a cue, so
  // whatever still plays does so because it was started as a loop.
  frame += 1'000'000;
  EXPECT_TRUE(sound.is_playing(ost));
  EXPECT_FALSE(sound.is_playing(click));
  sound.stop_all();
  EXPECT_FALSE(sound.is_playing(ost));
}

// Games ask about ads in every frame, so repeating an unchanged answer would flood the record. A
// question is identified by its call and its arguments: zones z3 and z1 give two records although
// both answers are true. Load and show are actions and are recorded even while the ads are
// switched off. The twelve calls before the list is built... leave nine records.
TEST(Recorder, AdQueriesRecordedOnlyWhenTheAnswerChanges) {
  Recorder rec;
  int64_t frame = 0;
  rec.frame_source = &frame;
  SimulatedAds ads(rec);
  EXPECT_TRUE(ads.video_available());
  EXPECT_TRUE(ads.video_available());
  EXPECT_TRUE(ads.rewarded_available("z3"));
  EXPECT_TRUE(ads.rewarded_available("z1"));  // another zone is another question
  EXPECT_EQ(ads.status(), "Ready");
  EXPECT_EQ(ads.status(), "Ready");
  frame = 7;
  ads.settings.video = false;
  ads.settings.interstitial = false;
  EXPECT_FALSE(ads.video_available());
  EXPECT_FALSE(ads.video_available());
  EXPECT_NE(ads.status(), "Ready");
  ads.load();
  ads.show();
  ads.settings.video = true;
  EXPECT_TRUE(ads.video_available());

  std::vector<std::string> calls;
  for (const auto& a : rec.ads) calls.push_back(a.call + "@" + std::to_string(a.frame));
  EXPECT_EQ(calls, (std::vector<std::string>{
                       "video available@0", "rewarded available@0", "rewarded available@0",
                       "interstitial status@0", "video available@7", "interstitial status@7",
                       "interstitial load@7", "interstitial show@7", "video available@7"}));
  EXPECT_EQ(rec.ads[1].args, (std::vector<std::pair<std::string, std::string>>{{"zone", "z3"}}));
  EXPECT_EQ(rec.ads[0].result, json(true));
  EXPECT_EQ(rec.ads[4].result, json(false));
  EXPECT_TRUE(rec.ads[6].result.is_null());
  // After a restart the first answer is recorded again.
  rec.clear();
  // The last answer given before the clear was also true, so without forgetting it the recorder
  // would stay silent here. The single record shows that clearing also drops the remembered
  // answers.
  ads.video_available();
  EXPECT_EQ(rec.ads.size(), 1u);
}

// Shows a video in a chosen frame and notes the frame each reply arrives in.
class AdProbe : public Entity {
 public:
  AdProbe() : Entity("ad_probe") {}
  // The show is made from inside a frame, as game code would make it, so its frame number is that
  // of the running frame. The initial show_in of -1 matches no frame, so a probe stays quiet until
  // a test sets it.
  void on_frame() override {
    if (world().frame == show_in) world().platform.video_ads->show("zone3");
  }
  // Keeps every reply rather than the last, so that tests can detect a reply delivered twice. at()
  // throws when a reply carries no "id", which fails the test.
  void on_ad_reply(const AsyncReply& r) override {
    replies.emplace_back(world().frame, r.values.at("id"));
  }
  int64_t show_in = -1;
  std::vector<std::pair<int64_t, double>> replies;
};

// A world driven as the headless host drives it: the ads' tick before every frame.
struct AdWorld {
  // The members are declared in the order they depend on each other: the ads take the recorder,
  // and the world takes the platform. Reordering them would hand out references to objects not yet
  // built. The recorder's frame pointer is set in the body, when the world exists, and from then
  // on follows its frame counter.
  AdWorld() : ads(rec), world(platform, 1) {
    platform.video_ads = &ads;
    platform.interstitial_ads = &ads;
    rec.frame_source = &world.frame;
    probe = world.create<AdProbe>(0, 0);
  }
  void frames(int n) {
    for (int i = 0; i < n; ++i) {
      // The tick is given the number of the frame about to run, not the one just finished. Replies
      // due in that frame are put into platform.replies before run_frame hands them out; ticking
      // afterwards would deliver every reply one frame late.
      ads.tick(world.frame + 1, platform.replies);
      world.run_frame(false);
    }
  }
  Recorder rec;
  SimulatedAds ads;
  Platform platform;
  World world;
  AdProbe* probe;
};

// The show happens in frame 5, so the reply is due in frame 5 + 3 = 8. Running on to frame 20
// would expose a second reply. The last ad record is still the show, so the arrival of a reply
// adds no record of its own.
TEST(SimulatedAds, VideoRepliesAtTheStartOfTheThirdFrameAfterTheShow) {
  for (int result : {101, 102, 103}) {
    AdWorld w;
    w.ads.settings.result = result;
    w.probe->show_in = 5;
    w.frames(20);
    ASSERT_EQ(w.probe->replies.size(), 1u);
    EXPECT_EQ(w.probe->replies[0], std::make_pair(int64_t{8}, static_cast<double>(result)));
    ASSERT_FALSE(w.rec.ads.empty());
    EXPECT_EQ(w.rec.ads.back().call, "video show");
    EXPECT_EQ(w.rec.ads.back().frame, 5);
  }
}

// Without a result the show in frame 2 would have been answered in frame 5, the very frame in
// which the scripted reply is due (4 + 1). Finding one entry, with 77, proves that the show itself
// stayed unanswered.
TEST(SimulatedAds, ResultNoneNeverRepliesAndAScriptedReplyComesNextFrame) {
  AdWorld w;
  w.ads.settings.result.reset();
  w.probe->show_in = 2;
  w.frames(4);
  w.ads.reply(77);  // between frames 4 and 5
  w.frames(10);
  ASSERT_EQ(w.probe->replies.size(), 1u);
  EXPECT_EQ(w.probe->replies[0], std::make_pair(int64_t{5}, 77.0));
}

// The show at frame 3 is due at 3 + 3 = 6 and the scripted reply at frame 5 is due at 5 + 1 = 6.
// The tick for 5 must give nothing, the one for 6 gives both in the order they were asked for, and
// the one for 7 adds nothing, because a reply is dropped from the queue once delivered.
TEST(SimulatedAds, RepliesDueTogetherKeepTheirOrder) {
  Recorder rec;
  int64_t frame = 3;
  rec.frame_source = &frame;
  SimulatedAds ads(rec);
  ads.settings.result = 102;
  ads.show("a");  // due at 6
  frame = 5;
  ads.reply(1);  // due at 6
  std::vector<AsyncReply> replies;
  ads.tick(5, replies);
  EXPECT_TRUE(replies.empty());
  ads.tick(6, replies);
  ASSERT_EQ(replies.size(), 2u);
  EXPECT_EQ(replies[0].values.at("id"), 102);
  EXPECT_EQ(replies[1].values.at("id"), 1);
  ads.tick(7, replies);
  EXPECT_EQ(replies.size(), 2u);
}

TEST(Recorder, PostsUrlsAndLogLines) {
  Recorder rec;
  int64_t frame = 9;
  rec.frame_source = &frame;
  RecordingSocial social(rec);
  std::vector<std::string> opened;
  // The browser both records the address and passes it to this callback. The test compares the two
  // lists, so neither path can lose or alter the address.
  RecordingBrowser browser(rec, [&](std::string_view u) { opened.emplace_back(u); });
  RecordingLog log(rec);
  social.feed_dialog({{"picture", "p"}, {"link", "l"}, {"name", "n"}, {"description", "d"}});
  browser.open_url("https://example.org/a?b=1");
  log.line("one");
  ASSERT_EQ(rec.posts.size(), 1u);
  EXPECT_EQ(rec.posts[0].picture, "p");
  // No caption was passed to feed_dialog. A missing entry is recorded as an empty string and does
  // not fail.
  EXPECT_EQ(rec.posts[0].caption, "");
  EXPECT_EQ(rec.posts[0].description, "d");
  EXPECT_EQ(rec.posts[0].frame, 9);
  EXPECT_EQ(rec.urls, std::vector<std::string>{"https://example.org/a?b=1"});
  EXPECT_EQ(opened, rec.urls);
  EXPECT_EQ(rec.log, std::vector<std::string>{"one"});
}

// ---- dumps

// An entity with fields of every dumped type.
class Probe : public Entity {
 public:
  Probe() : Entity("probe") {}
  // The TapOn tests match on these same names, so renaming a key here also changes which fields
  // their conditions can refer to.
  void dump_fields(json& o) const override {
    o["num"] = num;
    o["label"] = label;
    o["flag"] = flag;
    // JSON has no notation for NaN. The value stays a number in memory and becomes null when the
    // library writes it as text, so the test has to write and parse it again before comparing.
    o["broken"] = std::nan("");
  }
  bool takes_taps() const override { return taps; }
  double num = 0;
  std::string label;
  bool flag = false, taps = true;
};

TEST(Dump, EntityCarriesCommonFieldsTimersAndItsOwn) {
  Platform platform;
  World world(platform, 1);
  auto* p = world.create<Probe>(10, 20);
  p->sprite = spr("sp_main_ore");
  p->depth = -5;
  p->num = 3;
  p->label = "x";
  p->arm(2, 7);
  auto* q = world.create<Probe>(0, 0);
  json d = dump_entity(*p);
  EXPECT_EQ(d["id"], p->id());
  EXPECT_EQ(d["kind"], "probe");
  EXPECT_EQ(d["x"], 10);
  EXPECT_EQ(d["y"], 20);
  EXPECT_EQ(d["depth"], -5);
  EXPECT_EQ(d["sprite"], "sp_main_ore");
  EXPECT_EQ(d["visible"], true);
  // All twelve timer slots are written, armed or not. An unarmed slot is null, so the position in
  // the array remains the timer's number: slot 2 holds the 7 given to arm(2, 7).
  ASSERT_EQ(d["timers"].size(), 12u);
  EXPECT_EQ(d["timers"][2], 7);
  EXPECT_TRUE(d["timers"][0].is_null());
  EXPECT_EQ(d["num"], 3);
  EXPECT_EQ(d["label"], "x");
  EXPECT_TRUE(dump_entity(*q)["sprite"].is_null());
  // NaN is written as null.
  EXPECT_EQ(json::parse(d.dump())["broken"], nullptr);

  // The state lists live entities only, in creation order.
  q->destroy();
  Recorder rec;
  json s = dump_state(world, rec);
  EXPECT_EQ(s["frame"], 0);
  // No frame has run since the second probe was destroyed, so it may not yet have been cleared
  // away. The dump has to leave out destroyed entities itself.
  ASSERT_EQ(s["entities"].size(), 1u);
  EXPECT_EQ(s["entities"][0]["id"], p->id());
  for (const char* key : {"global", "sounds", "urls", "posts", "ads", "log"})
    EXPECT_TRUE(s.contains(key)) << key;
}

// Every call that draws gives one entry, in order, while creating a surface or switching the
// target gives none; that makes eight. The target key is present just on drawing done while a
// surface was selected, so an entry without it went to the screen.
TEST(Dump, DrawCallsWithTheirOpsTargetsAndWrapping) {
  Canvas c;
  c.begin_frame();
  c.sprite(spr("sp_main_ore"), 1, 5, 6, 2, 3, 45, make_color(1, 2, 3), 0.5);
  c.sprite_part(spr("sp_main_button"), 6, 1, 2, 3, 4, 7, 8);
  c.text(fnt("main_font"), "Hi", 1, 2, HAlign::center, VAlign::middle, 255);
  c.text_wrapped(fnt("font9"), "a#b", 1, 2, HAlign::left, VAlign::top, 56, 1020, 0, 0.25);
  c.rect(1, 2, 3, 4, 65280, 0.3);
  int s = c.surface_create("achiev_surf", 1024, 1024);
  c.surface_set_target(s);
  c.rect(0, 0, 1, 1, 0);
  // The target must be reset before the surface is itself drawn. Otherwise that call would count
  // as drawing onto the surface, and the exact comparison of its entry, which has no target, would
  // fail.
  c.surface_reset_target();
  c.draw_surface_part(s, 0, 10, 100, 200, 30, 40);
  c.particles(nullptr, 12);
  json d = dump_draws(c);
  ASSERT_EQ(d.size(), 8u);
  EXPECT_EQ(d[0], json({{"op", "sprite"}, {"sprite", "sp_main_ore"}, {"frame", 1}, {"x", 5},
                        {"y", 6}, {"xscale", 2}, {"yscale", 3}, {"angle", 45},
                        {"color", 3 * 65536 + 2 * 256 + 1}, {"alpha", 0.5}}));
  EXPECT_EQ(d[1]["op"], "sprite_part");
  // The call gave no colour, and the dump writes the default, 16777215, which is white: all 24
  // bits set. The first entry shows the byte order, with red lowest: make_color(1, 2, 3) is 3 *
  // 65536 + 2 * 256 + 1 = 197121.
  EXPECT_EQ(d[1]["color"], 16777215);
  EXPECT_EQ(d[1]["height"], 4);
  EXPECT_EQ(d[2], json({{"op", "text"}, {"font", "main_font"}, {"text", "Hi"}, {"x", 1}, {"y", 2},
                        {"halign", "center"}, {"valign", "middle"}, {"color", 255}, {"alpha", 1}}));
  EXPECT_EQ(d[3]["width"], 1020);
  EXPECT_EQ(d[3]["sep"], 56);
  EXPECT_EQ(d[3]["halign"], "left");
  EXPECT_EQ(d[4], json({{"op", "rect"}, {"x1", 1}, {"y1", 2}, {"x2", 3}, {"y2", 4},
                        {"color", 65280}, {"alpha", 0.3}}));
  EXPECT_FALSE(d[4].contains("target"));
  EXPECT_EQ(d[5]["target"], "achiev_surf");
  EXPECT_EQ(d[6], json({{"op", "surface"}, {"surface", "achiev_surf"}, {"x", 30}, {"y", 40},
                        {"left", 0}, {"top", 10}, {"width", 100}, {"height", 200}}));
  EXPECT_EQ(d[7], json({{"op", "particles"}, {"count", 12}}));
}

// ---- tap-on aiming and raw pixels

TEST(RawPixels, SceneOffsetFromTheViewTimesDisplayHeightOver2048) {
  View v;
  v.left = 100;
  v.top = 8;
  // With the view at 100, 8 the point lies 612 - 100 = 512 and 520 - 8 = 512 units in, and 512 *
  // 1920 / 2048 = 480 pixels on both axes. The display's height scales x as well as y; its width
  // plays no part.
  auto [x, y] = raw_pixels(612, 520, v, 1920);
  EXPECT_DOUBLE_EQ(x, 512 * 1920 / 2048.0);
  EXPECT_DOUBLE_EQ(y, 512 * 1920 / 2048.0);
  auto [a, b] = raw_pixels(333.25, 17, v, 2048);  // a 2048-pixel display: raw = scene units
  EXPECT_DOUBLE_EQ(a, 233.25);
  EXPECT_DOUBLE_EQ(b, 9);
}

// A world with a narrow view and some tappable probes on the 760 × 760 ore picture.
struct TapWorld {
  // The view spans 448 to 1600 across, so its middle is at 1024. The tests place probes relative
  // to these edges, and changing them would shift every expected clipping result.
  TapWorld() : world(platform, 1) {
    world.view.left = 448;
    world.view.width = 1152;
  }
  Probe* add(double x, double y, double depth, double num) {
    auto* p = world.create<Probe>(x, y);
    p->sprite = spr("sp_main_ore");  // 760 × 760, origin at its centre
    p->depth = depth;
    p->num = num;
    return p;
  }
  // Wraps tap_on_point so that a test can compare one string: empty means that a point was found.
  // On failure x and y keep their former values, so they mean something only after an empty
  // result.
  std::string aim(const std::vector<FieldMatch>& fields, double& x, double& y) {
    std::string error;
    auto p = tap_on_point(world, "probe", fields, error);
    if (p) {
      x = p->first;
      y = p->second;
    }
    return p ? "" : error;
  }
  Platform platform;
  World world;
};

// The second probe covers 68 to 828 across and -80 to 680 down. Clipped to the view that leaves
// 448 to 828 and 0 to 680, whose centre is 638, 340. Aiming at the sprite's own centre would put
// the tap on the very edge of the view.
TEST(TapOn, AimsAtTheCentreOfTheOnScreenPartOfTheFirstMatch) {
  TapWorld t;
  t.add(1024, 1024, 0, 1);
  Probe* b = t.add(448, 300, 0, 2);  // its left half lies left of the view
  b->label = "two";
  double x = 0, y = 0;
  EXPECT_EQ(t.aim({}, x, y), "");
  EXPECT_EQ(x, 1024);
  EXPECT_EQ(y, 1024);
  // Numbers compare as numbers, texts exactly.
  EXPECT_EQ(t.aim({{"num", "2.0"}}, x, y), "");
  EXPECT_EQ(x, 448 + 190);
  EXPECT_EQ(y, 340);  // its top is clipped at the view's top: rows 0 to 680 show
  EXPECT_EQ(t.aim({{"label", "two"}, {"num", "2"}}, x, y), "");
  EXPECT_NE(t.aim({{"label", "Two"}}, x, y), "");
  EXPECT_NE(t.aim({{"num", "two"}}, x, y), "");
  EXPECT_NE(t.aim({{"missing", "1"}}, x, y), "");
  // A yes-or-no field is matched by the words true and false. Both probes have flag false, so the
  // first one created is the one aimed at.
  EXPECT_EQ(t.aim({{"flag", "false"}}, x, y), "");
}

// Each block uses a new world, so the error comes from one cause alone. An entity that takes no
// taps counts as no match at all, while a hidden or off-screen one is matched and then refused
// with its own reason, which tells a script writer more.
TEST(TapOn, ErrorsForMissingHiddenOffScreenAndUntappable) {
  {
    TapWorld t;
    double x, y;
    EXPECT_NE(t.aim({}, x, y).find("no live entity"), std::string::npos);
    Probe* p = t.add(1024, 1024, 0, 1);
    p->taps = false;
    EXPECT_NE(t.aim({}, x, y).find("no live entity"), std::string::npos);
  }
  {
    TapWorld t;
    double x, y;
    Probe* p = t.add(1024, 1024, 0, 1);
    p->visible = false;
    t.add(1024, 1024, 0, 2);  // a later match does not stand in for the first
    EXPECT_NE(t.aim({}, x, y).find("hidden"), std::string::npos);
  }
  {
    TapWorld t;
    double x, y;
    // Centred at 68, the 760-wide picture spans -312 to 448. It touches the view's left edge
    // without showing any width, and that must count as off-screen.
    t.add(448 - 380, 1024, 0, 1);  // right edge exactly on the view's left edge
    EXPECT_NE(t.aim({}, x, y).find("off-screen"), std::string::npos);
  }
  {
    TapWorld t;
    double x, y;
    Probe* dead = t.add(1024, 1024, 0, 1);
    dead->destroy();
    EXPECT_NE(t.aim({}, x, y).find("no live entity"), std::string::npos);
  }
}

// The cover spans 720 to 1480 on both axes and so lies over the target's aiming point, 1024, 1024,
// in every row. What decides is therefore just depth, order of creation, visibility and whether it
// takes taps.
TEST(TapOn, CoveredByATappableEntityInFront) {
  struct Case {
    double cover_depth;
    bool cover_taps, cover_visible, cover_first;
    bool covered;
  };
  const Case cases[] = {
      {-1, true, true, false, true},   // smaller depth: drawn later
      {0, true, true, false, true},    // same depth, created later
      {0, true, true, true, false},    // same depth, created earlier: behind
      {1, true, true, false, false},   // greater depth: behind
      {-1, false, true, false, false}, // in front but takes no taps
      {-1, true, false, false, false}, // in front but hidden
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.cover_depth);
    TapWorld t;
    auto make_cover = [&] {
      auto* k = t.world.create<Probe>(1100, 1100);
      k->sprite = spr("sp_main_ore");
      k->depth = c.cover_depth;
      k->taps = c.cover_taps;
      k->visible = c.cover_visible;
      k->label = "cover";
    };
    if (c.cover_first) make_cover();
    t.add(1024, 1024, 0, 1)->label = "target";
    if (!c.cover_first) make_cover();
    double x, y;
    // The label is needed because the cover is of the same kind. Without it, the row that creates
    // the cover first would aim at the cover instead of the target.
    std::string error = t.aim({{"label", "target"}}, x, y);
    EXPECT_EQ(error.find("covered") != std::string::npos, c.covered) << error;
  }
}

// ---- script semantics, in process

// A headless host that notes the input every frame starts with.
class ObservedHost : public ScriptHost {
 public:
  explicit ObservedHost(HeadlessSettings s) : inner_(std::move(s)) {}
  Game& game() override { return inner_.game(); }
  // A request for several frames is split into single ones so that the input can be copied before
  // each. Copying afterwards would miss marks such as pressed and released, which belong to one
  // frame. Zero frames copy nothing.
  bool run_frames(int n) override {
    for (int i = 0; i < n; ++i) {
      inputs.push_back(inner_.game().world().input);
      inner_.run_frames(1);
    }
    return true;
  }
  bool screenshot(const std::string& f, std::string& e) override { return inner_.screenshot(f, e); }
  void restart() override { inner_.restart(); }
  Recorder& recorder() override { return inner_.recorder(); }
  SimulatedAds& ads() override { return inner_.ads(); }
  void set_fps(double fps) override { inner_.set_fps(fps); }
  fs::path data_dir() const override { return inner_.data_dir(); }
  HeadlessHost& inner() { return inner_; }
  std::vector<Input> inputs;

 private:
  HeadlessHost inner_;
};

// The default height of 2048 makes one raw pixel equal one scene unit, so tests can compare both
// with the same numbers. The fixed seed keeps the runs repeatable, and the data folder lies inside
// dir, which must outlive the host.
HeadlessSettings settings_in(const TempDir& dir, int w = 1152, int h = 2048) {
  HeadlessSettings s;
  s.data_dir = dir / "data";
  s.display_width = w;
  s.display_height = h;
  s.seed = 3;
  return s;
}

// Commands that change input do not run a frame, so everything up to "frames 1" gathers in one
// input. "frames 0" adds none, hence two inputs in all. A press released before any frame shows as
// both pressed and released but not held; losing either mark would make a quick tap vanish.
TEST(Script, InputCommandsApplyToTheNextFrame) {
  TempDir dir;
  ObservedHost host(settings_in(dir, 1080, 1920));
  std::ostringstream err;
  const View v = host.game().world().view;
  int code = run_script(host,
                        "press 500 600   # down and up in one frame\n"
                        "release\n"
                        "move 700 800 3\n"
                        "back\n"
                        "frames 1\n"
                        "frames 0\n"
                        "pause\n"
                        "frames 1\n",
                        "t", err);
  EXPECT_EQ(code, 0) << err.str();
  ASSERT_EQ(host.inputs.size(), 2u);
  const Input& a = host.inputs[0];
  EXPECT_TRUE(a.touch[0].pressed);
  EXPECT_TRUE(a.touch[0].released);
  EXPECT_FALSE(a.touch[0].held);
  EXPECT_EQ(a.touch[0].x, 500);
  EXPECT_EQ(a.touch[0].y, 600);
  // On a 1080x1920 display the view starts at 432, as the view dump test states, so 500 becomes
  // (500 - 432) * 0.9375 = 63.75 pixels.
  EXPECT_DOUBLE_EQ(a.touch[0].raw_x, (500 - v.left) * 1920 / 2048.0);
  EXPECT_DOUBLE_EQ(a.touch[0].raw_y, (600 - v.top) * 1920 / 2048.0);
  // The third number of move picks the touch. Moving one that is not down changes its place
  // without making it a press.
  EXPECT_EQ(a.touch[3].x, 700);
  EXPECT_FALSE(a.touch[3].pressed);
  EXPECT_TRUE(a.back);
  EXPECT_FALSE(a.paused);
  const Input& b = host.inputs[1];
  EXPECT_FALSE(b.touch[0].pressed || b.touch[0].released || b.back);
  EXPECT_EQ(b.touch[0].x, 500);  // a touch keeps its place after release
  // Unlike a press or back, pause is a lasting state: it was set between the two frames and holds
  // until the script says otherwise.
  EXPECT_TRUE(b.paused);
  // The script has no quit line. Reaching its end closes the game in the same way.
  EXPECT_TRUE(host.game().closed());
}

TEST(Script, TapAndDragFrameByFrame) {
  TempDir dir;
  ObservedHost host(settings_in(dir));
  std::ostringstream err;
  ASSERT_EQ(run_script(host, "tap 1000 900\ndrag 600 1000 400 3\n", "t", err), 0) << err.str();
  // A tap takes two frames, the press and the release. A drag of three steps takes five: the press
  // at 1000, the moves of (1000 - 400) / 3 = 200 each to 800, 600 and 400, and the release, which
  // stays at 400.
  ASSERT_EQ(host.inputs.size(), 2u + 5u);
  auto& in = host.inputs;
  EXPECT_TRUE(in[0].touch[0].pressed && in[0].touch[0].held && !in[0].touch[0].released);
  EXPECT_TRUE(in[1].touch[0].released && !in[1].touch[0].held && !in[1].touch[0].pressed);
  EXPECT_EQ(in[1].touch[0].x, 1000);
  EXPECT_TRUE(in[2].touch[0].pressed);
  EXPECT_EQ(in[2].touch[0].y, 1000);
  const double ys[] = {800, 600, 400};
  for (int i = 0; i < 3; ++i) {
    EXPECT_TRUE(in[3 + i].touch[0].held && !in[3 + i].touch[0].pressed);
    EXPECT_DOUBLE_EQ(in[3 + i].touch[0].y, ys[i]);
    EXPECT_DOUBLE_EQ(in[3 + i].touch[0].raw_y, ys[i]);  // a 2048-pixel display
  }
  EXPECT_TRUE(in[6].touch[0].released);
  EXPECT_EQ(in[6].touch[0].y, 400);
}

TEST(Script, TapOnTheOreTapsItsCentre) {
  TempDir dir;
  ObservedHost host(settings_in(dir));
  std::ostringstream err;
  ASSERT_EQ(run_script(host, "frames 2\ntap-on ore\n", "t", err), 0) << err.str();
  // Two idle frames come first, so the tap's press is input 2 and its release input 3. Expecting
  // 1024, 1024 relies on where the game places its ore, fully on screen.
  ASSERT_EQ(host.inputs.size(), 4u);
  EXPECT_TRUE(host.inputs[2].touch[0].pressed);
  EXPECT_DOUBLE_EQ(host.inputs[2].touch[0].x, 1024);
  EXPECT_DOUBLE_EQ(host.inputs[2].touch[0].y, 1024);
  EXPECT_TRUE(host.inputs[3].touch[0].released);
}

TEST(Script, AdsAndFpsSettingsSurviveARestartAndRecordsStartEmpty) {
  TempDir dir;
  ObservedHost host(settings_in(dir));
  std::ostringstream err;
  // The restart is the last command, so the checks look at a game that has run no frame since. The
  // settings live with the host's ads and platform and not with the game, which is why they carry
  // over while the records do not.
  ASSERT_EQ(run_script(host, "ads video off\nads interstitial off\nads result none\nfps 15\n"
                             "tap-on ore\nframes 3\nrestart\n",
                             "t", err),
            0)
      << err.str();
  EXPECT_FALSE(host.ads().settings.video);
  EXPECT_FALSE(host.ads().settings.interstitial);
  EXPECT_FALSE(host.ads().settings.result.has_value());
  EXPECT_EQ(host.inner().platform().fps, 15);
  // The fresh start's records: its own start-up calls, no sounds of the taps before.
  EXPECT_TRUE(host.recorder().sounds.empty());
  ASSERT_FALSE(host.recorder().ads.empty());
  // The ads are initialised at start-up even with video switched off; the setting changes the
  // answers, not whether the call is made.
  EXPECT_EQ(host.recorder().ads.front().call, "video init");
  EXPECT_EQ(host.recorder().ads.front().frame, 0);
}

TEST(Script, ErrorLinesQuoteAtMost200Characters) {
  const std::string e = "\xc3\xa9";  // é, two bytes
  const std::string cont(1000, '\x80');  // stray UTF-8 continuation bytes
  // The limit is 200 characters, and the dots come on top. With 199 letters and two accented ones
  // the first accented letter is character 200 and stays whole, at 201 bytes. In the run of stray
  // bytes each group of four counts as one character, so 200 * 4 = 800 bytes are kept.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"", ""},
      {"frames x", "frames x"},
      {std::string(200, 'a'), std::string(200, 'a')},
      {std::string(201, 'a'), std::string(200, 'a') + "..."},
      {std::string(1'000'000, 'a'), std::string(200, 'a') + "..."},
      // Characters, not bytes, and a character is never cut in two.
      {std::string(199, 'a') + e + e, std::string(199, 'a') + e + "..."},
      // A byte with up to three continuation bytes is one character, so a run of them cannot
      // make the quote any length.
      {cont, cont.substr(0, 800) + "..."},
  };
  for (const auto& [text, quoted] : cases) {
    SCOPED_TRACE(text.substr(0, 20));
    EXPECT_EQ(shorten_for_message(text), quoted);
  }
}

// ---- the binary

TEST(Binary, MalformedOrImpossibleLinesStopWithExitTwoNamingTheLine) {
  // Mixes lines that can be refused on sight with lines that are well formed but fail when carried
  // out, such as a tap on an unknown kind or a dump into a missing folder. Both must end in the
  // same way, so a script's author has one behaviour to handle.
  const std::vector<std::string> bad_lines = {
      "bogus",
      "frames",
      "frames -1",
      "frames 1.5",
      "frames 2 3",
      "press 1",
      "press 1 2 10",
      "press x 2",
      "move 1 2 -1",
      "release 1 2",
      "tap 1",
      "tap nan 2",
      "tap-on",
      "tap-on no_such_kind",
      "tap-on ore num",
      "tap-on ore sprite=sp_other",
      "drag 1 2 3 0",
      "drag 1 2 3",
      "back 1",
      "fps 0",
      "fps fast",
      "ads video maybe",
      "ads result 104",
      "ads reply",
      "ads reply x",
      "ads sound on",
      "dump",
      "dump no_such_dir/d.json",
      "restart now",
      "quit 0",
  };
  for (const auto& line : bad_lines) {
    SCOPED_TRACE(line);
    TempDir dir;
    RunResult r = run_script_binary("# header\nframes 3\n" + line + "\ndump after.json\n", dir);
    EXPECT_EQ(r.code, 2);
    EXPECT_EQ(count_lines(r.err), 1) << r.err;
    EXPECT_NE(r.err.find("test.script:3: " + line + ":"), std::string::npos) << r.err;
    // Nothing after the failed line runs; the game was closed as quit does.
    EXPECT_FALSE(fs::exists(dir / "after.json"));
    EXPECT_TRUE(fs::exists(dir / "data" / "Save.sav"));
  }
}

// Every file in a folder but the ones a test expects: what a failed write could leave behind.
std::vector<std::string> files_in(const fs::path& dir) {
  // Lists names without descending into subfolders. The order of a directory_iterator is
  // unspecified, so the names are sorted to make the lists comparable.
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

TEST(Binary, AScreenshotThatCannotBeWrittenFailsTheLineAndLeavesNoCutFile) {
  // A full disk is played by a file size limit of 4 KiB (its signal ignored, so a write past it
  // fails as on a full disk); a screenshot of the game is far larger than that.
  struct Case {
    const char* name;
    std::string file;  // relative to the test's folder, or a device
    bool existing;     // a regular file with old content stands there
    bool limited;
  };
  const Case cases[] = {
      {"a full device", "/dev/full", false, false},
      {"a new file on a full disk", "shots/new.png", false, true},
      {"an old file on a full disk", "shots/old.png", true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    fs::create_directories(dir / "shots");
    // An absolute path, as for the device, is used as it stands; others are placed inside the
    // test's folder.
    fs::path file = c.file[0] == '/' ? fs::path(c.file) : dir / c.file;
    if (c.existing) write_text(file, "the old picture");
    write_text(dir / "test.script", "frames 2\nscreenshot " + file.string() + "\ndump after.json\n");
    // The binary is started directly because the limit needs shell commands in front of it. They
    // run inside the parentheses, in a subshell, so the test program keeps its own limits. A
    // signal ignored there stays ignored in the program it starts.
    std::string cmd = std::string(c.limited ? "trap '' XFSZ; ulimit -f 4; " : "") +
                      quote(PEBBLERAGE_BINARY) + " --headless --script " +
                      quote((dir / "test.script").string()) + " --data-dir " +
                      quote((dir / "data").string()) + " 2>" + quote((dir / "err.txt").string());
    int status = std::system(("cd " + quote(dir.path().string()) + " && (" + cmd + ")").c_str());
    // std::system returns a raw process status, so it has to be decoded. Checking for a normal
    // exit first tells a program that was killed from one that returned a code.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 2);
    std::string err = read_text(dir / "err.txt");
    EXPECT_NE(err.find("test.script:2: screenshot " + file.string() + ": cannot write"),
              std::string::npos)
        << err;
    EXPECT_FALSE(fs::exists(dir / "after.json"));
    if (c.existing) {
      // The old picture must survive a failed write and the folder must hold nothing else, so
      // neither a half-written target nor a helper file may remain.
      EXPECT_EQ(read_text(file), "the old picture");
      EXPECT_EQ(files_in(dir / "shots"), std::vector<std::string>{"old.png"});
    } else {
      EXPECT_TRUE(files_in(dir / "shots").empty());
    }
  }
  // Where it can be written, the picture replaces the old one whole.
  TempDir dir;
  write_text(dir / "old.png", "the old picture");
  RunResult r = run_script_binary("frames 2\nscreenshot old.png\n", dir);
  ASSERT_EQ(r.code, 0) << r.err;
  // A PNG file begins with one non-text byte followed by these three letters, which is why the
  // check starts at position 1.
  EXPECT_EQ(read_text(dir / "old.png").substr(1, 3), "PNG");
  EXPECT_EQ(files_in(dir.path()).size(), 6u);  // data, old.png, the script and the run's outputs
}

TEST(Binary, ARunWhoseSavesFailedSaysSoInOneLineAtItsEnd) {
  struct Case {
    const char* name;
    const char* before;  // shell commands before the game starts
    bool blocked;        // Save.sav is a directory
    std::string reason;  // empty: the saves go through and nothing is said
  };
  const Case cases[] = {
      {"saves go through", "", false, ""},
      {"Save.sav is a directory", "", true,
       "Save.sav: it could not be read, so it is left untouched"},
      // 1 KiB: room for the one line on stderr, none for a save.
      {"a full disk", "trap '' XFSZ; ulimit -f 1; ", false, "Save.sav: File too large"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    // A directory standing where the save file belongs can neither be read nor replaced as a file.
    // This works for the super-user too, whereas removing permissions would not.
    if (c.blocked) fs::create_directories(dir / "data" / "Save.sav");
    write_text(dir / "test.script", "tap-on ore\nframes 100\ntap-on ore\nframes 100\n");
    std::string cmd = std::string(c.before) + quote(PEBBLERAGE_BINARY) + " --headless --script " +
                      quote((dir / "test.script").string()) + " --data-dir " +
                      quote((dir / "data").string()) + " 2>" + quote((dir / "err.txt").string());
    int status = std::system(("cd " + quote(dir.path().string()) + " && (" + cmd + ")").c_str());
    ASSERT_TRUE(WIFEXITED(status));
    // Failed saves are reported but do not change the exit code, which speaks for the script
    // alone.
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the run itself went as the script says";
    std::string err = read_text(dir / "err.txt");
    if (c.reason.empty()) {
      EXPECT_EQ(err, "");
      continue;
    }
    EXPECT_EQ(count_lines(err), 1) << err;
    const std::string prefix = "pebblerage: ", middle = " saves could not be written; the last: ";
    // Searching backwards from position 0 can match just at the start, so this asks whether the
    // line begins with the prefix.
    ASSERT_EQ(err.rfind(prefix, 0), 0u) << err;
    std::size_t at = err.find(middle);
    ASSERT_NE(at, std::string::npos) << err;
    // The number stands between the two fixed parts. In "pebblerage: 3 saves could..." the prefix
    // is 12 characters long and the middle part begins at 13, which leaves "3". The test asks for
    // at least two failures and leaves the exact number open, since that depends on how often the
    // game saves.
    EXPECT_GE(std::stoi(err.substr(prefix.size(), at - prefix.size())), 2) << err;
    EXPECT_EQ(err.substr(at + middle.size()), c.reason + "\n");
  }
}

TEST(Binary, ScriptRunsToQuitAndWritesDumps) {
  TempDir dir;
  RunResult r = run_script_binary(
      "tap-on ore\nframes 2\ndump a.json   # after two taps' frames\ndraws b.json\n"
      "copy-save c.sav\nquit\ndump never.json\n",
      dir);
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.err, "");
  json a = json::parse(read_text(dir / "a.json"));
  // The tap takes two frames and "frames 2" two more, so the dump shows frame 4.
  EXPECT_EQ(a["frame"], 4);
  // The controller is the first entity created. Other tests read the click count from entities[0]
  // and depend on this.
  EXPECT_EQ(a["entities"][0]["kind"], "controller");
  EXPECT_TRUE(json::parse(read_text(dir / "b.json")).is_array());
  EXPECT_TRUE(fs::exists(dir / "c.sav"));
  EXPECT_FALSE(fs::exists(dir / "never.json"));
}

TEST(Binary, DumpShowsTheViewAHeadlessDisplaySetUpAsOnAPhone) {
  // Headless, every display keeps the phone's view set-up, even one no window would use.
  struct {
    const char* display;
    // The width is 2048 times the display's width over its height, to the nearest unit: 1080x1920
    // gives 1152, 1200x700 gives 3510.86 and so 3511, and 360x1000 gives 737.28 and so 737. On a
    // very wide display the view starts left of the scene, hence the negative left.
    double left, width;
  } cases[] = {
      {"1080x1920", 432, 1152},
      {"1200x700", -705, 3511},
      {"360x1000", 632, 737},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.display);
    TempDir dir;
    RunResult r = run_script_binary("dump d.json\n", dir, {"--display", c.display});
    ASSERT_EQ(r.code, 0) << r.err;
    json v = json::parse(read_text(dir / "d.json"))["view"];
    EXPECT_EQ(v, json({{"left", c.left}, {"top", 0}, {"width", c.width}, {"height", 2048}}));
  }
}

TEST(Binary, SameSeedSameRun) {
  const std::string script = "tap-on ore\ntap-on ore\ntap-on ore\nframes 40\ndump d.json\n";
  // Two folders are needed: in a shared one the second run would load the first one's save and
  // differ. The helper passes the same seed to both. The dumps are compared as text, so anything
  // tied to the clock or to a path would break this test if it got into them.
  TempDir a, b;
  ASSERT_EQ(run_script_binary(script, a).code, 0);
  ASSERT_EQ(run_script_binary(script, b).code, 0);
  EXPECT_EQ(read_text(a / "d.json"), read_text(b / "d.json"));
}

TEST(Binary, RestartStartsAfreshOnTheSameSave) {
  TempDir dir;
  RunResult r = run_script_binary(
      "tap-on ore\ntap-on ore\nframes 3\nrestart\ndump d.json\n", dir);
  ASSERT_EQ(r.code, 0) << r.err;
  json d = json::parse(read_text(dir / "d.json"));
  // The dump follows the restart with no frame between, so both the counter and the records must
  // belong to the new game. The two clicks can have come from nowhere but the save written as the
  // old game closed.
  EXPECT_EQ(d["frame"], 0);
  EXPECT_TRUE(d["sounds"].empty());
  EXPECT_EQ(d["ads"][0]["frame"], 0);
  EXPECT_EQ(d["entities"][0]["ore_count_clicks"], 2);  // the closing save was read back
}

TEST(Binary, SecondGameOnALockedDirectoryRefusesWithOneLine) {
  TempDir dir;
  write_text(dir / "test.script", "frames 1\n");
  std::vector<std::string> args = {"--headless", "--script", (dir / "test.script").string(),
                                   "--data-dir", (dir / "data").string()};
  {
    // The test program itself holds the lock while the binary, another process, tries to take it.
    // The data folder does not exist yet, so acquire has to create it. The lock is released at the
    // end of this block, before the last run.
    auto lock = DataDirLock::acquire(dir / "data");
    ASSERT_TRUE(lock.has_value());
    RunResult r = run_binary(args, dir);
    EXPECT_EQ(r.code, 2);
    EXPECT_EQ(count_lines(r.err), 1) << r.err;
    // The refused game must not have written a save, since that could overwrite the progress of
    // the one that holds the directory.
    EXPECT_FALSE(fs::exists(dir / "data" / "Save.sav"));
  }
  // Released, the directory is free again.
  EXPECT_EQ(run_binary(args, dir).code, 0);
}

TEST(Binary, CommandLineErrorsAndDefaults) {
  TempDir dir;
  RunResult bad = run_binary({"--headless", "--display", "wide"}, dir);
  EXPECT_EQ(bad.code, 2);
  EXPECT_NE(bad.err.find("Usage: pebblerage"), std::string::npos);
  EXPECT_EQ(run_binary({"--headless", "--script", (dir / "missing").string(), "--data-dir",
                        (dir / "data").string()},
                       dir)
                .code,
            2);
  // The default data directory comes from XDG_DATA_HOME, created when missing.
  write_text(dir / "s.script", "frames 95\n");
  // The variable is set for this one command and no --data-dir is given, so the binary has to work
  // out the directory itself. The xdg folder is not created beforehand; finding the save two
  // levels down shows that all of the path was made.
  std::string cmd = "XDG_DATA_HOME=" + quote((dir / "xdg").string()) + " " +
                    quote(PEBBLERAGE_BINARY) + " --headless --script " +
                    quote((dir / "s.script").string()) + " >/dev/null 2>&1";
  std::system(cmd.c_str());
  EXPECT_TRUE(fs::exists(dir / "xdg" / "pebblerage" / "Save.sav"));
}

TEST(Binary, ALongBadLineIsQuotedByItsFirst200Characters) {
  TempDir dir;
  const std::string word(1'000'000, 'w');
  // "bogus " takes 6 of the 200 characters, which leaves 194 of the long word, and the bad line is
  // number 2.
  RunResult r = run_script_binary("frames 1\nbogus " + word + "\n", dir);
  EXPECT_EQ(r.code, 2);
  EXPECT_EQ(r.err, "pebblerage: " + (dir / "test.script").string() + ":2: bogus " +
                       word.substr(0, 194) + "...: unknown command\n");
  // A reason that quotes part of the line is cut the same way.
  r = run_script_binary("tap-on " + word + "\n", dir);
  EXPECT_EQ(r.code, 2);
  EXPECT_EQ(count_lines(r.err), 1);
  // The line and the reason each quote the word, so both have to be shortened to stay below this
  // size. "tap-on " takes 7 characters, which leaves 193 of the word in the quoted line.
  EXPECT_LT(r.err.size(), 600u);
  EXPECT_NE(r.err.find(":1: tap-on " + word.substr(0, 193) + "...: no live entity of kind"),
            std::string::npos)
      << r.err.substr(0, 600);
}

TEST(Binary, AScriptThatCannotBeReadExitsTwoWithOneLine) {
  TempDir dir;
  fs::create_directories(dir / "folder");
  // One byte over the limit. It is a single long comment, so nothing but its size can be the
  // reason for refusing it.
  write_text(dir / "huge.script", std::string(kMaxScriptBytes + 1, '#'));
  write_text(dir / "locked.script", "frames 1\n");
  // The file can still be removed at the end, because deleting needs rights on the folder and not
  // on the file.
  fs::permissions(dir / "locked.script", fs::perms::none);
  struct Case {
    fs::path script;
    std::string reason;
  };
  // Each row expects its own reason. /dev/zero never ends, so it must be refused by its type
  // before reading; waiting for the size limit would give a different message.
  std::vector<Case> cases = {
      {dir / "folder", "it is a directory"},
      {dir / "missing.script", "No such file or directory"},
      {"/dev/zero", "it is not a regular file or a pipe"},
      {"/dev/null", "it is not a regular file or a pipe"},
      {dir / "huge.script", "it is larger than 4 MiB"},
  };
  // The super-user reads any file, so only others can see a file they may not read.
  if (geteuid() != 0) cases.push_back({dir / "locked.script", "Permission denied"});
  for (const auto& c : cases) {
    SCOPED_TRACE(c.script.string());
    RunResult r = run_binary({"--headless", "--script", c.script.string(), "--data-dir",
                              (dir / "data").string()},
                             dir);
    EXPECT_EQ(r.code, 2);
    EXPECT_EQ(r.err, "pebblerage: cannot read the script " + c.script.string() + ": " +
                         c.reason + "\n");
    // Nothing was played.
    EXPECT_FALSE(fs::exists(dir / "data" / "Save.sav"));
  }
}

TEST(Binary, ASettingsFileOrScriptThatCannotBeReadWritesNothing) {
  TempDir dir;
  fs::create_directories(dir / "folder");
  write_text(dir / "good.script", "frames 1\n");
  write_text(dir / "good.ini", "[settings]\n");
  struct Case {
    std::vector<std::string> args;
    std::string line;
  };
  // Two levels below the test's folder, and neither exists. Checking for the outer one catches a
  // run that created even part of the path before finding that an input could not be read.
  const fs::path data = dir / "fresh" / "data";
  const Case cases[] = {
      {{"--script", (dir / "good.script").string(), "--settings", (dir / "none.ini").string()},
       "pebblerage: cannot read the settings file " + (dir / "none.ini").string() + "\n"},
      {{"--script", (dir / "good.script").string(), "--settings", (dir / "folder").string()},
       "pebblerage: cannot read the settings file " + (dir / "folder").string() + "\n"},
      {{"--script", (dir / "folder").string(), "--settings", (dir / "good.ini").string()},
       "pebblerage: cannot read the script " + (dir / "folder").string() +
           ": it is a directory\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    std::vector<std::string> args = {"--headless", "--data-dir", data.string()};
    args.insert(args.end(), c.args.begin(), c.args.end());
    RunResult r = run_binary(args, dir);
    EXPECT_EQ(r.code, 2);
    EXPECT_EQ(r.err, c.line);
    EXPECT_FALSE(fs::exists(dir / "fresh")) << "neither the data directory nor its lock file";
  }
}

TEST(Binary, AScriptAtTheLimitOrFromAPipeIsPlayed) {
  TempDir dir;
  std::string text = "tap-on ore\ndump d.json\n";
  // Fills the script with one long comment up to exactly the limit, the counterpart of the refused
  // file that is one byte longer. The size is read before anything is appended, so the sum comes
  // out exact.
  text += std::string(kMaxScriptBytes - text.size(), '#');
  ASSERT_EQ(text.size(), kMaxScriptBytes);
  RunResult r = run_script_binary(text, dir);
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(json::parse(read_text(dir / "d.json"))["entities"][0]["ore_count_clicks"], 1);

  // The pipe needs a shell command of its own, since run_binary feeds the program from /dev/null.
  // The status of a pipeline is that of its last command, here the binary. A separate data folder
  // makes the clicks start from zero, so two taps must give 2.
  std::string cmd = "cd " + quote(dir.path().string()) +
                    " && printf 'tap-on ore\\ntap-on ore\\ndump p.json\\n' | " +
                    quote(PEBBLERAGE_BINARY) + " --headless --script /dev/stdin --data-dir " +
                    quote((dir / "piped").string()) + " 2>piped.err";
  EXPECT_EQ(std::system(cmd.c_str()), 0) << read_text(dir / "piped.err");
  EXPECT_EQ(json::parse(read_text(dir / "p.json"))["entities"][0]["ore_count_clicks"], 2);
}

// Starts the binary in dir with stdout and stderr into files there; returns its process id.
pid_t start_binary(const std::vector<std::string>& args, const TempDir& dir) {
  // The strings stay in this vector while argv points into them, and it must not change once the
  // pointers are taken. Everything that allocates memory happens before the fork, because the
  // child may make just a few simple system calls before execv.
  std::vector<std::string> all = {PEBBLERAGE_BINARY};
  all.insert(all.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (auto& a : all) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::string where = dir.path().string(), out = (dir / "stdout.txt").string(),
              err = (dir / "stderr.txt").string();
  pid_t pid = fork();
  if (pid == 0) {
    // Only calls that are safe between fork and exec.
    int o = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    int e = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // 127 is the code shells use for a command that could not be started, so a failed set-up shows
    // up as that code in wait_for_exit. _exit leaves without running the test program's own
    // clean-up in the child. As execv comes after the change of folder and does not search PATH,
    // the binary's path has to be absolute.
    if (o < 0 || e < 0 || chdir(where.c_str()) != 0) _exit(127);
    dup2(o, 1);
    dup2(e, 2);
    execv(argv[0], argv.data());
    _exit(127);
  }
  // This is -1 when the fork failed. Callers must check for a positive value before using it,
  // since kill with -1 would signal every process the user may signal.
  return pid;
}

// Waits at most a minute for the process to end; its exit code, or -1 when it did not exit
// by itself (it is then killed).
int wait_for_exit(pid_t pid) {
  // 6000 rounds of 10 ms make the minute. WNOHANG makes waitpid return at once with 0 while the
  // process still runs. Death by a signal gives -1, so expecting 0 also proves that a signal led
  // to an orderly close and not to an abrupt end.
  for (int i = 0; i < 6000; ++i) {
    int status = 0;
    if (waitpid(pid, &status, WNOHANG) == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    usleep(10'000);
  }
  kill(pid, SIGKILL);
  // Collects the killed process, which would otherwise remain as a zombie until the test program
  // ends.
  waitpid(pid, nullptr, 0);
  return -1;
}

TEST(Binary, TermAndIntCloseAHeadlessRunAsQuitDoes) {
  for (int sig : {SIGTERM, SIGINT}) {
    SCOPED_TRACE(sig);
    TempDir dir;
    // Three taps, a sign that they were made, then frames enough for hours.
    write_text(dir / "test.script",
               "tap-on ore\ntap-on ore\ntap-on ore\ndump ready.json\nframes 1000000000\n");
    pid_t pid = start_binary({"--headless", "--script", (dir / "test.script").string(),
                              "--data-dir", (dir / "data").string(), "--seed", "5"},
                             dir);
    ASSERT_GT(pid, 0);
    // The dump comes after the taps in the script, so once its file exists all three have been
    // played. Sending the signal earlier could catch the game before it had anything to save.
    for (int i = 0; i < 6000 && !fs::exists(dir / "ready.json"); ++i) usleep(10'000);
    ASSERT_TRUE(fs::exists(dir / "ready.json"));
    kill(pid, sig);
    EXPECT_EQ(wait_for_exit(pid), 0) << read_text(dir / "stderr.txt");
    EXPECT_EQ(read_text(dir / "stderr.txt"), "");
    // The closing saves ran: the taps are on disk, and so is a key only the full save
    // writes while nothing has been bought.
    std::string save = read_text(dir / "data" / "Save.sav");
    // The newline is part of the search, so that a count such as 30 would not pass for 3.
    EXPECT_NE(save.find("ore_count_clicks=3\n"), std::string::npos) << save;
    EXPECT_NE(save.find("language="), std::string::npos) << save;
  }
}

TEST(Binary, ARunningGameKeepsItsDirectoryEvenWhenItsLockFileIsDeleted) {
  TempDir dir;
  write_text(dir / "first.script", "dump ready.json\nframes 1000000000\n");
  pid_t first = start_binary({"--headless", "--script", (dir / "first.script").string(),
                              "--data-dir", (dir / "data").string()},
                             dir);
  ASSERT_GT(first, 0);
  for (int i = 0; i < 6000 && !fs::exists(dir / "ready.json"); ++i) usleep(10'000);
  ASSERT_TRUE(fs::exists(dir / "ready.json"));
  // With the file gone, a newcomer can create and lock a new one of the same name. The second game
  // must still be refused, so holding the directory cannot depend on that name alone.
  fs::remove(dir / "data" / ".lock");
  // The second game gets a folder of its own for its script and outputs, because the first one is
  // still running with its stdout and stderr files open in dir. They share just the data folder.
  TempDir second;
  write_text(second / "s.script", "frames 1\n");
  RunResult r = run_binary({"--headless", "--script", (second / "s.script").string(),
                            "--data-dir", (dir / "data").string()},
                           second);
  // The first game would run on for hours, so it is stopped before the second one's result is
  // judged.
  kill(first, SIGTERM);
  EXPECT_EQ(wait_for_exit(first), 0);
  EXPECT_EQ(r.code, 2);
  EXPECT_EQ(r.err, "pebblerage: another game is already running on " + (dir / "data").string() +
                       "\n");
}

TEST(Binary, ExampleScenarioRuns) {
  TempDir dir;
  std::string text = read_text(fs::path(PEBBLERAGE_SOURCE_DIR) / "scenarios" / "first_taps.script");
  // A missing scenario would read as empty text and be played as a script without commands, which
  // would test nothing.
  ASSERT_FALSE(text.empty());
  RunResult r = run_script_binary(text, dir);
  EXPECT_EQ(r.code, 0) << r.err;
}

}  // namespace
}  // namespace pr
