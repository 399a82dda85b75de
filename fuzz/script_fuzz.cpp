// The script interpreter on a live headless game: any script text plays without a crash, a
// sanitizer report or a hang, and ends with one of the documented exit codes (0, or 2 with its
// one line). The file commands write only into the target's temporary folder, and the frames
// of one input are capped so that `frames 1000000000` is a stop, not a hang.
#include <cstdint>
#include <cstdlib>
#include <cstdio>
#include <sstream>
#include <string>
#include <string_view>

#include "fuzz_place.h"
#include "runner/headless_host.h"
#include "runner/script.h"

namespace {

// Frames one input may run; a restart counts as the closing frames it may run.
constexpr long long kFrameCap = 10000;
constexpr long long kRestartFrames = 31;

// The headless host with the frames capped: past the cap the script ends as when the player
// closes the window.
class CappedHost final : public pr::ScriptHost {
 public:
  explicit CappedHost(pr::HeadlessHost& host) : host_(host) {}
  pr::Game& game() override { return host_.game(); }
  bool run_frames(int n) override {
    long long allowed = std::min<long long>(n, kFrameCap - used_);
    if (allowed < 0) allowed = 0;
    used_ += allowed;
    if (allowed > 0 && !host_.run_frames(static_cast<int>(allowed))) return false;
    return allowed == n;
  }
  bool screenshot(const std::string& file, std::string& error) override {
    return host_.screenshot(file, error);
  }
  void restart() override {
    used_ += kRestartFrames;
    host_.restart();
  }
  pr::Recorder& recorder() override { return host_.recorder(); }
  pr::SimulatedAds& ads() override { return host_.ads(); }
  void set_fps(double fps) override { host_.set_fps(fps); }
  std::filesystem::path data_dir() const override { return host_.data_dir(); }

 private:
  pr::HeadlessHost& host_;
  long long used_ = 0;
};

// The interpreter's own reading of a line's command: up to '#', trimmed, the first word.
constexpr const char* kBlank = " \t\r\n\f\v";

std::string_view trimmed(std::string_view s) {
  std::size_t b = s.find_first_not_of(kBlank);
  if (b == std::string_view::npos) return {};
  return s.substr(b, s.find_last_not_of(kBlank) - b + 1);
}

// The script with every FILE of dump, draws, screenshot and copy-save replaced by one file of
// the temporary folder (a missing FILE stays missing, so the usage error is still played).
std::string confined(std::string_view text, const std::string& out) {
  std::string result;
  result.reserve(text.size());
  while (true) {
    std::size_t nl = text.find('\n');
    std::string_view raw = text.substr(0, nl);
    std::string_view line = trimmed(raw.substr(0, raw.find('#')));
    std::string_view cmd = line.substr(0, line.find_first_of(" \t"));
    if (cmd == "dump" || cmd == "draws" || cmd == "screenshot" || cmd == "copy-save") {
      result += cmd;
      if (!trimmed(line.substr(cmd.size())).empty()) result += " " + out;
    } else {
      result += raw;
    }
    if (nl == std::string_view::npos) break;
    result += '\n';
    text.remove_prefix(nl + 1);
  }
  return result;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  std::string script = confined(std::string_view(reinterpret_cast<const char*>(data), size),
                                (pr::fuzz::place() / "out").string());
  pr::HeadlessSettings settings;
  settings.data_dir = pr::fuzz::fresh_data_dir();
  settings.seed = 1;
  pr::HeadlessHost host(settings);
  CappedHost capped(host);
  std::ostringstream err;
  int code = pr::run_script(capped, script, "fuzz.script", err);
  const std::string message = err.str();
  // Exit 0 says nothing; exit 2 says exactly one line.
  bool documented = code == 0 ? message.empty()
                    : code == 2 ? !message.empty() && message.find('\n') == message.size() - 1
                                : false;
  if (!documented || !host.game().closed()) {
    std::fprintf(stderr, "exit code %d with message \"%s\"\n", code, message.c_str());
    std::abort();
  }
  return 0;
}
