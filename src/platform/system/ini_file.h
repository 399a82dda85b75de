#pragma once
// The INI store on real files in the data directory, and the lock that keeps
// a second game off the same directory.
#include <filesystem>
#include <optional>
#include <string>

#include "engine/ini_store.h"

namespace pr {

// The INI store backed by files in one data directory; each file is written back whole and
// atomically when closed after a change.
class IniFileStore : public IniTextStore {
 public:
  // log may be null.
  IniFileStore(std::filesystem::path dir, Log* log);

  const std::filesystem::path& dir() const { return dir_; }

 private:
  std::filesystem::path dir_;
};

// An exclusive lock on a data directory, held while the game runs: on DIR/.lock and on the
// directory itself, so deleting .lock lets no second game in. The kernel releases both when the
// process ends, so a crash never locks the player out.
class DataDirLock {
 public:
  // Why the directory could not be taken.
  struct Failure {
    bool held = false;   // another process (or another open of the lock file) holds it
    std::string reason;  // otherwise: why the directory cannot be used (read-only, ...)
  };

  // Empty when the directory is held, or cannot be used to lock or to save in; failure, when
  // given, then says which.
  static std::optional<DataDirLock> acquire(const std::filesystem::path& dir,
                                            Failure* failure = nullptr);
  DataDirLock(DataDirLock&& other) noexcept;
  DataDirLock& operator=(DataDirLock&& other) noexcept;
  ~DataDirLock();

 private:
  DataDirLock(int fd, int dir_fd) : fd_(fd), dir_fd_(dir_fd) {}
  void release();
  int fd_ = -1;      // DIR/.lock, locked
  int dir_fd_ = -1;  // DIR itself, locked, or -1 where its file system cannot lock it
};

}  // namespace pr
