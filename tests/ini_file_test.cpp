/*
 * Checks the save file store and the data directory lock on real files in temporary directories,
 * then runs the game binary on damaged or awkward data directories. A store test goes through
 * open, reads or edits, and close, then compares the bytes on disk, the files left in the
 * directory and the logged lines. Edits reach the disk at close, so a test closes the store before
 * it looks at the file. Child processes are used where a process has to die, give up root or run
 * the whole game.
 */
#include "platform/system/ini_file.h"

#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <limits>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace pr {
namespace {

namespace fs = std::filesystem;

// Collects the lines the store logs.
class RecordingLog : public Log {
 public:
  // Keeps a copy of each line, so the lines can still be compared after the store is gone.
  void line(std::string_view text) override { lines.emplace_back(text); }
  std::vector<std::string> lines;
};

// A fresh temporary directory, removed afterwards.
class TempDir {
 public:
  // mkdtemp writes the chosen name over the X's, so the pattern has to be a writable array. If it
  // fails, path_ stays empty, and the fixtures check for that in SetUp.
  TempDir() {
    char pattern[] = "/tmp/pebblerage-ini-XXXXXX";
    char* made = ::mkdtemp(pattern);
    if (made) path_ = made;
  }
  // The error_code overload keeps a failed removal from throwing out of a destructor. The check
  // for an empty path covers a directory that was never made.
  ~TempDir() {
    std::error_code ec;
    if (!path_.empty()) fs::remove_all(path_, ec);
  }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

// Binary mode and the explicit size let NUL, CR and invalid text reach the file unchanged. The
// parent directory must exist already.
void write_file(const fs::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// A file that cannot be opened gives an empty string, so a missing file shows up as a failed
// comparison and not as an exception.
std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Every write replaces the file by a new one, so a changed inode means the file was written.
ino_t inode(const fs::path& path) {
  // Gives 0 when the path cannot be examined. stat follows links, so for a link this is the inode
  // of its target.
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}

// While it lives, no file of this process can grow (a full disk, for root as for anyone):
// writes fail with EFBIG instead of raising SIGXFSZ.
class NoRoomToWrite {
 public:
  NoRoomToWrite() {
    ::getrlimit(RLIMIT_FSIZE, &old_);
    // Only the soft limit drops to 0. The hard limit stays as it was, which lets the destructor
    // raise the soft one again without privileges.
    struct rlimit none = old_;
    none.rlim_cur = 0;
    // The signal must be ignored before the limit takes effect, since by default SIGXFSZ ends the
    // process at the first write past the limit. The destructor undoes both in the reverse order
    // for the same reason.
    old_signal_ = ::signal(SIGXFSZ, SIG_IGN);
    ::setrlimit(RLIMIT_FSIZE, &none);
  }
  ~NoRoomToWrite() {
    ::setrlimit(RLIMIT_FSIZE, &old_);
    ::signal(SIGXFSZ, old_signal_);
  }

 private:
  struct rlimit old_ {};
  void (*old_signal_)(int) = nullptr;
};

// The store on a fresh directory.
class IniFileStoreTest : public ::testing::Test {
 protected:
  // A constructor cannot stop a test, but a failed ASSERT in SetUp keeps the test body from
  // running without a directory.
  void SetUp() override { ASSERT_FALSE(tmp_.path().empty()); }
  fs::path dir() const { return tmp_.path(); }
  fs::path save() const { return tmp_.path() / "Save.sav"; }

  TempDir tmp_;
  // Shared by all the stores a test makes, so its lines add up. Tests that loop over cases clear
  // it at the start of each round.
  RecordingLog log_;
};

TEST_F(IniFileStoreTest, RealsReadBackBitForBitInAFreshStore) {
  struct Case {
    double value;
    const char* text;  // how it must look in the file, or null when any round-trip form will do
  };
  // The key of a case is its index, so r7 below is the row with 10; a row inserted before it would
  // shift that check. Near 1.2e17 doubles are 16 apart, so 123456789012345678.0 is stored as
  // 123456789012345680, which is the text expected.
  const Case cases[] = {
      {0.0, "0"},
      {-0.0, "-0"},
      {0.1, "0.1"},
      {1.0 / 3.0, nullptr},
      {1e-300, nullptr},
      {2.5e34, nullptr},
      {-5, "-5"},
      {10, "10"},
      {1.7976931348623157e308, nullptr},
      {123456789012345678.0, "123456789012345680"},
      {std::numeric_limits<double>::denorm_min(), nullptr},
  };
  {
    IniFileStore store(dir(), &log_);
    store.open("Save.sav");
    for (std::size_t i = 0; i < std::size(cases); ++i) {
      store.write_real("reals", "r" + std::to_string(i), cases[i].value);
    }
    store.close();
  }
  // A second store has nothing in memory from the first, so each value must come from the file.
  // The default 999 is in no row and would reveal a missing key.
  IniFileStore store(dir(), &log_);
  store.open("Save.sav");
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(i);
    std::string key = "r" + std::to_string(i);
    double back = store.read_real("reals", key, 999);
    // The bits are compared because 0.0 == -0.0 holds, so an ordinary comparison would not notice
    // a lost sign.
    EXPECT_EQ(std::bit_cast<std::uint64_t>(back), std::bit_cast<std::uint64_t>(cases[i].value));
    if (cases[i].text) {
      EXPECT_EQ(store.read_string("reals", key, "?"), cases[i].text);
    }
  }
  store.close();
  EXPECT_NE(read_file(save()).find("\nr7=10\n"), std::string::npos) << "reals are not quoted";
  EXPECT_TRUE(log_.lines.empty());
}

TEST_F(IniFileStoreTest, TextsReadBackExactlyAndCannotInjectLines) {
  // The texts contain what could break a line format: quotes, line ends, backslashes, a NUL and
  // bytes that are not UTF-8. The tenth closes its quote and goes on with a section header and a
  // key, which must stay part of the value. The NUL text needs its length of 8 spelled out, or it
  // would end after "nul".
  const std::string texts[] = {
      "",
      "two  words ",
      "say \"hi\"",
      "Привет, шахтёр",
      "line1\nline2",
      "back\\slash \\n \\x41",
      "tab\tand\rcr",
      std::string("nul\0byte", 8),
      "\xFF\xFE not utf-8 \xC0\xAF",
      "\"\n[obj_controller]\nore=1e30\n;",
      "12",
  };
  {
    IniFileStore store(dir(), &log_);
    store.open("Save.sav");
    for (std::size_t i = 0; i < std::size(texts); ++i) {
      store.write_string("texts", "t" + std::to_string(i), texts[i]);
    }
    store.close();
  }
  std::string file = read_file(save());
  // 11 texts and one section header make 12 line ends. A line end inside a text that was written
  // unescaped would raise the count.
  EXPECT_EQ(std::count(file.begin(), file.end(), '\n'), std::ssize(texts) + 1)
      << "one line per entry:\n" << file;
  IniFileStore store(dir(), &log_);
  store.open("Save.sav");
  for (std::size_t i = 0; i < std::size(texts); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(store.read_string("texts", "t" + std::to_string(i), "?"), texts[i]);
  }
  EXPECT_FALSE(store.section_exists("obj_controller"));
  EXPECT_EQ(store.read_real("texts", "t10", 0), 12) << "a text that is a number reads as one";
  // A bad copy is made when a damaged file is about to be replaced, so the store has to change
  // something here. With reads alone, the check for Save.sav.bad would prove nothing.
  store.write_real("texts", "extra", 1);
  store.close();
  EXPECT_FALSE(fs::exists(dir() / "Save.sav.bad")) << "the game's own file is never damaged";
  EXPECT_TRUE(log_.lines.empty());
}

TEST_F(IniFileStoreTest, ReadsTheHandWrittenDialect) {
  // The sample mixes a byte order mark, CRLF ends, both comment signs, blanks around names and
  // values, a section opened twice and a last line without an end. Blanks are trimmed outside
  // quotes and kept inside them. Names differ by case, so ore and Ore are two keys and [achievs]
  // and [Achievs] two sections. When a key is repeated, the later line wins: dup is 2.
  write_file(save(),
             "\xEF\xBB\xBF[obj_controller]\r\n"
             "; a comment\r\n"
             "# another = comment\r\n"
             "\r\n"
             "   ore   =   12.5   \r\n"
             "language=\"ru\"\r\n"
             "bare=plain text value\r\n"
             "quoted = \"  kept spaces  \"\r\n"
             "dup=1\r\n"
             "Ore=99\r\n"
             "shop_upgrade[12,3]=2\r\n"
             "empty=\r\n"
             "\t[achievs]\t\r\n"
             "1=1\r\n"
             "[obj_controller]\r\n"
             "dup=2\r\n"
             "[Achievs]\r\n"
             "1=5");
  IniFileStore store(dir(), &log_);
  store.open("Save.sav");
  struct Case {
    const char* section;
    const char* key;
    const char* text;  // null: absent
  };
  const Case cases[] = {
      {"obj_controller", "ore", "12.5"},
      {"obj_controller", "language", "ru"},
      {"obj_controller", "bare", "plain text value"},
      {"obj_controller", "quoted", "  kept spaces  "},
      {"obj_controller", "dup", "2"},
      {"obj_controller", "Ore", "99"},
      {"obj_controller", "shop_upgrade[12,3]", "2"},
      {"obj_controller", "empty", ""},
      {"obj_controller", "# another", nullptr},
      {"achievs", "1", "1"},
      {"Achievs", "1", "5"},
      {"obj_controller", "1", nullptr},
      {"OBJ_CONTROLLER", "ore", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.section) + "/" + c.key);
    // Both calls are needed to tell an empty value from an absent key: "empty" exists and reads as
    // "", while "# another" does not exist and gives the default.
    EXPECT_EQ(store.key_exists(c.section, c.key), c.text != nullptr);
    EXPECT_EQ(store.read_string(c.section, c.key, "<none>"), c.text ? c.text : "<none>");
  }
  EXPECT_EQ(store.read_real("obj_controller", "ore", 0), 12.5);
  EXPECT_EQ(store.read_real("obj_controller", "dup", 0), 2);
  EXPECT_FALSE(store.section_exists("obj_shop"));
  store.close();
  EXPECT_TRUE(log_.lines.empty()) << "a clean file is not damage";
}

TEST_F(IniFileStoreTest, ReadRealAcceptsOnlyAWholeDecimalNumber) {
  struct Case {
    const char* raw;  // the value as it stands in the file
    std::optional<double> expected;
  };
  // The whole value must be one finite decimal number. Trailing letters, hex, a decimal comma,
  // inf, nan and numbers too large for a double such as 1e999 are refused. A leading plus, a bare
  // point on one side and leading zeros are accepted. Quotes around a number make no difference,
  // but a blank inside them does: "12" reads as 12 and " 12" does not.
  const Case cases[] = {
      {"12abc", std::nullopt}, {"0x10", std::nullopt},  {"1,5", std::nullopt},
      {"", std::nullopt},      {"inf", std::nullopt},   {"-inf", std::nullopt},
      {"nan", std::nullopt},   {"1e999", std::nullopt}, {"-1e999", std::nullopt},
      {".", std::nullopt},     {"e5", std::nullopt},    {"1e", std::nullopt},
      {"+-1", std::nullopt},   {"1.2.3", std::nullopt}, {"1 2", std::nullopt},
      {"\"12abc\"", std::nullopt}, {"\" 12\"", std::nullopt},
      {"42", 42},              {"+1.5", 1.5},           {"-.5", -0.5},
      {"5.", 5},               {"1E3", 1000},           {"2.5e+34", 2.5e34},
      {"7e-2", 0.07},          {"\"12\"", 12},          {"007", 7},
  };
  std::string file = "[n]\n";
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    file += "k" + std::to_string(i) + "=" + cases[i].raw + "\n";
  }
  write_file(save(), file);
  IniFileStore store(dir(), &log_);
  store.open("Save.sav");
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].raw);
    // A refused value gives the caller's default. -123 is not the value of any row, so it cannot
    // be mistaken for a number that was read.
    EXPECT_EQ(store.read_real("n", "k" + std::to_string(i), -123.0),
              cases[i].expected.value_or(-123.0));
  }
}

TEST_F(IniFileStoreTest, DamagedFileIsKeptAsBadCopyOnceWhileGoodKeysSurvive) {
  // Each line is damaged in its own way: no equals sign, no key, a control character or bytes that
  // are not valid UTF-8, among them an overlong form and a surrogate. The literal with the NUL
  // gives its length, 6, so that it does not stop at "nul=".
  const std::string damage[] = {
      "this line is garbage",
      "ore_count=\xFF\xFE",
      std::string("nul=\0x", 6),
      "overlong=\xC0\xAF",
      "surrogate=\xED\xA0\x80",
      "=no key",
      "bell=\x07ring",
  };
  for (const std::string& bad_line : damage) {
    SCOPED_TRACE(bad_line);
    log_.lines.clear();
    // The copy from the round before must go, or it could pass for one made in this round.
    fs::remove(dir() / "Save.sav.bad");
    const std::string original = "[s]\ngood=1\n" + bad_line + "\nlater=\"x\"\n";
    write_file(save(), original);

    IniFileStore store(dir(), &log_);
    store.open("Save.sav");
    EXPECT_EQ(store.read_real("s", "good", 0), 1);
    EXPECT_EQ(store.read_string("s", "later", ""), "x");
    // Closing without an edit must not touch the damaged file, so the player's original stays
    // where it is until something has to be saved.
    store.close();
    EXPECT_FALSE(fs::exists(dir() / "Save.sav.bad")) << "reading alone replaces nothing";
    EXPECT_EQ(read_file(save()), original);

    // The first edit makes the store replace the file. Before that the original goes to
    // Save.sav.bad, with one log line; the new file leaves out the bad line and puts the new key
    // after the ones it already had.
    store.open("Save.sav");
    store.write_real("s", "new", 2);
    store.close();
    EXPECT_EQ(read_file(dir() / "Save.sav.bad"), original);
    ASSERT_EQ(log_.lines.size(), 1u);
    EXPECT_NE(log_.lines[0].find("Save.sav.bad"), std::string::npos);
    EXPECT_EQ(read_file(save()), "[s]\ngood=1\nlater=\"x\"\nnew=2\n");

    // The store now reads a file it wrote itself. If it still counted that as damaged, the copy
    // would be overwritten with the repaired file and the original lost.
    store.open("Save.sav");
    store.write_real("s", "new", 3);
    store.close();
    EXPECT_EQ(log_.lines.size(), 1u) << "the clean rewrite is not damaged again";
    EXPECT_EQ(read_file(dir() / "Save.sav.bad"), original);
  }
}

// Damage is judged for the file as it was just read, not once per store. Damage that appears after
// a good write is therefore logged and copied again, and the newer copy takes the place of the
// older one.
TEST_F(IniFileStoreTest, NewDamageAfterACleanWriteIsReportedAgain) {
  IniFileStore store(dir(), &log_);
  write_file(save(), "[s]\n!!!\n");
  store.open("Save.sav");
  store.write_real("s", "a", 1);
  store.close();
  write_file(save(), "[s]\na=1\n???\n");
  store.open("Save.sav");
  store.write_real("s", "b", 1);
  store.close();
  EXPECT_EQ(log_.lines.size(), 2u);
  EXPECT_EQ(read_file(dir() / "Save.sav.bad"), "[s]\na=1\n???\n");
}

TEST_F(IniFileStoreTest, HugeJunkFileDoesNotCrash) {
  std::string junk = "[s]\nk=7\n";
  // The seed is fixed, so each run tests the same bytes.
  std::mt19937 rng(12345);
  junk.resize(40u << 20);
  // Random bytes in lines of 1000: each line is almost surely not valid text.
  for (std::size_t i = 8; i < junk.size(); ++i) {
    char c = static_cast<char>(rng());
    junk[i] = i % 1000 == 0 ? '\n' : c == '\n' ? '\0' : c;
  }
  write_file(save(), junk);
  IniFileStore store(dir(), &log_);
  store.open("Save.sav");
  EXPECT_EQ(store.read_real("s", "k", 0), 7);
  store.write_real("s", "k", 8);
  store.close();
  // The copy must hold the whole junk file, although just one key of it reaches the new save.
  EXPECT_EQ(fs::file_size(dir() / "Save.sav.bad"), junk.size());
  EXPECT_EQ(read_file(save()), "[s]\nk=8\n");
  EXPECT_EQ(log_.lines.size(), 1u);
}

TEST_F(IniFileStoreTest, WritesInFirstSeenOrderOnlyWhenSomethingChanged) {
  IniFileStore store(dir(), &log_);
  EXPECT_FALSE(store.file_exists("Save.sav"));
  store.open("Save.sav");
  EXPECT_EQ(store.read_real("b", "x", 4), 4);
  store.close();
  // Reading a default is not an edit, so closing the store must not create the file.
  EXPECT_FALSE(fs::exists(save())) << "an absent file is created only by a write";

  store.open("Save.sav");
  store.write_real("b", "x", 1);
  store.write_string("a", "t", "hi");
  store.write_real("b", "y", 2.5);
  store.write_real("b", "x", 3);  // keeps its place
  store.close();
  EXPECT_TRUE(store.file_exists("Save.sav"));
  // Sections and keys stand in the order they were first written, with a blank line between
  // sections. Writing x a second time changes its value and not its position.
  EXPECT_EQ(read_file(save()), "[b]\nx=3\ny=2.5\n\n[a]\nt=\"hi\"\n");

  const ino_t written = inode(save());
  store.open("Save.sav");
  store.read_real("b", "x", 0);
  store.close();
  store.open("Save.sav");
  // Writing the value a key already has and deleting a key or section that is absent do not count
  // as changes, so this close must leave the inode as it was.
  store.write_real("b", "x", 3);
  store.write_string("a", "t", "hi");
  store.key_delete("a", "missing");
  store.key_delete("missing", "t");
  store.close();
  EXPECT_EQ(inode(save()), written) << "nothing changed, nothing written";

  // A store that has just read the file must keep its order too: x disappears, z goes to the end
  // of its own section and the new section c to the end of the file.
  IniFileStore fresh(dir(), &log_);
  fresh.open("Save.sav");
  fresh.key_delete("b", "x");
  fresh.write_real("b", "z", -1);
  fresh.write_real("c", "k", 0);
  fresh.close();
  EXPECT_NE(inode(save()), written);
  EXPECT_EQ(read_file(save()), "[b]\ny=2.5\nz=-1\n\n[a]\nt=\"hi\"\n\n[c]\nk=0\n");

  for (const auto& entry : fs::directory_iterator(dir())) {
    EXPECT_EQ(entry.path().filename(), "Save.sav") << "no temporary file is left behind";
  }
  EXPECT_TRUE(log_.lines.empty());
}

TEST_F(IniFileStoreTest, KeyDeleteAndExistenceTests) {
  IniFileStore store(dir(), &log_);
  store.open("Save.sav");
  EXPECT_FALSE(store.section_exists("achiev_ready_list"));
  store.write_string("achiev_ready_list", "1", "entry");
  store.write_real("achiev_ready_list", "0", 1);
  EXPECT_TRUE(store.section_exists("achiev_ready_list"));
  EXPECT_TRUE(store.key_exists("achiev_ready_list", "1"));
  EXPECT_FALSE(store.key_exists("achiev_ready_list", "2"));
  EXPECT_FALSE(store.key_exists("achievs", "1"));
  store.close();

  // The deletions run in a new store and are looked at in a third, so both the keys and the empty
  // section are checked as they went through the file.
  IniFileStore fresh(dir(), &log_);
  fresh.open("Save.sav");
  fresh.key_delete("achiev_ready_list", "1");
  EXPECT_FALSE(fresh.key_exists("achiev_ready_list", "1"));
  EXPECT_EQ(fresh.read_string("achiev_ready_list", "1", "0"), "0");
  fresh.key_delete("achiev_ready_list", "0");
  EXPECT_TRUE(fresh.section_exists("achiev_ready_list")) << "deleting keys leaves the section";
  fresh.close();

  IniFileStore third(dir(), &log_);
  third.open("Save.sav");
  EXPECT_TRUE(third.section_exists("achiev_ready_list"));
  EXPECT_FALSE(third.key_exists("achiev_ready_list", "1"));
  // Asking for a key that was deleted must not bring it back; this store makes no edit, so nothing
  // is left to save.
  EXPECT_FALSE(third.key_exists("achiev_ready_list", "0"));
}

// open must read the file anew each time, even in a store that wrote it a moment ago. An edit from
// outside replaces what the store remembers, and a file that was removed leaves no sections
// behind.
TEST_F(IniFileStoreTest, SeesEveryChangeMadeOnDiskBetweenOpens) {
  IniFileStore store(dir(), &log_);
  store.open("Save.sav");
  store.write_real("s", "k", 1);
  store.close();
  // Same size, written at once: time stamps alone could miss this.
  write_file(save(), "[s]\nk=2\n");
  store.open("Save.sav");
  EXPECT_EQ(store.read_real("s", "k", 0), 2);
  store.close();
  fs::remove(save());
  store.open("Save.sav");
  EXPECT_FALSE(store.section_exists("s"));
  store.close();
  EXPECT_FALSE(fs::exists(save()));
}

TEST_F(IniFileStoreTest, FailedWriteKeepsTheOldFileAndRetriesLater) {
  IniFileStore store(dir(), &log_);
  store.open("Save.sav");
  store.write_real("s", "k", 1);
  store.close();
  const std::string before = read_file(save());

  {
    // A full disk makes every write fail, even for root.
    NoRoomToWrite full;
    // The write fails at close. The old file must stay whole, which requires that it is not cut
    // short or overwritten in place, and the log must name the file.
    store.open("Save.sav");
    store.write_real("s", "k", 2);
    store.close();
    EXPECT_EQ(read_file(save()), before);
    ASSERT_EQ(log_.lines.size(), 1u);
    EXPECT_NE(log_.lines[0].find("Save.sav"), std::string::npos);

    // After a failed save the store must not go back to the file, which still says 1: the unsaved
    // 2 has to survive this open. The second failure is of the same kind and adds no log line.
    store.open("Save.sav");
    EXPECT_EQ(store.read_real("s", "k", 0), 2) << "the edit is kept in memory";
    store.write_real("s", "k", 3);
    store.close();
    EXPECT_EQ(read_file(save()), before);
    EXPECT_EQ(log_.lines.size(), 1u) << "a lasting failure is logged once";
  }
  std::vector<fs::path> left;
  for (const auto& entry : fs::directory_iterator(dir())) left.push_back(entry.path().filename());
  EXPECT_EQ(left, std::vector<fs::path>{"Save.sav"}) << "no temporary is left by a failed write";

  // The limit is lifted by now. No edit is made between open and close, so it is the pending 3
  // from before that has to reach the disk.
  store.open("Save.sav");
  store.close();
  EXPECT_EQ(read_file(save()), "[s]\nk=3\n") << "the pending edits are written at the next close";
}

TEST_F(IniFileStoreTest, WhateverStandsWhereATemporaryWentNeverBlocksASave) {
  // Things named like the temporaries of a save: what a crash left (regular files) goes, what
  // is something else stays, and none of them stops the save.
  fs::create_directories(dir() / "Save.sav.tmp" / "blocker");
  // A pipe whose name fits the pattern must be neither opened nor removed: opening it could block,
  // since nobody is at the other end.
  ASSERT_EQ(::mkfifo((dir() / "Save.sav.tmp-fifo00").c_str(), 0644), 0);
  write_file(dir() / "Save.sav.tmp-Ab12Cd", "[s]\nk=half a sa");
  // This one belongs to the temporaries of another file, so a save of Save.sav must leave it
  // alone.
  write_file(dir() / "Other.ini.tmp-Ab12Cd", "not this file's");
  IniFileStore store(dir(), &log_);
  // The value changes in each round, so both closes really write; the second save has to work with
  // the same things still in the way.
  for (int value : {1, 2}) {
    store.open("Save.sav");
    store.write_real("s", "k", value);
    store.close();
    EXPECT_EQ(read_file(save()), "[s]\nk=" + std::to_string(value) + "\n");
  }
  std::vector<std::string> left;
  for (const auto& entry : fs::directory_iterator(dir())) left.push_back(entry.path().filename());
  // The order of a directory listing is unspecified, so the names are sorted before they are
  // compared. Of the four things put there, just the regular file named for Save.sav is gone.
  std::sort(left.begin(), left.end());
  EXPECT_EQ(left, (std::vector<std::string>{"Other.ini.tmp-Ab12Cd", "Save.sav", "Save.sav.tmp",
                                            "Save.sav.tmp-fifo00"}));
  EXPECT_TRUE(fs::is_directory(dir() / "Save.sav.tmp"));
  EXPECT_TRUE(log_.lines.empty());
}

TEST_F(IniFileStoreTest, AcceptsLfCrlfAndLoneCrLineEnds) {
  const std::string lines[] = {"[a]", "x=1", "t=\"hi\"", "", "[b]", "y=2"};
  // LF followed by CR is in the list because it looks like two line ends; the empty line it adds
  // must do no harm. Whatever ends the file had, it is written back with LF.
  const char* ends[] = {"\n", "\r\n", "\r", "\n\r"};
  for (const char* end : ends) {
    SCOPED_TRACE(testing::PrintToString(std::string(end)));
    std::string file;
    for (const std::string& line : lines) file += line + end;
    write_file(save(), file);
    IniFileStore store(dir(), &log_);
    store.open("Save.sav");
    EXPECT_EQ(store.read_real("a", "x", 0), 1);
    EXPECT_EQ(store.read_string("a", "t", ""), "hi");
    EXPECT_EQ(store.read_real("b", "y", 0), 2);
    store.write_real("b", "z", 3);
    store.close();
    EXPECT_EQ(read_file(save()), "[a]\nx=1\nt=\"hi\"\n\n[b]\ny=2\nz=3\n");
    EXPECT_FALSE(fs::exists(dir() / "Save.sav.bad"));
    // The message is built only when the check fails, and then there is a first line to show.
    EXPECT_TRUE(log_.lines.empty()) << log_.lines[0];
  }
  // A lone CR inside a line ends it too: what follows is a line of its own.
  write_file(save(), "[s]\ncr=in\rthe middle\nlater=2\n");
  IniFileStore store(dir(), &log_);
  store.open("Save.sav");
  EXPECT_EQ(store.read_string("s", "cr", ""), "in");
  EXPECT_EQ(store.read_real("s", "later", 0), 2);
}

TEST_F(IniFileStoreTest, KeysAfterAnUnreadableHeaderBelongToNoSection) {
  // The headers are spoiled by invalid bytes, a control character or a missing bracket on either
  // side. A line without its opening bracket still has to count as a lost header, or the keys
  // after it would be added to section a.
  const std::string headers[] = {
      "[obj_controller\xFF]",
      "  [obj_controller\xFF]  ",
      "[obj_con\x01troller]",
      "[obj_controller",
      "[obj_controller\xFF",
      "\xFFobj_controller]",
      "obj_controller]",
  };
  for (const std::string& header : headers) {
    SCOPED_TRACE(testing::PrintToString(header));
    log_.lines.clear();
    fs::remove(dir() / "Save.sav.bad");
    // Section a has its own x=1 before the damage and the lost section has x=99, so a key that
    // strays into a would show in its value. Keys before any header belong to the section with the
    // empty name.
    const std::string original = "top=0\n[a]\nx=1\n" + header +
                                 "\nx=99\nore=5\n; a comment\nname=\"n\"\n[b]\ny=2\n";
    write_file(save(), original);
    IniFileStore store(dir(), &log_);
    store.open("Save.sav");
    EXPECT_EQ(store.read_real("a", "x", 0), 1) << "not overwritten by the lost section's key";
    EXPECT_FALSE(store.key_exists("a", "ore"));
    EXPECT_FALSE(store.key_exists("a", "name"));
    EXPECT_FALSE(store.section_exists("obj_controller")) << "it starts from its defaults";
    EXPECT_FALSE(store.key_exists("", "ore"));
    EXPECT_EQ(store.read_real("", "top", -1), 0);
    EXPECT_EQ(store.read_real("b", "y", 0), 2) << "the next readable header ends the loss";
    // The lost section starts empty, so this write creates it anew at the end of the file, without
    // its old keys.
    store.write_real("obj_controller", "ore", 0);
    store.close();
    EXPECT_EQ(read_file(dir() / "Save.sav.bad"), original) << "the lost keys are kept there";
    EXPECT_EQ(read_file(save()), "top=0\n\n[a]\nx=1\n\n[b]\ny=2\n\n[obj_controller]\nore=0\n");
    ASSERT_EQ(log_.lines.size(), 1u);
    // The four are the header itself and x, ore and name after it. The comment between them is not
    // counted.
    EXPECT_NE(log_.lines[0].find("4 bad lines"), std::string::npos) << log_.lines[0];
  }
}

TEST_F(IniFileStoreTest, ANonRegularSaveIsNeverOpenedNorReplaced) {
  ::alarm(60);  // a store that blocks on a pipe fails the test instead of stalling it
  struct Case {
    const char* name;
    std::function<void(const fs::path&)> make;
    // The file type after links are followed, as stat reports it at the end of the round.
    mode_t type;
  };
  const fs::path elsewhere = dir() / "elsewhere";
  const Case cases[] = {
      {"fifo", [](const fs::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0644), 0); }, S_IFIFO},
      {"directory", [](const fs::path& p) { fs::create_directory(p); }, S_IFDIR},
      {"link to a fifo",
       [&](const fs::path& p) {
         ASSERT_EQ(::mkfifo(elsewhere.c_str(), 0644), 0);
         fs::create_symlink(elsewhere, p);
       },
       S_IFIFO},
      {"link to a directory",
       [&](const fs::path& p) {
         fs::create_directory(elsewhere);
         fs::create_symlink(elsewhere, p);
       },
       S_IFDIR},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    log_.lines.clear();
    // Removing a link leaves its target alone, so the target of the round before has to be removed
    // separately.
    fs::remove_all(save());
    fs::remove_all(elsewhere);
    c.make(save());
    IniFileStore store(dir(), &log_);
    EXPECT_TRUE(store.file_exists("Save.sav"));
    store.open("Save.sav");
    EXPECT_FALSE(store.section_exists("obj_controller"));
    EXPECT_EQ(store.read_real("obj_controller", "ore", 7), 7);
    store.write_real("obj_controller", "ore", 1);
    store.close();
    // Opening again must not throw away the values in memory, although there is no readable file
    // behind them. The second round of open, edit and close adds no log lines, so two remain in
    // all.
    store.open("Save.sav");
    EXPECT_EQ(store.read_real("obj_controller", "ore", 7), 1) << "the game plays on in memory";
    store.write_real("obj_controller", "ore", 2);
    store.close();
    ASSERT_EQ(log_.lines.size(), 2u);
    EXPECT_EQ(log_.lines[0],
              "Save.sav is not a regular file; the game starts without it and leaves it untouched");
    EXPECT_EQ(log_.lines[1], "Could not write Save.sav: it could not be read, so it is left untouched");
    struct stat st {};
    ASSERT_EQ(::stat(save().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & S_IFMT, c.type);
    // Nothing else may appear in the directory: no temporary, and no bad copy of something that
    // could not be read.
    for (const auto& entry : fs::directory_iterator(dir())) {
      EXPECT_TRUE(entry.path() == save() || entry.path() == elsewhere) << entry.path();
    }
  }
  ::alarm(0);
}

// The place for the copy is taken by a pipe, and opening one for writing can block without a
// reader. The store must skip the copy, say so in the log and still write the save, because losing
// the bad line matters less than losing the player's progress.
TEST_F(IniFileStoreTest, APipeWhereTheBadCopyGoesIsLeftAlone) {
  ::alarm(60);
  ASSERT_EQ(::mkfifo((dir() / "Save.sav.bad").c_str(), 0644), 0);
  write_file(save(), "[s]\nk=1\n!!!\n");
  IniFileStore store(dir(), &log_);
  store.open("Save.sav");
  store.write_real("s", "k", 2);
  store.close();
  ::alarm(0);
  EXPECT_EQ(read_file(save()), "[s]\nk=2\n");
  EXPECT_TRUE(fs::is_fifo(dir() / "Save.sav.bad"));
  ASSERT_EQ(log_.lines.size(), 1u);
  EXPECT_EQ(log_.lines[0],
            "Save.sav is damaged and could not be copied to Save.sav.bad: not a regular file");
}

mode_t permissions(const fs::path& path) {
  struct stat st {};
  // Keeps the permission bits and drops the file type; a path that cannot be examined gives 0.
  // Links are followed.
  return ::stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

TEST_F(IniFileStoreTest, ALinkedSaveIsReplacedAtItsTargetKeepingTheLinkAndThePermissions) {
  const fs::path synced = dir() / "synced";
  fs::create_directories(synced / "deeper");
  struct Case {
    const char* name;
    fs::path link;            // what Save.sav points to
    fs::path middle;          // a second link on the way, or empty
    fs::path target;          // the file that ends the chain
    bool exists;              // whether the target is already there
  };
  const Case cases[] = {
      {"relative", "synced/real.sav", {}, synced / "real.sav", true},
      {"absolute", synced / "real.sav", {}, synced / "real.sav", true},
      {"chain", "synced/hop", synced / "hop", synced / "deeper" / "real.sav", true},
      {"dangling", "synced/new.sav", {}, synced / "new.sav", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove(save());
    fs::remove(synced / "hop");
    fs::remove(c.target);
    // A relative link counts from the folder it lies in, not from the data directory. The chain
    // therefore runs from Save.sav to synced/hop and on to synced/deeper/real.sav.
    if (!c.middle.empty()) fs::create_symlink("deeper/real.sav", c.middle);
    fs::create_symlink(c.link, save());
    if (c.exists) {
      write_file(c.target, "[s]\nk=1\n");
      fs::permissions(c.target, fs::perms(0600));
    }
    IniFileStore store(dir(), &log_);
    store.open("Save.sav");
    // A dangling link is treated as a save that does not exist yet: it reads as the default 0, and
    // the write creates the file at its target.
    EXPECT_EQ(store.read_real("s", "k", 0), c.exists ? 1 : 0);
    store.write_real("s", "k", 2);
    store.close();
    EXPECT_TRUE(fs::is_symlink(save()));
    // The link must still hold the very text it was made with, so a relative link stays relative.
    EXPECT_EQ(fs::read_symlink(save()), c.link);
    EXPECT_EQ(read_file(c.target), "[s]\nk=2\n");
    // Where there was no target before, there are no permissions to keep.
    if (c.exists) EXPECT_EQ(permissions(c.target), 0600u);
    EXPECT_FALSE(fs::exists(dir() / "Save.sav.tmp"));
    EXPECT_FALSE(fs::exists(c.target.string() + ".tmp"));
  }
  EXPECT_TRUE(log_.lines.empty());
}

TEST_F(IniFileStoreTest, ALinkLoopIsReportedAndNothingIsReplaced) {
  // Save.sav points to itself, so looking for its target would go round for ever or fail. Both the
  // reading and the writing must give up, and the link must stay.
  fs::create_symlink("Save.sav", save());
  IniFileStore store(dir(), &log_);
  store.open("Save.sav");
  store.write_real("s", "k", 2);
  store.close();
  EXPECT_TRUE(fs::is_symlink(save()));
  EXPECT_EQ(log_.lines.size(), 2u);
}

// A save is replaced by a new file, which would come with default permissions, so the bits of the
// old one have to be carried over. 0640 is used to make a loss visible.
TEST_F(IniFileStoreTest, APlainSaveKeepsItsPermissionBits) {
  write_file(save(), "[s]\nk=1\n");
  fs::permissions(save(), fs::perms(0640));
  IniFileStore store(dir(), &log_);
  store.open("Save.sav");
  store.write_real("s", "k", 2);
  store.close();
  EXPECT_EQ(read_file(save()), "[s]\nk=2\n");
  EXPECT_EQ(permissions(save()), 0640u);
}

// The lock is taken in fresh directories of their own.
class DataDirLockTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_FALSE(tmp_.path().empty()); }
  TempDir tmp_;
};

TEST_F(DataDirLockTest, SecondAcquireFailsWhileTheFirstIsHeld) {
  // Neither folder exists yet; acquire has to create both.
  const fs::path dir = tmp_.path() / "not" / "yet";
  std::optional<DataDirLock> first = DataDirLock::acquire(dir);
  ASSERT_TRUE(first.has_value());
  EXPECT_TRUE(fs::is_directory(dir));
  EXPECT_FALSE(DataDirLock::acquire(dir).has_value());

  // The lock moves with the object. Destroying the emptied one must not release it, or a second
  // game could start while moved still holds the directory.
  DataDirLock moved = std::move(*first);
  first.reset();  // the moved-from lock releases nothing
  EXPECT_FALSE(DataDirLock::acquire(dir).has_value());

  std::optional<DataDirLock> other = DataDirLock::acquire(tmp_.path());
  ASSERT_TRUE(other.has_value());
  moved = std::move(*other);  // drops the lock on dir, takes over the other one
  // The lock taken in this check is a temporary and is released at the end of the statement.
  EXPECT_TRUE(DataDirLock::acquire(dir).has_value());
  EXPECT_FALSE(DataDirLock::acquire(tmp_.path()).has_value());
}

TEST_F(DataDirLockTest, AChildThatDiesHoldingTheLockLeavesTheDirectoryFree) {
  const fs::path dir = tmp_.path();
  // One pipe tells the parent whether the child got the lock, the other tells the child when to
  // die. This fixes the order: lock, failed try by the parent, death, successful try.
  int to_parent[2], to_child[2];
  ASSERT_EQ(::pipe(to_parent), 0);
  ASSERT_EQ(::pipe(to_child), 0);
  pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  // The child makes no test assertions, since their results would stay in its own process. It
  // sends its answer through the pipe instead.
  if (pid == 0) {
    std::optional<DataDirLock> lock = DataDirLock::acquire(dir);
    char held = lock ? '1' : '0';
    (void)!::write(to_parent[1], &held, 1);
    char go;
    (void)!::read(to_child[0], &go, 1);
    ::_exit(0);  // dies without running any destructor
  }
  char held = 0;
  ASSERT_EQ(::read(to_parent[0], &held, 1), 1);
  EXPECT_EQ(held, '1');
  EXPECT_FALSE(DataDirLock::acquire(dir).has_value()) << "the child holds it";
  char go = 'g';
  ASSERT_EQ(::write(to_child[1], &go, 1), 1);
  int status = 0;
  // The lock is free once the child has ended, so the parent waits for that before it tries again.
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  for (int fd : {to_parent[0], to_parent[1], to_child[0], to_child[1]}) ::close(fd);
  EXPECT_TRUE(DataDirLock::acquire(dir).has_value());
}

// A lock that rests on the .lock file alone would be lost here: a second game would create a new
// file under that name and lock it without a conflict. Holding the directory must not depend on
// that name.
TEST_F(DataDirLockTest, DeletingTheLockFileLetsNoSecondGameIn) {
  const fs::path dir = tmp_.path() / "data";
  std::optional<DataDirLock> first = DataDirLock::acquire(dir);
  ASSERT_TRUE(first.has_value());
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    fs::remove(dir / ".lock");  // the second round removes the one the refused try made
    DataDirLock::Failure failure;
    EXPECT_FALSE(DataDirLock::acquire(dir, &failure).has_value());
    // A directory in use sets held and leaves the reason empty, so a caller can tell it from a
    // directory that cannot be used.
    EXPECT_TRUE(failure.held);
    EXPECT_EQ(failure.reason, "");
  }
  first.reset();
  EXPECT_TRUE(DataDirLock::acquire(dir).has_value()) << "released with the first game";
}

TEST_F(DataDirLockTest, WriteTestFilesAKilledStartLeftAreRemovedAndNoneIsMade) {
  const fs::path dir = tmp_.path() / "data";
  fs::create_directories(dir);
  // Names like those of the files acquire makes to see whether it can write. A process killed at
  // that moment leaves one behind, and the next start has to clear it away without touching the
  // save.
  for (const char* left : {".write-test-Ab12Cd", ".write-test-zzzzzz"}) write_file(dir / left, "");
  write_file(dir / "Save.sav", "[s]\nk=1\n");
  std::optional<DataDirLock> lock = DataDirLock::acquire(dir);
  ASSERT_TRUE(lock.has_value());
  std::vector<std::string> files;
  for (const auto& entry : fs::directory_iterator(dir)) files.push_back(entry.path().filename());
  std::sort(files.begin(), files.end());
  EXPECT_EQ(files, (std::vector<std::string>{".lock", "Save.sav"}));
}

// Root passes every permission bit, so what a read-only directory does to a player is tried as
// an ordinary user (nobody) when the tests run as root. Only ever called in a child process.
bool become_player() {
  if (::geteuid() != 0) return true;
  // The user must change last: once root is given up, the process may no longer change its groups.
  // The change cannot be undone.
  return ::setgroups(0, nullptr) == 0 && ::setgid(65534) == 0 && ::setuid(65534) == 0;
}

// A directory a player may enter but not write in, inside the test's own one.
fs::path read_only_dir(const fs::path& tmp, const std::string& name, bool with_lock_file) {
  // mkdtemp makes a folder that only its owner can enter, so it is opened first; otherwise the
  // player would be refused here and not at the read-only directory.
  fs::permissions(tmp, fs::perms(0755));
  fs::path dir = tmp / name;
  fs::create_directories(dir);
  if (with_lock_file) {
    // Left by an earlier run, before the directory became read-only.
    write_file(dir / ".lock", "");
    // The mode is set explicitly because the umask limits the one given at creation. The player
    // can then open the lock file although the directory takes no new files.
    fs::permissions(dir / ".lock", fs::perms(0666));
  }
  // This comes last, since an ordinary user could not create the lock file after it.
  fs::permissions(dir, fs::perms(0555));
  return dir;
}

TEST_F(DataDirLockTest, AHeldDirectoryAndAnUnusableOneFailForTheirOwnReasons) {
  const fs::path held_dir = tmp_.path() / "held";
  std::optional<DataDirLock> first = DataDirLock::acquire(held_dir);
  ASSERT_TRUE(first.has_value());
  std::vector<fs::path> left;
  for (const auto& entry : fs::directory_iterator(held_dir)) left.push_back(entry.path().filename());
  EXPECT_EQ(left, std::vector<fs::path>{".lock"}) << "the write test leaves nothing behind";
  DataDirLock::Failure failure;
  EXPECT_FALSE(DataDirLock::acquire(held_dir, &failure).has_value());
  EXPECT_TRUE(failure.held);
  EXPECT_EQ(failure.reason, "");

  // With a writable lock file in place, locking it could succeed and hide that the game cannot
  // save there. Both cases must give the same reason.
  for (bool with_lock_file : {false, true}) {
    SCOPED_TRACE(with_lock_file ? "lock file left writable" : "no lock file");
    const fs::path dir =
        read_only_dir(tmp_.path(), with_lock_file ? "ro-with-lock" : "ro", with_lock_file);
    int result[2];
    ASSERT_EQ(::pipe(result), 0);
    pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      std::string report = "could not become a player";
      if (become_player()) {
        DataDirLock::Failure f;
        std::optional<DataDirLock> lock = DataDirLock::acquire(dir, &f);
        report = lock ? "acquired" : (f.held ? "held: " : "unusable: ") + f.reason;
      }
      (void)!::write(result[1], report.data(), report.size());
      ::_exit(0);
    }
    ::close(result[1]);
    std::string report;
    char buffer[256];
    // read returns 0 once each write end is closed. That is why the parent closes its own copy
    // before this loop; the child's copy closes when it exits.
    for (ssize_t n; (n = ::read(result[0], buffer, sizeof buffer)) > 0;) report.append(buffer, n);
    ::close(result[0]);
    ::waitpid(pid, nullptr, 0);
    EXPECT_EQ(report, "unusable: Permission denied");
  }
}

// One run of the game binary: its exit code (or -1 when killed for hanging) and its stderr.
struct GameRun {
  // Stays -1 when the game could not be started by fork or was ended by a signal.
  int code = -1;
  std::string err;
};

// Runs the headless game; as a player when asked (see become_player). A run that has not ended
// after a minute is killed, so a hang fails the test instead of stalling it.
GameRun run_game(const fs::path& tmp, std::vector<std::string> args, bool as_player = false) {
  const fs::path err = tmp / "stderr.txt";
  std::string binary = PEBBLERAGE_BINARY;
  if (as_player) {
    // The build may lie in a folder only its owner can enter (a 0700 home, /root): the player
    // runs a copy of the program from the test's own folder, which anyone may enter.
    const fs::path copy = tmp / "pebblerage";
    fs::copy_file(binary, copy, fs::copy_options::overwrite_existing);
    fs::permissions(copy, fs::perms(0755));
    fs::permissions(tmp, fs::perms(0755));
    binary = copy.string();
  }
  args.insert(args.begin(), {binary, "--headless"});
  // execv wants an array of pointers ended by a null. The pointers lead into the strings in args,
  // so they are taken after the insert, which can move those strings, and args must not change
  // afterwards.
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = ::fork();
  if (pid == 0) {
    int null_fd = ::open("/dev/null", O_RDWR);
    int err_fd = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // become_player stands last because the error file has to be opened while the process may
    // still write to the folder. Any failure ends the child with 127, as does an execv that
    // returns.
    if (null_fd < 0 || err_fd < 0 || ::dup2(null_fd, 0) < 0 || ::dup2(null_fd, 1) < 0 ||
        ::dup2(err_fd, 2) < 0 || (as_player && !become_player())) {
      ::_exit(127);
    }
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  GameRun run;
  if (pid < 0) return run;
  int status = 0;
  // With WNOHANG waitpid returns 0 while the game runs. Each round sleeps 10 ms, so 6000 rounds
  // make up the minute.
  for (int waited = 0; ::waitpid(pid, &status, WNOHANG) == 0; waited += 10) {
    if (waited >= 60000) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, &status, 0);
      run.err = "killed after a minute";
      return run;
    }
    ::usleep(10000);
  }
  run.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  run.err = read_file(err);
  return run;
}

TEST(HostileDataDir, APipeOrADirectoryNamedSaveSavStartsTheGameAndStaysUntouched) {
  for (bool pipe : {true, false}) {
    SCOPED_TRACE(pipe ? "pipe" : "directory");
    TempDir tmp;
    const fs::path data = tmp.path() / "data";
    fs::create_directories(data);
    const fs::path save = data / "Save.sav";
    if (pipe) {
      ASSERT_EQ(::mkfifo(save.c_str(), 0644), 0);
    } else {
      fs::create_directory(save);
    }
    const fs::path dump = tmp.path() / "d.json";
    // One tap and 100 frames give the game time to count a click and try to save.
    write_file(tmp.path() / "s.script", "tap-on ore\nframes 100\ndump " + dump.string() + "\n");
    GameRun run = run_game(tmp.path(), {"--script", (tmp.path() / "s.script").string(),
                                        "--data-dir", data.string(), "--seed", "3"});
    ASSERT_EQ(run.code, 0) << run.err;
    nlohmann::json d = nlohmann::json::parse(read_file(dump));
    EXPECT_GE(d["frame"].get<int>(), 100);
    EXPECT_EQ(d["entities"][0]["ore_count_clicks"], 1) << "the game plays";
    // The list must match exactly, so repeated attempts to save during the run may not add further
    // lines.
    EXPECT_EQ(d["log"], nlohmann::json::array(
                            {"Save.sav is not a regular file; the game starts without it and "
                             "leaves it untouched",
                             "Could not write Save.sav: it could not be read, so it is left "
                             "untouched"}));
    EXPECT_EQ(pipe ? fs::is_fifo(save) : fs::is_directory(save), true);
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(data)) files.push_back(entry.path().filename());
    std::sort(files.begin(), files.end());
    EXPECT_EQ(files, (std::vector<fs::path>{".lock", "Save.sav"}));
  }
}

TEST(HostileDataDir, AReadOnlyDataDirectoryIsNamedAsSuchAndExitsTwo) {
  for (bool with_lock_file : {false, true}) {
    SCOPED_TRACE(with_lock_file ? "lock file left writable" : "no lock file");
    TempDir tmp;
    // The game runs as a player here, because root could write to this directory and the start
    // would succeed.
    const fs::path data = read_only_dir(tmp.path(), "data", with_lock_file);
    write_file(tmp.path() / "s.script", "frames 100\n");
    GameRun run = run_game(tmp.path(), {"--script", (tmp.path() / "s.script").string(),
                                        "--data-dir", data.string()},
                           true);
    EXPECT_EQ(run.code, 2);
    // The whole error output is compared, so nothing else may be printed. The message must give
    // the system's reason and not say that another game is running.
    EXPECT_EQ(run.err, "pebblerage: cannot use the data directory " + data.string() +
                           ": Permission denied\n");
    EXPECT_FALSE(fs::exists(data / "Save.sav"));
  }
}

TEST(HostileDataDir, ASaveWhoseFirstKeyOpensWithAByteOrderMarkIsNotDamagedByTheGame) {
  TempDir tmp;
  const fs::path data = tmp.path() / "data";
  fs::create_directories(data);
  const std::string bom = "\xEF\xBB\xBF";
  // The first mark belongs to the file and is skipped; the second is part of the key's name. If
  // the key were written back at the very start of the file with one mark, that mark would be
  // skipped on the next read and "[odd=1" would look like a broken header.
  write_file(data / "Save.sav", bom + bom + "[odd=1\n[obj_controller]\nore_count_clicks=5\n");
  const fs::path dump = tmp.path() / "d.json";
  write_file(tmp.path() / "s.script", "tap-on ore\nframes 10\nrestart\ndump " + dump.string() +
                                          "\nrestart\n");
  GameRun run = run_game(tmp.path(), {"--script", (tmp.path() / "s.script").string(),
                                      "--data-dir", data.string()});
  ASSERT_EQ(run.code, 0) << run.err;
  nlohmann::json d = nlohmann::json::parse(read_file(dump));
  // 5 from the file and one tap make 6. The dump is taken after a restart, so the count has gone
  // through a save and a load.
  EXPECT_EQ(d["entities"][0]["ore_count_clicks"], 6) << "the game's own save was read back";
  EXPECT_EQ(d["log"], nlohmann::json::array());
  EXPECT_FALSE(fs::exists(data / "Save.sav.bad"));
  IniFileStore ini(data, nullptr);
  ini.open("Save.sav");
  // The odd key must still be found under its full name after the game's own writes.
  EXPECT_EQ(ini.read_real("", bom + "[odd", 0), 1) << read_file(data / "Save.sav");
}

// Hostile but readable saves, through the whole game: each starts, keeps what is valid, and is
// written back where it belongs.
TEST(HostileDataDir, DamagedOrUnusualSavesKeepEveryValidValue) {
  struct Case {
    const char* name;
    std::string save;
    double shop_cost_1;  // as loaded: 77 from the file, 10 from the defaults
    bool damaged;        // whether Save.sav.bad must hold the original
    bool linked;         // Save.sav is a link to the file in another folder
  };
  // In the second case the spoiled header takes its section with it: the cost falls back to the
  // default 10, and the 999 after it must not replace the 5 read earlier.
  const Case cases[] = {
      {"CR line ends", "[obj_controller]\rore_count_clicks=5\r[obj_shop_cost]\rshop_cost[1]=77\r",
       77, false, false},
      {"damaged header",
       "[obj_controller]\nore_count_clicks=5\n[obj_shop_cost\xFF]\nshop_cost[1]=77\n"
       "ore_count_clicks=999\n",
       10, true, false},
      {"linked save", "[obj_controller]\nore_count_clicks=5\n[obj_shop_cost]\nshop_cost[1]=77\n",
       77, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir tmp;
    const fs::path data = tmp.path() / "data";
    fs::create_directories(data);
    fs::path file = data / "Save.sav";
    if (c.linked) {
      fs::create_directories(tmp.path() / "synced");
      file = tmp.path() / "synced" / "Save.sav";
      fs::create_symlink(file, data / "Save.sav");
    }
    write_file(file, c.save);
    // Unusual enough permissions to show, at the end, whether the rewritten file has kept them.
    fs::permissions(file, fs::perms(0600));
    const fs::path dump = tmp.path() / "d.json";
    write_file(tmp.path() / "s.script", "frames 100\ndump " + dump.string() + "\n");
    GameRun run = run_game(tmp.path(), {"--script", (tmp.path() / "s.script").string(),
                                        "--data-dir", data.string()});
    ASSERT_EQ(run.code, 0) << run.err;
    nlohmann::json d = nlohmann::json::parse(read_file(dump));
    EXPECT_EQ(d["entities"][0]["ore_count_clicks"], 5);
    EXPECT_EQ(d["entities"][1]["shop_cost"][1], c.shop_cost_1);
    const std::string written = read_file(file);
    EXPECT_NE(written.find("ore_count_clicks=5\n"), std::string::npos) << written;
    // None of the saves above has this section, so finding it proves that the game wrote to this
    // file; with a link, that is the file in the other folder.
    EXPECT_NE(written.find("[obj_shop]\n"), std::string::npos) << "the game's saves went here";
    EXPECT_EQ(permissions(file), 0600u);
    if (c.damaged) {
      EXPECT_EQ(read_file(data / "Save.sav.bad"), c.save);
    } else {
      EXPECT_FALSE(fs::exists(data / "Save.sav.bad"));
    }
    EXPECT_EQ(fs::is_symlink(data / "Save.sav"), c.linked);
  }
}

}  // namespace
}  // namespace pr
