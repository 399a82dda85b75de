#pragma once
// The INI store on real files in the data directory, and the lock that keeps
// a second game off the same directory.
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "engine/services.h"

namespace pr {

// The INI store backed by files in one data directory; each file is written back whole and
// atomically when closed after a change.
class IniFileStore : public IniStore {
 public:
  // log may be null.
  IniFileStore(std::filesystem::path dir, Log* log);
  ~IniFileStore() override;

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

  const std::filesystem::path& dir() const { return dir_; }

 private:
  struct State;  // the cached files and the open file's edits, kept out of this header
  std::filesystem::path dir_;
  Log* log_;
  std::unique_ptr<State> state_;
};

// An exclusive lock on a data directory, held while the game runs. The kernel
// releases it when the process ends, so a crash never locks the player out.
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
  explicit DataDirLock(int fd) : fd_(fd) {}
  int fd_ = -1;
};

}  // namespace pr
