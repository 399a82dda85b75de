// The installed game: the program finds its data beside itself, `cmake --install` puts every
// file where a desktop looks for it, the validators accept them, and the Debian package is
// sound. Everything is installed into temporary prefixes only.
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/system/game_data.h"
#include "runner/options.h"
#include "scenario.h"

namespace pr {
namespace {

namespace fs = std::filesystem;
using test::read_file;
using test::shell_quote;
using test::TempDir;
using test::write_file;

constexpr const char* kAppId = "io.github.pebblerage.Pebblerage";

int shell(const std::string& cmd, const TempDir& dir) {
  int status = std::system((cmd + " >" + shell_quote(dir / "out.txt") + " 2>" +
                            shell_quote(dir / "err.txt"))
                               .c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool have(const char* program) {
  return std::system(("command -v " + std::string(program) + " >/dev/null 2>&1").c_str()) == 0;
}

// A prefix with an installed game's data, or with a part of it missing.
void make_data(const fs::path& prefix, bool settings, bool sprites) {
  fs::create_directories(prefix / "bin");
  fs::create_directories(prefix / "share" / "pebblerage");
  if (settings) write_file(prefix / "share" / "pebblerage" / "settings.ini", "[settings]\n");
  if (sprites) fs::create_directories(prefix / "share" / "pebblerage" / "sprites");
}

TEST(GameData, AnInstalledProgramFindsItsDataBesideItselfElseTheBuiltInFolder) {
  TempDir dir;
  const fs::path built_in = "/built/assets";
  struct {
    const char* prefix;
    bool settings, sprites;
    bool installed;
  } cases[] = {
      {"whole", true, true, true},
      {"no-settings", false, true, false},  // a stray folder of that name is not the data
      {"no-sprites", true, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.prefix);
    const fs::path prefix = dir.path() / c.prefix;
    make_data(prefix, c.settings, c.sprites);
    const fs::path got = game_data_dir(prefix / "bin" / "pebblerage", built_in);
    EXPECT_EQ(got, c.installed ? prefix / "share" / "pebblerage" : built_in);
  }
  // A program whose place is unknown, or that lies elsewhere, uses the built-in folder.
  EXPECT_EQ(game_data_dir("", built_in), built_in);
  EXPECT_EQ(game_data_dir("pebblerage", built_in), built_in);
  EXPECT_EQ(game_data_dir(dir.path() / "elsewhere" / "pebblerage", built_in), built_in);
}

TEST(GameData, TheProgramInTheBuildFolderUsesTheSourceTreesAssets) {
  EXPECT_EQ(game_data_dir(), fs::path(PEBBLERAGE_SOURCE_DIR) / "assets");
}

// Installs the build into a fresh prefix (then moved, as a relocated prefix is).
struct Installed {
  TempDir dir;
  fs::path prefix;
  Installed() {
    fs::path first = dir.path() / "first";
    int rc = shell("cmake --install " + shell_quote(PEBBLERAGE_BUILD_DIR) + " --prefix " +
                       shell_quote(first.string()),
                   dir);
    EXPECT_EQ(rc, 0) << read_file(dir.path() / "err.txt");
    prefix = dir.path() / "moved";
    fs::rename(first, prefix);
  }
};

TEST(Install, TheInstalledProgramPlaysFromAnotherFolderWithItsOwnData) {
  Installed in;
  const fs::path share = in.prefix / "share";
  for (const fs::path& f :
       {in.prefix / "bin" / "pebblerage", share / "pebblerage" / "settings.ini",
        share / "pebblerage" / "sprites" / "sp_main_ore" / "0.svg",
        share / "applications" / (std::string(kAppId) + ".desktop"),
        share / "metainfo" / (std::string(kAppId) + ".metainfo.xml"),
        share / "icons" / "hicolor" / "scalable" / "apps" / (std::string(kAppId) + ".svg"),
        share / "icons" / "hicolor" / "48x48" / "apps" / (std::string(kAppId) + ".png"),
        share / "icons" / "hicolor" / "256x256" / "apps" / (std::string(kAppId) + ".png"),
        share / "man" / "man6" / "pebblerage.6.gz",
        share / "doc" / "pebblerage" / "copyright"})
    EXPECT_TRUE(fs::is_regular_file(f)) << f;
  // The fonts are Debian's, not copied.
  for (const auto& e : fs::recursive_directory_iterator(in.prefix))
    EXPECT_NE(e.path().extension(), ".ttf") << e.path();

  // The art is the installed one: a picture removed there is reported missing there.
  fs::remove(share / "pebblerage" / "sprites" / "sp_main_back1" / "0.svg");
  TempDir elsewhere;
  write_file(elsewhere.path() / "play.script",
             "tap-on ore\ntap-on ore\nframes 10\nscreenshot shot.png\ndump dump.json\n");
  std::string cmd = "cd " + shell_quote(elsewhere.path().string()) + " && " +
                    shell_quote((in.prefix / "bin" / "pebblerage").string()) +
                    " --headless --script play.script --data-dir data --seed 1";
  ASSERT_EQ(shell(cmd, elsewhere), 0) << read_file(elsewhere.path() / "err.txt");
  nlohmann::json dump = test::read_json(elsewhere.path() / "dump.json");
  EXPECT_EQ(test::entity(dump, "controller")["ore_count_clicks"].get<double>(), 2);
  EXPECT_TRUE(fs::exists(elsewhere.path() / "shot.png"));
  EXPECT_NE(read_file(elsewhere.path() / "err.txt")
                .find("missing picture " +
                      (share / "pebblerage" / "sprites" / "sp_main_back1" / "0.svg").string()),
            std::string::npos)
      << read_file(elsewhere.path() / "err.txt");
}

TEST(Install, TheValidatorsAcceptTheDesktopEntryAndTheMetadata) {
  Installed in;
  const fs::path share = in.prefix / "share";
  struct {
    const char* tool;
    std::string command;
  } cases[] = {
      {"desktop-file-validate",
       "desktop-file-validate " +
           shell_quote((share / "applications" / (std::string(kAppId) + ".desktop")).string())},
      {"appstreamcli",
       "appstreamcli validate --no-net " +
           shell_quote((share / "metainfo" / (std::string(kAppId) + ".metainfo.xml")).string())},
  };
  int ran = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.tool);
    if (!have(c.tool)) continue;  // ./check installs both
    ++ran;
    EXPECT_EQ(shell(c.command, in.dir), 0)
        << read_file(in.dir.path() / "out.txt") << read_file(in.dir.path() / "err.txt");
  }
  if (ran == 0) GTEST_SKIP() << "desktop-file-utils and appstream are not installed";
  // The menu entry starts the installed program by name, saying it came from the menu.
  std::string entry = read_file(share / "applications" / (std::string(kAppId) + ".desktop"));
  EXPECT_NE(entry.find("\nExec=pebblerage --from-menu\n"), std::string::npos) << entry;
  EXPECT_NE(entry.find(std::string("\nIcon=") + kAppId + "\n"), std::string::npos) << entry;
}

TEST(Install, TheDebianPackageDependsOnDebiansPackagesAndLintianFindsNoError) {
  if (!have("dpkg-shlibdeps")) GTEST_SKIP() << "dpkg-dev is not installed (./check installs it)";
  TempDir dir;
  ASSERT_EQ(shell("cpack -G DEB --config " +
                      shell_quote(std::string(PEBBLERAGE_BUILD_DIR) + "/CPackConfig.cmake") +
                      " -B " + shell_quote((dir.path() / "out").string()),
                  dir),
            0)
      << read_file(dir.path() / "out.txt") << read_file(dir.path() / "err.txt");
  std::string deb;
  for (const auto& e : fs::directory_iterator(dir.path() / "out"))
    if (e.path().extension() == ".deb") deb = e.path().string();
  ASSERT_FALSE(deb.empty());

  ASSERT_EQ(shell("dpkg-deb -f " + shell_quote(deb) + " Depends", dir), 0);
  std::string depends = read_file(dir.path() / "out.txt");
  for (const char* p : {"fonts-paratype", "xdg-utils", "libsdl2-2.0-0", "libsdl2-image-2.0-0",
                        "libsdl2-ttf-2.0-0"})
    EXPECT_NE(depends.find(p), std::string::npos) << p << " in " << depends;
  ASSERT_EQ(shell("dpkg-deb -c " + shell_quote(deb), dir), 0);
  std::string files = read_file(dir.path() / "out.txt");
  for (const char* f : {"./usr/bin/pebblerage", "./usr/share/pebblerage/settings.ini",
                        "./usr/share/doc/pebblerage/copyright",
                        "./usr/share/man/man6/pebblerage.6.gz"})
    EXPECT_NE(files.find(f), std::string::npos) << f;
  // Players' saves live in their homes: the package has nothing there to remove.
  EXPECT_EQ(files.find("/home/"), std::string::npos);

  if (!have("lintian")) GTEST_SKIP() << "lintian is not installed (./check installs it)";
  // Its exit code is 2 for an error and 0 for warnings only (lintian's default fail-on).
  EXPECT_EQ(shell("lintian " + shell_quote(deb), dir), 0)
      << read_file(dir.path() / "out.txt") << read_file(dir.path() / "err.txt");
  EXPECT_EQ(read_file(dir.path() / "out.txt").find("E: "), std::string::npos)
      << read_file(dir.path() / "out.txt");
}

TEST(FromMenu, TheOptionParsesAndARefusedStartWithoutADisplayDoesNotWait) {
  ParseResult plain = parse_options({"--headless"}, [](const char*) { return "/h"; });
  ParseResult menu = parse_options({"--from-menu"}, [](const char*) { return "/h"; });
  ASSERT_FALSE(plain.exit);
  ASSERT_FALSE(menu.exit) << menu.err;
  EXPECT_FALSE(plain.options.from_menu);
  EXPECT_TRUE(menu.options.from_menu);

  // A game holds the data directory; a second start from the menu, with no display to show
  // a box on, is refused at once with its line, as without the option.
  TempDir dir;
  // Its dump is written once it holds the lock.
  const std::string ready = (dir.path() / "ready.json").string();
  write_file(dir.path() / "hold.script", "frames 1\ndump " + ready + "\nframes 108000\n");
  const std::string game = shell_quote(PEBBLERAGE_BINARY) + " --data-dir " +
                           shell_quote((dir.path() / "data").string());
  std::string cmd = "env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER sh -c " +
                    shell_quote(game + " --headless --script " +
                                shell_quote((dir.path() / "hold.script").string()) +
                                " & first=$!; until [ -f " + shell_quote(ready) +
                                " ] || ! kill -0 $first 2>/dev/null; do sleep 0.1; done; " + game +
                                " --from-menu; code=$?; kill $first; wait $first; exit $code");
  EXPECT_EQ(shell(cmd, dir), 2);
  EXPECT_NE(read_file(dir.path() / "err.txt").find("another game is already running"),
            std::string::npos)
      << read_file(dir.path() / "err.txt");
}

TEST(ManPage, NamesEveryOptionOfTheUsage) {
  std::string page = read_file(fs::path(PEBBLERAGE_SOURCE_DIR) / "docs" / "pebblerage.6");
  ASSERT_FALSE(page.empty());
  // Every option of --help, as troff writes it (each dash escaped).
  std::string usage = usage_text();
  int options = 0;
  for (size_t at = 0; (at = usage.find("\n  --", at)) != std::string::npos; ++at) {
    size_t from = at + 3, to = usage.find_first_of(" \n", from);
    std::string name = usage.substr(from, to - from), troff;
    for (char ch : name) troff += ch == '-' ? std::string("\\-") : std::string(1, ch);
    ++options;
    bool listed = page.find("\n.B " + troff + "\n") != std::string::npos ||
                  page.find("\n.BI " + troff + " ") != std::string::npos;
    EXPECT_TRUE(listed)
        << name << " is not in docs/pebblerage.6 (as .B or .BI)";
  }
  EXPECT_GE(options, 10);
}

}  // namespace
}  // namespace pr
