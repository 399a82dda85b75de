// What reaches the terminal: text from outside the game shows its control characters escaped,
// whether it comes from a script, a settings file, a file name or the command line.
#include "engine/terminal_text.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "platform/headless/headless.h"
#include "scenario.h"

namespace pr {
namespace {

TEST(TerminalText, ControlCharactersAreShownEscapedAndTheRestKept) {
  // Controls are escaped byte by byte, so U+009B, stored as C2 9B, shows as \xC2\x9B, while
  // U+00A0, just past the C1 range, stays as it is. Bytes that are not valid UTF-8, including a
  // sequence cut off at the end, are escaped too. A backslash is not doubled, so the shown form
  // cannot be turned back into the original without ambiguity.
  const struct {
    std::string text, shown;
  } cases[] = {
      {"plain text, 100 %", "plain text, 100 %"},
      {"Привет, шахтёр ⛏", "Привет, шахтёр ⛏"},
      {"\x1B]0;owned\x07", "\\x1B]0;owned\\x07"},
      {"\x1B[2J\x1B[H", "\\x1B[2J\\x1B[H"},
      {"two\nlines\r\tand tab", "two\\x0Alines\\x0D\\x09and tab"},
      {std::string("nul\0byte", 8), "nul\\x00byte"},
      {"del\x7F", "del\\x7F"},
      {"c1 csi \xC2\x9B" "2J and nel \xC2\x85", "c1 csi \\xC2\\x9B2J and nel \\xC2\\x85"},
      {"no-break\xC2\xA0space", "no-break\xC2\xA0space"},
      {"bad \xFF\xC0\xAF utf-8 \xE2\x82", "bad \\xFF\\xC0\\xAF utf-8 \\xE2\\x82"},
      {"back\\slash", "back\\slash"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.shown);
    EXPECT_EQ(terminal_text(c.text), c.shown);
  }
  // Unlike terminal_text, which turns a newline into \x0A, terminal_lines keeps newlines as line
  // breaks and escapes the other controls.
  EXPECT_EQ(terminal_lines("one \x1B[2J\ntwo\n"), "one \\x1B[2J\ntwo\n");
}

TEST(TerminalText, AnEchoedLogLineIsEscapedAndTheRecordKeepsIt) {
  Recorder rec;
  RecordingLog log(rec, true);
  std::ostringstream err;
  // std::cerr must get its own buffer back before err is destroyed, and before the ASSERT below,
  // which can leave the test early.
  std::streambuf* old = std::cerr.rdbuf(err.rdbuf());
  log.line("Malformed: AppId \"\x1B]0;owned\x07\"");
  std::cerr.rdbuf(old);
  EXPECT_EQ(err.str(), "Malformed: AppId \"\\x1B]0;owned\\x07\"\n");
  ASSERT_EQ(rec.log.size(), 1u);
  EXPECT_EQ(rec.log[0], "Malformed: AppId \"\x1B]0;owned\x07\"");
}

TEST(TerminalText, TheBinaryShowsScriptsSettingsAndArgumentsEscaped) {
  const std::string esc = "\x1B]0;owned\x07\x1B[2J";
  const std::string shown = "\\x1B]0;owned\\x07\\x1B[2J";
  struct Case {
    const char* name;
    std::string script, args, expected;  // expected: a part of stderr
  };
  test::TempDir dir;
  // The name holds raw control bytes and no such file is created, so the error message has to
  // quote it.
  const std::string missing = dir / ("none" + esc + ".ini");
  // The bad command is on the script's second line, hence ":2:" in the first expectation.
  const Case cases[] = {
      {"a script line", "frames 1\ntap-on ore name=" + esc + "\n", "",
       ":2: tap-on ore name=" + shown + ": "},
      {"a settings file's name", "frames 1\n", "--settings " + test::shell_quote(missing),
       "pebblerage: cannot read the settings file " + (dir / "none") + shown + ".ini" + "\n"},
      {"a command line value", "frames 1\n", "--display " + test::shell_quote(esc),
       "not \"" + shown + "\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::RunResult r = test::run_script(dir, c.script, c.args);
    EXPECT_EQ(r.exit_code, 2);
    // Only a part is matched, but the raw ESC and BEL bytes must be absent from the whole of
    // stderr.
    EXPECT_NE(r.err.find(c.expected), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find('\x1B'), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find('\x07'), std::string::npos) << r.err;
  }

  // The settings reach the game as written (the file's escapes read as the bytes they stand for):
  // the dump's log quotes them as they are.
  test::write_file(dir.path() / "odd.ini", "[settings]\nAppId=\"\\x1B]0;owned\\x07\\x1B[2J\"\n");
  test::RunResult r =
      test::run_script(dir, "dump " + (dir / "d.json") + "\n",
                       "--settings " + test::shell_quote(dir / "odd.ini"));
  ASSERT_EQ(r.exit_code, 0) << r.err;
  nlohmann::json d = test::read_json(dir.path() / "d.json");
  EXPECT_EQ(d["global"]["AppId"], esc);
  // Stops here unless there is exactly one entry, since the next line indexes it.
  ASSERT_EQ(d["log"].size(), 1u);
  EXPECT_NE(d["log"][0].get<std::string>().find(esc), std::string::npos);
}

}  // namespace
}  // namespace pr
