// The floors of the source tree: the engine and the game's subsystems know no backend, the
// backends know neither the runner nor the game. Checked on the sources' include lines, so a
// shortcut across floors fails here before it grows into a dependency.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace {

// The folders of src/ that hold the game's subsystems, those built and those to come.
const std::vector<std::string> kGame = {"core", "shop", "achievements", "upgrades", "stats",
                                        "social"};

// One floor: its folders, the folders of src/ it may include from, and what else its code
// must not name (system headers or calls).
struct Floor {
  std::vector<std::string> folders;
  std::vector<std::string> may_include;
  std::vector<std::string> banned;  // substrings of a line
};

std::vector<std::string> joined(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// The engine has no SDL, no operating system and no files: a browser backend must build it.
const std::vector<std::string> kNoSystem = {
    "<SDL",      "<filesystem>", "<fstream>", "<cstdio>", "<thread>", "<mutex>",
    "<unistd.h>", "getenv",      "fopen",     "std::ifstream", "std::ofstream"};

std::vector<Floor> floors() {
  return {
      {{"engine"}, {"engine"}, kNoSystem},
      {kGame, joined({"engine"}, kGame), {"<SDL"}},
      {{"sound"}, {"engine", "sound"}, {"<SDL"}},
      {{"platform"}, {"engine", "platform", "sound"}, {}},
  };
}

TEST(Layering, NoFileIncludesAcrossItsFloor) {
  const fs::path src = fs::path(PEBBLERAGE_SOURCE_DIR) / "src";
  const std::regex quoted(R"(^\s*#\s*include\s*\"([^/\"]+)/)");
  int files = 0;
  for (const Floor& floor : floors()) {
    for (const std::string& folder : floor.folders) {
      if (!fs::exists(src / folder)) continue;
      for (const auto& entry : fs::recursive_directory_iterator(src / folder)) {
        if (!entry.is_regular_file()) continue;
        ++files;
        std::ifstream in(entry.path());
        std::string line;
        for (int n = 1; std::getline(in, line); ++n) {
          std::string where = entry.path().lexically_relative(src).string() + ":" +
                              std::to_string(n) + ": " + line;
          std::smatch m;
          if (std::regex_search(line, m, quoted)) {
            const auto& ok = floor.may_include;
            EXPECT_TRUE(std::find(ok.begin(), ok.end(), m[1].str()) != ok.end())
                << "includes from src/" << m[1].str() << ": " << where;
          }
          for (const std::string& b : floor.banned)
            EXPECT_TRUE(line.find(b) == std::string::npos) << "names " << b << ": " << where;
        }
      }
    }
  }
  EXPECT_GT(files, 50) << "the source tree was not found at " << src;
}

}  // namespace
