// ./play and ./check with the package manager and the build tools replaced by stand-ins that
// note their calls: what each builds, and the waiting for another installation's lock.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

std::string read_text(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

void write_program(const fs::path& p, const std::string& text) {
  std::ofstream(p, std::ios::binary) << "#!/bin/sh\n" << text;
  fs::permissions(p, fs::perms::owner_all, fs::perm_options::add);
}

std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string l; std::getline(in, l);) out.push_back(l);
  return out;
}

std::string quote(const std::string& s) {
  std::string q = "'";
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

// A copy of the two commands and their set-up in a temporary folder, with stand-ins for
// dpkg-query (every package installed but ninja-build), apt-get, sudo, sleep, cmake, ctest
// and the game, each noting its call in calls.txt.
class SetupSandbox {
 public:
  SetupSandbox() {
    std::random_device rd;
    root_ = fs::temp_directory_path() /
            ("pebblerage-setup-" + std::to_string(rd()) + "-" + std::to_string(rd()));
    const fs::path src = PEBBLERAGE_SOURCE_DIR;
    fs::create_directories(repo() / "tools");
    fs::create_directories(repo() / "build");
    fs::create_directories(bin());
    for (const char* f : {"play", "check", "tools/setup.sh"})
      fs::copy_file(src / f, repo() / f);
    const std::string note = "echo \"$(basename \"$0\") $*\" >>" + quote(calls().string()) + "\n";
    write_program(bin() / "dpkg-query",
                  "for p; do :; done\n"
                  "[ \"$p\" = ninja-build ] || echo 'install ok installed'\n");
    // apt-get fails as told by the file apt-fails: once on a lock, or for another reason.
    const std::string fails = quote((root_ / "apt-fails").string());
    write_program(bin() / "apt-get",
                  note +
                      "case \"$(cat " + fails + " 2>/dev/null)\" in\n"
                      "lock) rm " + fails + "\n"
                      "  echo 'E: Could not get lock /var/lib/apt/lists/lock. It is held by "
                      "process 1 (apt-get)' >&2; exit 100 ;;\n"
                      "other) echo 'E: Unable to locate package ninja-build' >&2; exit 100 ;;\n"
                      "esac\n");
    write_program(bin() / "sudo", "exec \"$@\"\n");
    for (const char* p : {"sleep", "cmake", "ctest"}) write_program(bin() / p, note);
    write_program(repo() / "build" / "pebblerage", note);
  }
  ~SetupSandbox() {
    std::error_code ec;
    fs::remove_all(root_, ec);
  }

  fs::path repo() const { return root_ / "repo"; }
  fs::path bin() const { return root_ / "bin"; }
  fs::path calls() const { return root_ / "calls.txt"; }
  void apt_fails(const std::string& how) { std::ofstream(root_ / "apt-fails") << how; }

  // Runs ./play or ./check; the exit code, with the calls made since the last run in calls.
  int run(const std::string& command, std::vector<std::string>& calls) {
    fs::remove(this->calls());
    std::string cmd = "cd " + quote(repo().string()) + " && env PATH=" +
                      quote(bin().string() + ":/usr/bin:/bin") + " ./" + command +
                      " --version >" + quote((root_ / "out.txt").string()) + " 2>&1";
    int status = std::system(cmd.c_str());
    calls = lines(read_text(this->calls()));
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  std::string output() const { return read_text(root_ / "out.txt"); }

 private:
  fs::path root_;
};

bool has(const std::vector<std::string>& calls, const std::string& call) {
  return std::find(calls.begin(), calls.end(), call) != calls.end();
}

TEST(Setup, PlayBuildsOnlyTheGameAndCheckBuildsEverything) {
  SetupSandbox box;
  std::vector<std::string> calls;
  const std::string build = "cmake --build " + (box.repo() / "build").string() + " --parallel";
  ASSERT_EQ(box.run("play", calls), 0) << box.output();
  EXPECT_TRUE(has(calls, build + " --target pebblerage")) << box.output();
  EXPECT_FALSE(has(calls, build));
  EXPECT_EQ(calls.back(), "pebblerage --version");

  ASSERT_EQ(box.run("check", calls), 0) << box.output();
  EXPECT_TRUE(has(calls, build)) << box.output();
  EXPECT_FALSE(has(calls, build + " --target pebblerage"));
  EXPECT_EQ(calls.back().rfind("ctest ", 0), 0u);
}

TEST(Setup, AnotherInstallationsLockIsWaitedFor) {
  for (const char* command : {"play", "check"}) {
    SCOPED_TRACE(command);
    SetupSandbox box;
    box.apt_fails("lock");
    std::vector<std::string> calls;
    ASSERT_EQ(box.run(command, calls), 0) << box.output();
    std::vector<std::string> apt;
    for (const auto& c : calls)
      if (c.rfind("apt-get ", 0) == 0) apt.push_back(c);
    // apt-get waits for the dpkg lock itself; the call that met the lists' lock is made again
    // after a pause, and the missing package is installed.
    ASSERT_GE(apt.size(), 2u);
    for (const auto& c : apt) EXPECT_EQ(c.rfind("apt-get -o DPkg::Lock::Timeout=", 0), 0u) << c;
    EXPECT_EQ(apt[0], apt[1]);
    EXPECT_TRUE(has(calls, "sleep 5"));
    EXPECT_NE(apt.back().find(" install -y --no-install-recommends ninja-build"),
              std::string::npos);
    EXPECT_NE(box.output().find("waiting"), std::string::npos) << box.output();
  }
}

TEST(Setup, AnotherFailureOfThePackageManagerStopsAtOnce) {
  SetupSandbox box;
  box.apt_fails("other");
  std::vector<std::string> calls;
  EXPECT_NE(box.run("play", calls), 0);
  EXPECT_FALSE(has(calls, "sleep 5"));
  EXPECT_FALSE(has(calls, "pebblerage --version"));
  EXPECT_NE(box.output().find("Unable to locate package"), std::string::npos) << box.output();
}

}  // namespace
