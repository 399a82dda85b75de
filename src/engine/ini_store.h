#pragma once
// The INI store's rules over any place that keeps whole files of bytes: the data directory on a
// desktop, the browser's storage. The dialect itself is engine/ini_text.h.
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "engine/ini_text.h"
#include "engine/services.h"

namespace pr {

// Where an INI store keeps its files' bytes: a data directory, the browser's storage.
class FileBytesStore {
 public:
  // What a read of one file found.
  struct Read {
    bool present = false;
    bool readable = true;
    bool regular = true;  // false: a directory, a pipe, a device... never opened, never replaced
    bool truncated = false;  // longer than kMaxIniBytes; bytes holds the first kMaxIniBytes
    std::string bytes;
    bool operator==(const Read&) const = default;
  };

  virtual ~FileBytesStore() = default;
  // The file's bytes, at most kMaxIniBytes of them.
  virtual Read read(std::string_view name) = 0;
  // Why a replace of the file could go nowhere (a loop of links, not a regular file), or empty.
  virtual std::string replace_blocked(std::string_view name) = 0;
  // Puts text in place of the file, whole and at once: afterwards it holds either the old bytes
  // or the new ones. Returns empty on success, else the reason.
  virtual std::string replace(std::string_view name, std::string_view text) = 0;
  // Copies the file, as it stands, to copy_name; returns empty on success, else the reason.
  virtual std::string keep_copy(std::string_view name, std::string_view copy_name) = 0;
  virtual bool exists(std::string_view name) = 0;
};

// What became of the writes of one or more stores: how many failed, the last reason, and
// whether the last write failed (the saves are not reaching their files now).
struct WriteFailures {
  int count = 0;
  std::string last;  // "FILE: REASON"
  bool failing = false;
};

// The INI store over a FileBytesStore. A file is read again at every open and compared with the
// bytes last seen; it is written back whole when closed after a change. Damaged lines are
// dropped and the damaged file copied aside as NAME.bad before the first rewrite; a file that
// could not be read is never written over; a failed write keeps the edits for the next close.
class IniTextStore : public IniStore {
 public:
  // log may be null.
  IniTextStore(std::unique_ptr<FileBytesStore> bytes, Log* log);
  ~IniTextStore() override;

  void open(std::string_view file) override;
  bool section_exists(std::string_view section) const override;
  bool key_exists(std::string_view section, std::string_view key) const override;
  double read_real(std::string_view section, std::string_view key, double def) const override;
  std::string read_string(std::string_view section, std::string_view key,
                          std::string_view def) const override;
  void write_real(std::string_view section, std::string_view key, double value) override;
  void write_string(std::string_view section, std::string_view key,
                    std::string_view value) override;
  void key_delete(std::string_view section, std::string_view key) override;
  void close() override;
  bool file_exists(std::string_view file) const override;
  // Counts every failed write (and notes each success) in failures, which outlives the store.
  void report_writes_to(WriteFailures* failures) { failures_ = failures; }

 private:
  // A file as last read (or last written), with its parsed content and pending edits.
  struct CachedFile {
    FileBytesStore::Read disk;
    IniDocument doc;
    int damaged_lines = 0;
    bool bad_kept = false;  // the damaged content has been copied aside
    bool unsaved = false;   // edits a failed write could not store yet
  };

  // Whether a name may be stored; logs the refusal otherwise.
  bool storable(std::string_view section, std::string_view key) const;

  std::unique_ptr<FileBytesStore> bytes_;
  Log* log_;
  // A byte compare at every open is cheap for a save file and, unlike size and time stamps,
  // never misses a change made within the same clock tick. Parsing is skipped when nothing changed.
  std::map<std::string, CachedFile, std::less<>> files_;
  CachedFile* current_ = nullptr;
  std::string current_name_;
  bool dirty_ = false;
  bool write_failing_ = false;  // logged once until a write succeeds again
  WriteFailures* failures_ = nullptr;
};

}  // namespace pr
