#pragma once
// Helpers for tests that drive the real game binary through the headless runner.
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "platform/system/ini_file.h"

namespace pr::test {

// A fresh directory under /tmp, removed when the test ends.
class TempDir {
 public:
  TempDir() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "pebblerage-test-XXXXXX").string();
    if (!mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
    path_ = tmpl;
  }
  ~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  const std::filesystem::path& path() const { return path_; }
  std::string operator/(const std::string& name) const { return (path_ / name).string(); }

 private:
  std::filesystem::path path_;
};

inline std::string read_file(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

inline void write_file(const std::filesystem::path& p, const std::string& text) {
  std::ofstream out(p, std::ios::binary);
  out << text;
}

inline nlohmann::json read_json(const std::filesystem::path& p) {
  return nlohmann::json::parse(read_file(p));
}

// The outcome of one run of the binary.
struct RunResult {
  int exit_code = -1;
  std::string out, err;
};

inline std::string shell_quote(const std::string& s) {
  std::string q = "'";
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

// Runs the game headless on a script (written into dir as "test.script").
// extra_args are appended as they are (already quoted where needed).
inline RunResult run_script(const TempDir& dir, const std::string& script,
                            const std::string& extra_args = "", const std::string& env = "") {
  write_file(dir.path() / "test.script", script);
  std::string data = (dir.path() / "data").string();
  std::string cmd = env + " " + shell_quote(PEBBLERAGE_BINARY) + " --headless --script " +
                    shell_quote(dir / "test.script") + " --data-dir " + shell_quote(data) +
                    " --seed 7 " + extra_args + " >" + shell_quote(dir / "out.txt") + " 2>" +
                    shell_quote(dir / "err.txt");
  int status = std::system(cmd.c_str());
  RunResult r;
  r.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  r.out = read_file(dir.path() / "out.txt");
  r.err = read_file(dir.path() / "err.txt");
  return r;
}

// The data directory run_script uses, and its save file.
inline std::filesystem::path data_dir(const TempDir& dir) { return dir.path() / "data"; }
inline std::filesystem::path save_file(const TempDir& dir) { return data_dir(dir) / "Save.sav"; }

// Writes a save file before the first run.
inline void write_save(const TempDir& dir, const std::string& ini) {
  std::filesystem::create_directories(data_dir(dir));
  write_file(save_file(dir), ini);
}

// The lines of an INI text whose value is an infinity or NaN, as the store would print them.
inline std::string non_finite_lines(const std::string& ini) {
  std::istringstream in(ini);
  std::string line, found;
  while (std::getline(in, line)) {
    const auto eq = line.find('=');
    if (eq == std::string::npos) continue;
    std::string v = line.substr(eq + 1);
    if (!v.empty() && (v[0] == '-' || v[0] == '+')) v.erase(0, 1);
    if (v == "inf" || v == "nan" || v == "infinity") found += line + "\n";
  }
  return found;
}

// The first entity of a kind in a dump (null json when none).
inline nlohmann::json entity(const nlohmann::json& dump, const std::string& kind) {
  for (const auto& e : dump["entities"])
    if (e["kind"] == kind) return e;
  return nullptr;
}

inline int count_kind(const nlohmann::json& dump, const std::string& kind) {
  int n = 0;
  for (const auto& e : dump["entities"]) n += e["kind"] == kind;
  return n;
}

// Reads one key of a save file as the game would.
inline double saved_real(const std::filesystem::path& file, const std::string& section,
                         const std::string& key, double def = -12345) {
  IniFileStore ini(file.parent_path(), nullptr);
  ini.open(file.filename().string());
  double v = ini.read_real(section, key, def);
  ini.close();
  return v;
}

inline std::string saved_text(const std::filesystem::path& file, const std::string& section,
                              const std::string& key) {
  IniFileStore ini(file.parent_path(), nullptr);
  ini.open(file.filename().string());
  std::string v = ini.read_string(section, key, "<none>");
  ini.close();
  return v;
}

// The names of the sounds started whose names begin with prefix.
inline std::vector<std::string> sounds_named(const nlohmann::json& d, const std::string& prefix) {
  std::vector<std::string> out;
  for (const auto& s : d["sounds"])
    if (s["name"].get<std::string>().rfind(prefix, 0) == 0) out.push_back(s["name"]);
  return out;
}

// A scenario run that dumps the state at named points.
class Scenario {
 public:
  explicit Scenario(const std::string& save = "") {
    if (!save.empty()) write_save(dir_, save);
  }
  Scenario& add(const std::string& lines) {
    script_ += lines;
    if (!lines.empty() && lines.back() != '\n') script_ += "\n";
    return *this;
  }
  Scenario& dump(const std::string& name) {
    return add("dump " + dir_ / (name + ".json"));
  }
  Scenario& draws(const std::string& name) { return add("draws " + dir_ / (name + ".json")); }
  Scenario& copy_save(const std::string& name) { return add("copy-save " + dir_ / name); }
  // Runs the script once; every dump is then available by its name.
  void run(const std::string& args = "--display 1152x2048") {
    RunResult r = run_script(dir_, script_, args);
    ASSERT_EQ(r.exit_code, 0) << r.err;
  }
  nlohmann::json operator[](const std::string& name) const {
    return read_json(dir_.path() / (name + ".json"));
  }
  std::filesystem::path file(const std::string& name) const { return dir_.path() / name; }

 private:
  TempDir dir_;
  std::string script_;
};

}  // namespace pr::test
