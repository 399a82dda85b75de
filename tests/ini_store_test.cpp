// The INI store's rules over a byte storage in memory, as the browser's storage holds the saves:
// no file is touched, so every rule is seen apart from the file system's own behaviour.
#include "engine/ini_store.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace pr {
namespace {

// Collects the lines the store logs.
class LinesLog : public Log {
 public:
  void line(std::string_view text) override { lines.emplace_back(text); }
  std::vector<std::string> lines;
};

// Whole files in a map, with the failures a storage can have switched on by the test.
class MemoryBytes : public FileBytesStore {
 public:
  Read read(std::string_view name) override {
    if (auto u = unusable.find(name); u != unusable.end()) return u->second;
    auto f = files.find(name);
    if (f == files.end()) return {};
    return Read{true, true, true, false, f->second};
  }
  std::string replace_blocked(std::string_view) override { return blocked; }
  std::string replace(std::string_view name, std::string_view text) override {
    ++replaces;
    if (!replace_error.empty()) return replace_error;
    files[std::string(name)] = std::string(text);
    return {};
  }
  std::string keep_copy(std::string_view name, std::string_view copy_name) override {
    ++copies;
    files[std::string(copy_name)] = files[std::string(name)];
    return {};
  }
  bool exists(std::string_view name) override {
    return files.count(std::string(name)) > 0 || unusable.count(name) > 0;
  }

  std::map<std::string, std::string, std::less<>> files;
  std::map<std::string, Read, std::less<>> unusable;  // read as given, never a stored file
  std::string blocked, replace_error;
  int replaces = 0, copies = 0;
};

// A store over fresh memory; bytes stays owned by the store.
class IniStoreOverMemoryTest : public ::testing::Test {
 protected:
  IniStoreOverMemoryTest() {
    auto owned = std::make_unique<MemoryBytes>();
    bytes = owned.get();
    store = std::make_unique<IniTextStore>(std::move(owned), &log);
  }
  // Opens the save, sets one real and closes it.
  void write_once(double value) {
    store->open("Save.sav");
    store->write_real("s", "k", value);
    store->close();
  }

  LinesLog log;
  MemoryBytes* bytes = nullptr;
  std::unique_ptr<IniTextStore> store;
};

TEST_F(IniStoreOverMemoryTest, DamagedTextIsCopiedAsideOnceUnderItsOwnName) {
  const std::string damaged = "[s]\nkeep=\"yes\"\nno equals sign\nk=1\n";
  bytes->files["Save.sav"] = damaged;
  write_once(2);
  EXPECT_EQ(bytes->files["Save.sav.bad"], damaged);
  EXPECT_EQ(bytes->files["Save.sav"], "[s]\nkeep=\"yes\"\nk=2\n");
  ASSERT_EQ(log.lines.size(), 1u);
  EXPECT_EQ(log.lines[0], "Save.sav is damaged (1 bad lines dropped); the damaged file is kept as "
                          "Save.sav.bad");
  // The clean rewrite is not damage: no second copy, no second line.
  write_once(3);
  EXPECT_EQ(bytes->copies, 1);
  EXPECT_EQ(log.lines.size(), 1u);
  EXPECT_EQ(bytes->files["Save.sav.bad"], damaged);
  // Fresh damage put in the storage since is kept again.
  bytes->files["Save.sav"] += "[broken\n";
  write_once(4);
  EXPECT_EQ(bytes->copies, 2);
  EXPECT_EQ(bytes->files["Save.sav.bad"], "[s]\nkeep=\"yes\"\nk=3\n[broken\n");
}

TEST_F(IniStoreOverMemoryTest, AFailedReplaceKeepsTheEditsRetriesAtEachCloseAndLogsOnce) {
  bytes->files["Save.sav"] = "[s]\nk=1\n";
  bytes->replace_error = "the quota is exceeded";
  write_once(2);
  EXPECT_EQ(bytes->files["Save.sav"], "[s]\nk=1\n");
  store->open("Save.sav");
  EXPECT_EQ(store->read_real("s", "k", 0), 2);  // the edit lives on in memory
  store->close();                               // nothing new, but the edit is still unsaved
  EXPECT_EQ(bytes->replaces, 2);
  EXPECT_EQ(log.lines, std::vector<std::string>{"Could not write Save.sav: the quota is exceeded"});
  bytes->replace_error.clear();
  store->open("Save.sav");
  store->close();
  EXPECT_EQ(bytes->files["Save.sav"], "[s]\nk=2\n");
  EXPECT_EQ(bytes->replaces, 3);
  // Once a write went through, the next failure is news again.
  bytes->replace_error = "the quota is exceeded";
  write_once(5);
  EXPECT_EQ(log.lines.size(), 2u);
}

TEST_F(IniStoreOverMemoryTest, AFileThatCannotBeReadOrReplacedIsNeverWrittenOver) {
  struct Case {
    const char* what;
    FileBytesStore::Read read;  // what the storage gives
    std::string blocked;        // why a replace would go nowhere
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {"unreadable", {true, false, true, false, ""}, "",
       {"Save.sav could not be read",
        "Could not write Save.sav: it could not be read, so it is left untouched"}},
      {"not a regular file", {true, false, false, false, ""}, "",
       {"Save.sav is not a regular file; the game starts without it and leaves it untouched",
        "Could not write Save.sav: it could not be read, so it is left untouched"}},
      {"damaged but blocked", {true, true, true, false, "junk\n"}, "a loop of links",
       {"Could not write Save.sav: a loop of links"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    LinesLog log;
    auto owned = std::make_unique<MemoryBytes>();
    MemoryBytes& bytes = *owned;
    bytes.unusable["Save.sav"] = c.read;
    bytes.blocked = c.blocked;
    IniTextStore store(std::move(owned), &log);
    store.open("Save.sav");
    store.write_string("s", "k", "v");
    store.close();
    store.open("Save.sav");  // the same bytes again: nothing new to report
    store.close();
    EXPECT_EQ(bytes.replaces, 0);
    EXPECT_EQ(bytes.copies, 0);
    EXPECT_EQ(log.lines, c.lines);
  }
}

TEST_F(IniStoreOverMemoryTest, UnusableNamesAreRefusedWithALine) {
  store->open("Save.sav");
  store->write_real("s", "a=b", 1);
  store->write_string(" s", "k", "v");
  store->write_string("s", "k", "v");
  store->close();
  EXPECT_EQ(bytes->files["Save.sav"], "[s]\nk=\"v\"\n");
  EXPECT_EQ(log.lines, (std::vector<std::string>{
                           "Save.sav: refused to store the unusable key 'a=b' of section 's'",
                           "Save.sav: refused to store the unusable key 'k' of section ' s'"}));
  EXPECT_TRUE(store->file_exists("Save.sav"));
  EXPECT_FALSE(store->file_exists("Other.ini"));
}

TEST_F(IniStoreOverMemoryTest, FailedWritesAreCountedWithTheLastReasonUntilOneSucceeds) {
  WriteFailures failures;
  store->report_writes_to(&failures);
  write_once(1);
  EXPECT_EQ(failures.count, 0);
  EXPECT_FALSE(failures.failing);
  bytes->replace_error = "No space left on device";
  write_once(2);
  write_once(3);
  EXPECT_EQ(failures.count, 2);
  EXPECT_EQ(failures.last, "Save.sav: No space left on device");
  EXPECT_TRUE(failures.failing);
  bytes->replace_error.clear();
  write_once(4);
  EXPECT_EQ(failures.count, 2) << "the failures stay counted";
  EXPECT_FALSE(failures.failing) << "the saves reach the file again";
}

// What a store over bytes holds once opened: every section and key with its value.
std::map<std::string, std::map<std::string, IniValue>> content(std::string_view bytes) {
  IniDocument doc;
  EXPECT_EQ(parse_ini(bytes, false, doc), 0) << bytes;
  std::map<std::string, std::map<std::string, IniValue>> out;
  for (const auto& [name, section] : doc.sections)
    for (const auto& [key, value] : section.values) out[name][key] = value;
  return out;
}

TEST_F(IniStoreOverMemoryTest, KeysThatOpenWithAByteOrderMarkReadBackAsWritten) {
  const std::string bom = "\xEF\xBB\xBF";
  // Files the reader takes whole: their first key, in no section, opens with U+FEFF.
  const std::string files[] = {
      bom + bom + "k=1\n",
      bom + bom + "[odd=1\n[s]\na=2\n",
      bom + bom + ";k=\"v\"\n",
      bom + bom + " spaced=3\n",
      bom + bom + bom + "k=\"two marks\"\n[s]\n" + bom + "a=4\n",
  };
  for (const std::string& file : files) {
    SCOPED_TRACE(file);
    bytes->files["Save.sav"] = file;
    store->open("Save.sav");
    store->write_real("s", "changed", 1);  // so the file is written back
    store->close();
    std::string written = bytes->files["Save.sav"];
    auto expected = content(file);
    expected["s"]["changed"] = IniValue{"1", true};
    EXPECT_EQ(content(written), expected) << written;
    bytes->files.erase("Save.sav");
  }
  // The same for keys the game stores itself, in no section or in one.
  store->open("Save.sav");
  store->write_real("", bom + "[x", 5);
  store->write_string("s", bom + "k", "v");
  store->close();
  auto stored = content(bytes->files["Save.sav"]);
  EXPECT_EQ(stored[""][bom + "[x"], (IniValue{"5", true}));
  EXPECT_EQ(stored["s"][bom + "k"], (IniValue{"v", false}));
  EXPECT_EQ(bytes->copies, 0);
  EXPECT_TRUE(log.lines.empty());
}

// Sections without keys exist for section_exists and must go on existing once written back,
// the unnamed one of a bare "[]" among them.
TEST_F(IniStoreOverMemoryTest, SectionsWithoutKeysSurviveARewrite) {
  const std::string files[] = {"[]\n", "[]\n[s]\na=1\n", "[s]\n[]\n", "[empty]\n[s]\na=1\n"};
  for (const std::string& file : files) {
    SCOPED_TRACE(file);
    bytes->files["Save.sav"] = file;
    store->open("Save.sav");
    const bool unnamed = store->section_exists(""), named = store->section_exists("empty");
    store->write_real("t", "changed", 1);  // so the file is written back
    store->close();
    const std::string written = bytes->files["Save.sav"];
    store->open("Save.sav");
    EXPECT_EQ(store->section_exists(""), unnamed) << written;
    EXPECT_EQ(store->section_exists("empty"), named) << written;
    EXPECT_EQ(store->read_real("t", "changed", 0), 1) << written;
    store->close();
    IniDocument doc;
    EXPECT_EQ(parse_ini(written, false, doc), 0) << written;
    bytes->files.erase("Save.sav");
  }
}

}  // namespace
}  // namespace pr
