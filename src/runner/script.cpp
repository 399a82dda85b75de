/*
 * Plays a scenario text against a ScriptHost, one command a line. run_script cuts the text into
 * lines and gives each to an Interpreter, which changes the game's input, runs frames through the
 * host or writes a file, and answers with a Step: go on, stop or fail. Input commands such as
 * press and back just set state that the next frame reads, whereas tap, tap-on and drag run their
 * own frames. The script ends at the first failed line, at quit, when the host stops running
 * frames or on a stop signal, and the game is then closed in each case. tap_on_point also serves
 * the keyboard taps.
 */
#include "runner/script.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <fstream>
#include <ostream>
#include <system_error>

#include <nlohmann/json.hpp>

#include "engine/number_text.h"
#include "engine/terminal_text.h"
#include "platform/system/stop_signal.h"
#include "runner/dump.h"

namespace pr {

std::pair<double, double> raw_pixels(double x, double y, const View& view, int display_height) {
  // The display's height spans 2048 scene units, and the same scale serves both axes. At a height
  // of 1920 it is 0.9375, so a point 1024 units right of the view's left edge is at raw x 960.
  double s = display_height / 2048.0;
  return {(x - view.left) * s, (y - view.top) * s};
}

namespace {

bool parse_real(std::string_view s, double& out) {
  if (s.empty()) return false;
  const char* end = s.data() + s.size();
  auto [p, ec] = read_double(s.data(), end, out);
  // The whole word must be a number, and infinity and NaN are refused, so coordinates and rates
  // made from it are finite.
  return ec == std::errc() && p == end && std::isfinite(out);
}

bool parse_int(std::string_view s, long long& out) {
  if (s.empty()) return false;
  const char* end = s.data() + s.size();
  auto [p, ec] = std::from_chars(s.data(), end, out);
  // A tail, as in "5x", or a value too large for long long is a failure, not a cut-off number.
  return ec == std::errc() && p == end;
}

// Whether a dumped value reads as the text of a tap-on condition: numbers compare as
// numbers, texts exactly, booleans as true/false, null as null.
bool value_matches(const nlohmann::json& v, std::string_view text) {
  // Compared by value, so "3" matches a dumped 3.0. A text that is no number does not match.
  if (v.is_number()) {
    double d;
    return parse_real(text, d) && d == v.get<double>();
  }
  if (v.is_string()) return v.get<std::string>() == text;
  if (v.is_boolean()) return text == (v.get<bool>() ? "true" : "false");
  if (v.is_null()) return text == "null";
  // Arrays and objects match no text.
  return false;
}

std::string_view trim(std::string_view s) {
  // The carriage return is in the set, so scripts with CR LF line ends read the same.
  const char* ws = " \t\r\n\f\v";
  size_t b = s.find_first_not_of(ws);
  if (b == std::string_view::npos) return {};
  size_t e = s.find_last_not_of(ws);
  return s.substr(b, e - b + 1);
}

// Gives views into s, which must outlive them. Runs of blanks count as one gap, so there are no
// empty words.
std::vector<std::string_view> split(std::string_view s) {
  std::vector<std::string_view> out;
  size_t i = 0;
  while (i < s.size()) {
    while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
    size_t b = i;
    while (i < s.size() && s[i] != ' ' && s[i] != '\t') ++i;
    if (i > b) out.push_back(s.substr(b, i - b));
  }
  return out;
}

bool write_json(const std::string& file, const nlohmann::json& j, std::string& error) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  if (!out) {
    error = "cannot write " + file;
    return false;
  }
  // Texts that are not UTF-8 (a damaged save's bytes in a log line) must not stop the dump.
  out << j.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) << '\n';
  // Closed before the check because buffered bytes may be written just now; a full disk would
  // otherwise go unseen.
  out.close();
  if (!out) {
    error = "cannot write " + file;
    return false;
  }
  return true;
}

// What one line did: carry on, stop the script normally, or fail with a reason.
struct Step {
  // Set when run_frames returns false as well as by quit, so a closed window ends the script with
  // exit code 0, not as a failure.
  bool stop = false;
  std::string error;
};

// The reason must not be empty: run_script knows a failure by its text alone.
Step fail(std::string reason) { return {false, std::move(reason)}; }

// Carries out script lines against a host.
class Interpreter {
 public:
  explicit Interpreter(ScriptHost& host) : host_(host) {}

  Step run_line(std::string_view line);

 private:
  // Asked of the host each time rather than kept, since a restart may put another game behind it.
  World& world() { return host_.game().world(); }
  // The index is not checked here; touch_command checks the script's number and the other callers
  // use 0.
  TouchPoint& touch(int t) { return world().input.touch[t]; }
  // Sets the scene place and the raw pixels together, so the two never disagree about where the
  // point is.
  void place(TouchPoint& p, double x, double y) {
    p.x = x;
    p.y = y;
    auto [rx, ry] = raw_pixels(x, y, world().view, world().platform.display_height);
    p.raw_x = rx;
    p.raw_y = ry;
  }
  // Runs no frame: the press is seen by the next frame that a later command runs.
  void press(double x, double y, int t) {
    TouchPoint& p = touch(t);
    place(p, x, y);
    p.pressed = true;
    p.held = true;
  }
  // Leaves pressed and held alone, so it drags a point that is down and merely moves one that is
  // up.
  void move(double x, double y, int t) { place(touch(t), x, y); }
  // The point lifts where it was last placed, which is why release takes no coordinates.
  void release(int t) {
    TouchPoint& p = touch(t);
    p.released = true;
    p.held = false;
  }
  // False when the player closed the window meanwhile.
  bool frames(long long n) { return host_.run_frames(static_cast<int>(n)); }
  // Takes two frames, one with the point down and one with it up, so that the game sees both
  // changes. If the first frame is cut short, the release is left out, as the script is ending.
  bool tap(double x, double y) {
    press(x, y, 0);
    if (!frames(1)) return false;
    release(0);
    return frames(1);
  }

  Step touch_command(std::string_view cmd, const std::vector<std::string_view>& w);
  Step ads_command(const std::vector<std::string_view>& w);

  ScriptHost& host_;
};

Step Interpreter::touch_command(std::string_view cmd, const std::vector<std::string_view>& w) {
  // w counts the command itself. "press 100 200 1" has 4 words, which is 2 + coords, so the touch
  // point is w[3]; with 3 words the point is 0.
  size_t coords = cmd == "release" ? 0 : 2;
  if (w.size() < 1 + coords || w.size() > 2 + coords)
    return fail(cmd == "release" ? "usage: release [T]" : "usage: " + std::string(cmd) + " X Y [T]");
  double x = 0, y = 0;
  if (coords && (!parse_real(w[1], x) || !parse_real(w[2], y)))
    return fail("X and Y must be numbers");
  long long t = 0;
  if (w.size() == 2 + coords &&
      (!parse_int(w[1 + coords], t) || t < 0 || t >= kTouchPoints))
    return fail("T must be a touch point from 0 to " + std::to_string(kTouchPoints - 1));
  int ti = static_cast<int>(t);
  if (cmd == "press") press(x, y, ti);
  else if (cmd == "move") move(x, y, ti);
  else release(ti);
  return {};
}

Step Interpreter::ads_command(const std::vector<std::string_view>& w) {
  if (w.size() != 3) return fail("usage: ads video|interstitial on|off, ads result R, ads reply ID");
  SimulatedAds& ads = host_.ads();
  if (w[1] == "video" || w[1] == "interstitial") {
    if (w[2] != "on" && w[2] != "off") return fail("expected on or off");
    (w[1] == "video" ? ads.settings.video : ads.settings.interstitial) = w[2] == "on";
    return {};
  }
  if (w[1] == "result") {
    if (w[2] == "none") {
      // Having no value is a state of its own, apart from the three numbers.
      ads.settings.result.reset();
    } else if (w[2] == "101" || w[2] == "102" || w[2] == "103") {
      // The last digit gives the number: "102" has '2' at index 2, and 2 + 100 is 102. This holds
      // just for the three texts tested above.
      ads.settings.result = w[2][2] - '0' + 100;
    } else {
      return fail("the result must be 101, 102, 103 or none");
    }
    return {};
  }
  if (w[1] == "reply") {
    double id;
    if (!parse_real(w[2], id)) return fail("the reply id must be a number");
    // Passed on at once, without waiting for a frame.
    ads.reply(id);
    return {};
  }
  return fail("unknown ads setting: " + std::string(w[1]));
}

Step Interpreter::run_line(std::string_view raw) {
  // A # starts a comment wherever it stands, so a file name in a script cannot hold one.
  std::string_view line = trim(raw.substr(0, raw.find('#')));
  if (line.empty()) return {};
  std::vector<std::string_view> w = split(line);
  // There is a first word: the trimmed line is not empty and does not begin with a blank.
  std::string_view cmd = w[0];
  // The rest of the line after the command: a file name, which may hold spaces.
  std::string file(trim(line.substr(cmd.size())));

  if (cmd == "frames") {
    long long n;
    // The upper bound keeps the count inside int, to which frames() narrows it.
    if (w.size() != 2 || !parse_int(w[1], n) || n < 0 || n > 1'000'000'000)
      return fail("usage: frames N (a whole number, 0 or more)");
    return {!frames(n), {}};
  }
  if (cmd == "press" || cmd == "move" || cmd == "release") return touch_command(cmd, w);
  if (cmd == "tap") {
    double x, y;
    if (w.size() != 3 || !parse_real(w[1], x) || !parse_real(w[2], y))
      return fail("usage: tap X Y");
    return {!tap(x, y), {}};
  }
  if (cmd == "tap-on") {
    if (w.size() < 2) return fail("usage: tap-on KIND [FIELD=VALUE ...]");
    std::vector<FieldMatch> fields;
    for (size_t i = 2; i < w.size(); ++i) {
      // The first = divides the word: "name=a=b" asks for the value "a=b", and "name=" for an
      // empty text. Since words end at blanks, a value cannot hold a space.
      size_t eq = w[i].find('=');
      if (eq == std::string_view::npos || eq == 0)
        return fail("expected FIELD=VALUE, got " + std::string(w[i]));
      fields.push_back({std::string(w[i].substr(0, eq)), std::string(w[i].substr(eq + 1))});
    }
    std::string error;
    // The target is looked up as the game stands after the last frame. A target that cannot be
    // tapped fails the script, while KeyTaps ignores the same answer.
    auto point = tap_on_point(world(), w[1], fields, error);
    if (!point) return fail(error);
    return {!tap(point->first, point->second), {}};
  }
  if (cmd == "drag") {
    double x, y1, y2;
    long long n;
    if (w.size() != 5 || !parse_real(w[1], x) || !parse_real(w[2], y1) ||
        !parse_real(w[3], y2) || !parse_int(w[4], n) || n < 1)
      return fail("usage: drag X Y1 Y2 N (N at least 1)");
    // A drag takes N + 2 frames: one down at Y1, N moves and one for the release.
    press(x, y1, 0);
    if (!frames(1)) return {true, {}};
    for (long long i = 1; i <= n; ++i) {
      // Worked out from the start each time, so rounding does not pile up. "drag 500 1000 400 3"
      // moves to 800, 600 and 400.
      move(x, y1 + (y2 - y1) * static_cast<double>(i) / static_cast<double>(n), 0);
      if (!frames(1)) return {true, {}};
    }
    release(0);
    return {!frames(1), {}};
  }
  if (cmd == "back" || cmd == "pause") {
    if (w.size() != 1) return fail("usage: " + std::string(cmd));
    (cmd == "back" ? world().input.back : world().input.paused) = true;
    return {};
  }
  if (cmd == "fps") {
    double f;
    // Zero and negative rates are refused here, infinite ones by parse_real.
    if (w.size() != 2 || !parse_real(w[1], f) || f <= 0)
      return fail("usage: fps F (a number above 0)");
    host_.set_fps(f);
    return {};
  }
  if (cmd == "ads") return ads_command(w);
  if (cmd == "dump" || cmd == "draws" || cmd == "screenshot" || cmd == "copy-save") {
    // These commands run no frame and show the game as the last one left it. A relative name is
    // taken from the working directory, not from the data directory.
    if (file.empty()) return fail("usage: " + std::string(cmd) + " FILE");
    std::string error;
    if (cmd == "dump") {
      if (!write_json(file, dump_state(world(), host_.recorder()), error)) return fail(error);
    } else if (cmd == "draws") {
      if (!write_json(file, dump_draws(world().platform.canvas), error)) return fail(error);
    } else if (cmd == "screenshot") {
      if (!host_.screenshot(file, error)) return fail(error);
    } else if (std::optional<ScriptHost::StoredSave> stored = host_.stored_save()) {
      // A host that answers stored_save() has no save file to copy, so the bytes come from its
      // answer; a host of files answers nothing and takes the last branch.
      if (!stored->present)
        return fail("there is no Save.sav in " + host_.data_dir().string() + " yet");
      std::ofstream out(file, std::ios::binary | std::ios::trunc);
      out << stored->bytes;
      out.close();
      if (!out) return fail("cannot copy Save.sav to " + file + ": it cannot be written");
    } else {
      std::filesystem::path save = host_.data_dir() / "Save.sav";
      std::error_code ec;
      // The error_code forms are used so that a missing or unreadable file becomes a script error
      // with its line number instead of an exception.
      if (!std::filesystem::is_regular_file(save, ec))
        return fail("there is no Save.sav in " + host_.data_dir().string() + " yet");
      std::filesystem::copy_file(save, file, std::filesystem::copy_options::overwrite_existing,
                                 ec);
      if (ec) return fail("cannot copy Save.sav to " + file + ": " + ec.message());
    }
    return {};
  }
  if (cmd == "restart" || cmd == "quit") {
    if (w.size() != 1) return fail("usage: " + std::string(cmd));
    // Does not close the game itself; run_script does that for every way a script ends.
    if (cmd == "quit") return {true, {}};
    host_.restart();
    return {};
  }
  return fail("unknown command");
}

}  // namespace

std::optional<std::pair<double, double>> tap_on_point(const World& world, std::string_view kind,
                                                      const std::vector<FieldMatch>& fields,
                                                      std::string& error) {
  // The first entity that fits is the sole candidate: if it is hidden, off-screen or covered, the
  // call fails with that reason and does not try a later one. On success the answer is the middle
  // of its visible part.
  const auto& all = world.entities();
  // The list's size stands for "none found". An index is kept rather than a pointer because the
  // covering test needs the target's place in the list.
  size_t found = all.size();
  for (size_t i = 0; i < all.size() && found == all.size(); ++i) {
    const Entity& e = *all[i];
    if (!e.alive() || e.kind() != kind || !e.takes_taps()) continue;
    if (fields.empty()) {
      found = i;
      break;
    }
    // Conditions are tested against the entity's dump, so a script uses the field names it sees in
    // a dump file. The dump is built just when there are conditions.
    nlohmann::json d = dump_entity(e);
    bool ok = std::all_of(fields.begin(), fields.end(), [&](const FieldMatch& f) {
      auto it = d.find(f.field);
      // A field the entity does not have counts as no match, not as an error in the script.
      return it != d.end() && value_matches(*it, f.value);
    });
    if (ok) found = i;
  }
  // Built by appending: GCC 12 warns falsely (-Wrestrict) about "..." + std::string here.
  std::string what = "\"";
  what.append(kind).append("\"");
  if (!fields.empty()) what += " with those fields";
  if (found == all.size()) {
    error = "no live entity of kind " + what + " that takes taps";
    return std::nullopt;
  }
  const Entity& target = *all[found];
  std::string name = std::string(kind) + " (id " + std::to_string(target.id()) + ")";
  if (!target.visible) {
    error = name + " is hidden";
    return std::nullopt;
  }
  if (target.sprite < 0) {
    error = name + " has no picture, so no area to tap";
    return std::nullopt;
  }
  Entity::Box a = target.area();
  const View& v = world.view;
  // Cuts the area to the view, so the tap lands on a part that shows. An area from -100 to 300 in
  // a view that starts at 0 keeps 0 to 300 and is tapped at 150, not at its own middle, 100.
  double l = std::max(a.left, v.left), r = std::min(a.right, v.left + v.width);
  double t = std::max(a.top, v.top), b = std::min(a.bottom, v.top + v.height);
  // Strict comparison: an area that just touches the view's edge, or has no width or height,
  // counts as off-screen.
  if (!(l < r && t < b)) {
    error = name + " is entirely off-screen";
    return std::nullopt;
  }
  double px = (l + r) / 2, py = (t + b) / 2;
  // Something drawn over that point that answers taps would take the tap instead.
  for (size_t i = 0; i < all.size(); ++i) {
    const Entity& o = *all[i];
    if (i == found || !o.alive() || !o.visible || !o.takes_taps()) continue;
    // A smaller depth is nearer the player; at equal depth the later entity in the list is in
    // front. A target at index 4 is covered by index 7 of the same depth, but not by index 2.
    bool in_front = o.depth < target.depth || (o.depth == target.depth && i > found);
    if (in_front && o.area_contains(px, py)) {
      error = name + " is covered at (" + nlohmann::json(px).dump() + ", " +
              nlohmann::json(py).dump() + ") by " + std::string(o.kind()) + " (id " +
              std::to_string(o.id()) + ")";
      return std::nullopt;
    }
  }
  return std::make_pair(px, py);
}

bool read_script_file(const std::filesystem::path& file, std::string& text, std::string& error) {
  // Fills error and returns false, so that each refusal is a single return. After a failure text
  // may hold part of the script and must not be run.
  auto refuse = [&](const std::string& reason) {
    error = "cannot read the script " + file.string() + ": " + reason;
    return false;
  };
  // The kind is checked before opening: opening a device can do things of its own, and
  // reading one may never end.
  struct stat st {};
  if (::stat(file.c_str(), &st) != 0) return refuse(std::strerror(errno));
  if (S_ISDIR(st.st_mode)) return refuse("it is a directory");
  // Pipes are let through so that another program can feed the script.
  if (!S_ISREG(st.st_mode) && !S_ISFIFO(st.st_mode))
    return refuse("it is not a regular file or a pipe");
  // For a pipe this waits until a writer opens the other end.
  int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return refuse(std::strerror(errno));
  text.clear();
  int read_error = 0;
  char buf[1 << 16];
  // Read with a bound: a pipe fed from a source that never ends must not fill the memory.
  while (text.size() <= kMaxScriptBytes) {
    // The loop still reads when text holds exactly kMaxScriptBytes, since one more read tells a
    // script of just that size from a larger one. text can pass the bound by at most one buffer.
    ssize_t n = ::read(fd, buf, sizeof buf);
    // A signal broke off the read before it gave data; this is no error, so it is tried again.
    if (n < 0 && errno == EINTR) continue;
    // Saved at once, because close may change errno before the message is made.
    if (n < 0) read_error = errno;
    if (n <= 0) break;
    text.append(buf, static_cast<size_t>(n));
  }
  ::close(fd);
  if (read_error) return refuse(std::strerror(read_error));
  if (text.size() > kMaxScriptBytes)
    return refuse("it is larger than " + std::to_string(kMaxScriptBytes >> 20) + " MiB");
  return true;
}

// Cuts between characters, never inside one, so the quoted text stays valid UTF-8 if it was
// before. 250 plain letters become the first 200 and "..."; exactly 200 come back unchanged.
std::string shorten_for_message(std::string_view text) {
  constexpr size_t kQuoted = 200;
  size_t end = 0;
  // A character is a byte and the UTF-8 continuation bytes after it (at most three, so that
  // stray continuation bytes cannot make one character of any length).
  for (size_t chars = 0; end < text.size() && chars < kQuoted; ++chars) {
    size_t start = end++;
    // Bytes of the form 10xxxxxx continue a character, so they are taken along with the byte
    // before them and not counted.
    while (end < text.size() && end - start < 4 &&
           (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
      ++end;
  }
  if (end >= text.size()) return std::string(text);
  return std::string(text.substr(0, end)) + "...";
}

int run_script(ScriptHost& host, std::string_view text, const std::string& name,
               std::ostream& err) {
  Interpreter interp(host);
  int line_no = 0;
  size_t pos = 0;
  std::string failure;
  // SIGTERM and SIGINT end the script as quit does, also between lines that run no frame.
  while (pos <= text.size() && !stop_requested()) {
    size_t nl = text.find('\n', pos);
    std::string_view line = text.substr(pos, nl == std::string_view::npos ? nl : nl - pos);
    // Without a further newline pos moves past the end, which stops the loop. A text that ends in
    // a newline gives one more empty line, which run_line passes over.
    pos = nl == std::string_view::npos ? text.size() + 1 : nl + 1;
    ++line_no;
    Step s = interp.run_line(line);
    if (!s.error.empty()) {
      // The line and the reason quote the script, which may hold anything: the terminal shows
      // its control characters, it does not obey them.
      failure = "pebblerage: " + terminal_text(name) + ":" + std::to_string(line_no) + ": " +
                terminal_text(shorten_for_message(trim(line))) + ": " +
                terminal_text(shorten_for_message(s.error)) + "\n";
      break;
    }
    // Tested after the error, so a failed line is reported and not taken for a normal end.
    if (s.stop) break;
  }
  // quit, the end of the script and a failed line all close the game as a player does.
  if (!host.game().closed()) host.game().close();
  // The message is written after the game has closed. The result is 0 for a normal end, including
  // a stop signal or a closed window, and 2 for a failed line.
  if (failure.empty()) return 0;
  err << failure;
  return 2;
}

}  // namespace pr
