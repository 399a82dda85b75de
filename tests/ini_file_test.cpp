#include "platform/system/ini_file.h"

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace pr {
namespace {

namespace fs = std::filesystem;

// Collects the lines the store logs.
class RecordingLog : public Log {
 public:
  void line(std::string_view text) override { lines.emplace_back(text); }
  std::vector<std::string> lines;
};

// A fresh temporary directory, removed afterwards.
class TempDir {
 public:
  TempDir() {
    char pattern[] = "/tmp/pebblerage-ini-XXXXXX";
    char* made = ::mkdtemp(pattern);
    if (made) path_ = made;
  }
  ~TempDir() {
    std::error_code ec;
    if (!path_.empty()) fs::remove_all(path_, ec);
  }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

void write_file(const fs::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Every write replaces the file by a new one, so a changed inode means the file was written.
ino_t inode(const fs::path& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}

// The store on a fresh directory.
class IniFileStoreTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_FALSE(tmp_.path().empty()); }
  fs::path dir() const { return tmp_.path(); }
  fs::path save() const { return tmp_.path() / "Save.sav"; }

  TempDir tmp_;
  RecordingLog log_;
};

TEST_F(IniFileStoreTest, RealsReadBackBitForBitInAFreshStore) {
  struct Case {
    double value;
    const char* text;  // how it must look in the file, or null when any round-trip form will do
  };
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
  IniFileStore store(dir(), &log_);
  store.open("Save.sav");
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(i);
    std::string key = "r" + std::to_string(i);
    double back = store.read_real("reals", key, 999);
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
  store.write_real("texts", "extra", 1);
  store.close();
  EXPECT_FALSE(fs::exists(dir() / "Save.sav.bad")) << "the game's own file is never damaged";
  EXPECT_TRUE(log_.lines.empty());
}

TEST_F(IniFileStoreTest, ReadsTheHandWrittenDialect) {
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
    EXPECT_EQ(store.read_real("n", "k" + std::to_string(i), -123.0),
              cases[i].expected.value_or(-123.0));
  }
}

TEST_F(IniFileStoreTest, DamagedFileIsKeptAsBadCopyOnceWhileGoodKeysSurvive) {
  const std::string damage[] = {
      "this line is garbage",
      "ore_count=\xFF\xFE",
      std::string("nul=\0x", 6),
      "overlong=\xC0\xAF",
      "surrogate=\xED\xA0\x80",
      "=no key",
      "cr=in\rthe middle",
  };
  for (const std::string& bad_line : damage) {
    SCOPED_TRACE(bad_line);
    log_.lines.clear();
    fs::remove(dir() / "Save.sav.bad");
    const std::string original = "[s]\ngood=1\n" + bad_line + "\nlater=\"x\"\n";
    write_file(save(), original);

    IniFileStore store(dir(), &log_);
    store.open("Save.sav");
    EXPECT_EQ(store.read_real("s", "good", 0), 1);
    EXPECT_EQ(store.read_string("s", "later", ""), "x");
    store.close();
    EXPECT_FALSE(fs::exists(dir() / "Save.sav.bad")) << "reading alone replaces nothing";
    EXPECT_EQ(read_file(save()), original);

    store.open("Save.sav");
    store.write_real("s", "new", 2);
    store.close();
    EXPECT_EQ(read_file(dir() / "Save.sav.bad"), original);
    ASSERT_EQ(log_.lines.size(), 1u);
    EXPECT_NE(log_.lines[0].find("Save.sav.bad"), std::string::npos);
    EXPECT_EQ(read_file(save()), "[s]\ngood=1\nlater=\"x\"\nnew=2\n");

    store.open("Save.sav");
    store.write_real("s", "new", 3);
    store.close();
    EXPECT_EQ(log_.lines.size(), 1u) << "the clean rewrite is not damaged again";
    EXPECT_EQ(read_file(dir() / "Save.sav.bad"), original);
  }
}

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
  EXPECT_FALSE(fs::exists(save())) << "an absent file is created only by a write";

  store.open("Save.sav");
  store.write_real("b", "x", 1);
  store.write_string("a", "t", "hi");
  store.write_real("b", "y", 2.5);
  store.write_real("b", "x", 3);  // keeps its place
  store.close();
  EXPECT_TRUE(store.file_exists("Save.sav"));
  EXPECT_EQ(read_file(save()), "[b]\nx=3\ny=2.5\n\n[a]\nt=\"hi\"\n");

  const ino_t written = inode(save());
  store.open("Save.sav");
  store.read_real("b", "x", 0);
  store.close();
  store.open("Save.sav");
  store.write_real("b", "x", 3);
  store.write_string("a", "t", "hi");
  store.key_delete("a", "missing");
  store.key_delete("missing", "t");
  store.close();
  EXPECT_EQ(inode(save()), written) << "nothing changed, nothing written";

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
  EXPECT_FALSE(third.key_exists("achiev_ready_list", "0"));
}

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

  // A directory where the temporary file should go makes every write fail, even for root.
  fs::create_directories(dir() / "Save.sav.tmp" / "blocker");
  store.open("Save.sav");
  store.write_real("s", "k", 2);
  store.close();
  EXPECT_EQ(read_file(save()), before);
  ASSERT_EQ(log_.lines.size(), 1u);
  EXPECT_NE(log_.lines[0].find("Save.sav"), std::string::npos);

  store.open("Save.sav");
  EXPECT_EQ(store.read_real("s", "k", 0), 2) << "the edit is kept in memory";
  store.write_real("s", "k", 3);
  store.close();
  EXPECT_EQ(read_file(save()), before);
  EXPECT_EQ(log_.lines.size(), 1u) << "a lasting failure is logged once";

  fs::remove_all(dir() / "Save.sav.tmp");
  store.open("Save.sav");
  store.close();
  EXPECT_EQ(read_file(save()), "[s]\nk=3\n") << "the pending edits are written at the next close";
}

// The lock is taken in fresh directories of their own.
class DataDirLockTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_FALSE(tmp_.path().empty()); }
  TempDir tmp_;
};

TEST_F(DataDirLockTest, SecondAcquireFailsWhileTheFirstIsHeld) {
  const fs::path dir = tmp_.path() / "not" / "yet";
  std::optional<DataDirLock> first = DataDirLock::acquire(dir);
  ASSERT_TRUE(first.has_value());
  EXPECT_TRUE(fs::is_directory(dir));
  EXPECT_FALSE(DataDirLock::acquire(dir).has_value());

  DataDirLock moved = std::move(*first);
  first.reset();  // the moved-from lock releases nothing
  EXPECT_FALSE(DataDirLock::acquire(dir).has_value());

  std::optional<DataDirLock> other = DataDirLock::acquire(tmp_.path());
  ASSERT_TRUE(other.has_value());
  moved = std::move(*other);  // drops the lock on dir, takes over the other one
  EXPECT_TRUE(DataDirLock::acquire(dir).has_value());
  EXPECT_FALSE(DataDirLock::acquire(tmp_.path()).has_value());
}

TEST_F(DataDirLockTest, AChildThatDiesHoldingTheLockLeavesTheDirectoryFree) {
  const fs::path dir = tmp_.path();
  int to_parent[2], to_child[2];
  ASSERT_EQ(::pipe(to_parent), 0);
  ASSERT_EQ(::pipe(to_child), 0);
  pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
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
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  for (int fd : {to_parent[0], to_parent[1], to_child[0], to_child[1]}) ::close(fd);
  EXPECT_TRUE(DataDirLock::acquire(dir).has_value());
}

}  // namespace
}  // namespace pr
