#include "platform/system/ini_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <set>
#include <system_error>
#include <utility>

// The files' side of the INI store: reading a file no further than the size cap and only when it
// is a regular file, replacing it atomically at the end of its links, the damaged file's copy.
// The dialect and the store's rules are the engine's (engine/ini_text.h, engine/ini_store.h).

namespace pr {
namespace {

std::string errno_text(int error) { return std::generic_category().message(error); }

// The name of the test file an older run made, and a store without unnamed files still makes.
constexpr const char* kWriteTestPrefix = ".write-test-";
// A save is written to NAME.tmp-XXXXXX beside NAME, then renamed over it.
constexpr const char* kTempInfix = ".tmp-";

FileBytesStore::Read read_capped(const std::filesystem::path& path) {
  FileBytesStore::Read f;
  // Only a regular file is opened: opening a pipe would wait for a writer forever, and opening a
  // device may do anything. The open cannot block either, and the descriptor is checked again in
  // case the name was replaced in between.
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) {
    if (errno != ENOENT && errno != ENOTDIR) {
      f.present = true;
      f.readable = false;
    }
    return f;
  }
  f.present = true;
  f.regular = S_ISREG(st.st_mode);
  int fd = f.regular ? ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY) : -1;
  if (fd >= 0 && ::fstat(fd, &st) == 0) f.regular = S_ISREG(st.st_mode);
  if (fd < 0 || !f.regular) {
    if (fd >= 0) ::close(fd);
    f.readable = false;
    return f;
  }
  char buffer[65536];
  while (true) {
    ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0) {
      if (errno == EINTR) continue;
      f.readable = false;
      f.bytes.clear();
      break;
    }
    if (n == 0) break;
    std::size_t room = kMaxIniBytes - f.bytes.size();
    if (static_cast<std::size_t>(n) > room) {
      f.bytes.append(buffer, room);
      f.truncated = true;
      break;
    }
    f.bytes.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(fd);
  return f;
}

bool write_all(int fd, std::string_view data) {
  while (!data.empty()) {
    ssize_t n = ::write(fd, data.data(), data.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

// The file a write of path replaces: path itself, or the end of its chain of symbolic links (a
// player may link the save into a synced folder, and the link must stay a link).
struct WriteTarget {
  std::filesystem::path path;
  int mode = -1;  // the permission bits to keep, or -1 for a new file
};

// Finds where a write of path goes; returns why it cannot go anywhere, or an empty text.
std::string resolve_target(const std::filesystem::path& path, WriteTarget& target) {
  target = WriteTarget{path};
  for (int links = 0; links < 40; ++links) {
    struct stat st {};
    if (::lstat(target.path.c_str(), &st) != 0) {
      return errno == ENOENT ? std::string() : errno_text(errno);  // absent: a new file
    }
    if (S_ISREG(st.st_mode)) {
      target.mode = static_cast<int>(st.st_mode & 07777);
      return {};
    }
    if (!S_ISLNK(st.st_mode)) return "not a regular file, so it is left untouched";
    std::error_code ec;
    std::filesystem::path link = std::filesystem::read_symlink(target.path, ec);
    if (ec) return ec.message();
    target.path = link.is_absolute() ? link : target.path.parent_path() / link;
  }
  return errno_text(ELOOP);
}

// Replaces the target by a new file holding text: written beside it, synced, then renamed over
// it, so that a crash at any moment leaves either the old file or the new one, whole. On failure
// the old file is untouched and the reason is returned; on success an empty text.
std::string replace_file(const WriteTarget& target, std::string_view text) {
  // A name of its own, made exclusively: whatever stands beside the file (a directory or a pipe
  // named like a temporary) can neither block the save nor be opened by it.
  std::string tmp = target.path.string() + kTempInfix + "XXXXXX";
  int fd = ::mkstemp(tmp.data());
  if (fd < 0) return errno_text(errno);
  mode_t mask = ::umask(0);
  ::umask(mask);
  mode_t mode = target.mode < 0 ? (0644 & ~mask) : static_cast<mode_t>(target.mode);
  bool ok = ::fchmod(fd, mode) == 0 && write_all(fd, text) && ::fsync(fd) == 0;
  int error = ok ? 0 : errno;
  if (::close(fd) != 0 && ok) {
    ok = false;
    error = errno;
  }
  if (ok && ::rename(tmp.c_str(), target.path.c_str()) != 0) {
    ok = false;
    error = errno;
  }
  if (!ok) {
    ::unlink(tmp.c_str());
    return errno_text(error);
  }
  // Make the rename itself durable; a failure here no longer endangers either file.
  std::filesystem::path dir = target.path.parent_path();
  int dir_fd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir_fd >= 0) {
    ::fsync(dir_fd);
    ::close(dir_fd);
  }
  return {};
}

// Removes the temporaries a crash in the middle of a save of path left beside it: the game
// holds the data directory, so no other writer is using them. Only regular files go.
void remove_leftovers(const std::filesystem::path& path) {
  const std::string name = path.filename().string();
  const std::string old_name = name + ".tmp", prefix = name + kTempInfix;
  std::error_code ec;
  std::filesystem::path dir = path.parent_path().empty() ? "." : path.parent_path();
  for (const auto& entry : std::filesystem::directory_iterator(dir, ec)) {
    const std::string n = entry.path().filename().string();
    bool ours = n == old_name || (n.size() == prefix.size() + 6 && n.rfind(prefix, 0) == 0);
    struct stat st {};
    if (ours && ::lstat(entry.path().c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
      ::unlink(entry.path().c_str());
    }
  }
}

// Copies the damaged file aside before a rewrite drops its damaged lines; returns why it could
// not, or an empty text. Only a regular file (or none) is overwritten: opening a pipe there to
// write would wait for a reader forever.
std::string keep_bad_copy(const std::filesystem::path& from, const std::filesystem::path& to) {
  struct stat st {};
  if (::lstat(to.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) return "not a regular file";
  std::error_code ec;
  std::filesystem::copy_file(from, to, std::filesystem::copy_options::overwrite_existing, ec);
  return ec ? ec.message() : std::string();
}

// The files of one data directory as a FileBytesStore.
class DataDirBytes : public FileBytesStore {
 public:
  explicit DataDirBytes(std::filesystem::path dir) : dir_(std::move(dir)) {}

  Read read(std::string_view name) override { return read_capped(dir_ / name); }

  std::string replace_blocked(std::string_view name) override {
    WriteTarget target;
    return resolve_target(dir_ / name, target);
  }

  std::string replace(std::string_view name, std::string_view text) override {
    WriteTarget target;
    std::string error = resolve_target(dir_ / name, target);
    if (!error.empty()) return error;
    if (cleaned_.insert(target.path.string()).second) remove_leftovers(target.path);
    return replace_file(target, text);
  }

  std::string keep_copy(std::string_view name, std::string_view copy_name) override {
    return keep_bad_copy(dir_ / name, dir_ / copy_name);
  }

  bool exists(std::string_view name) override {
    std::error_code ec;
    return std::filesystem::exists(dir_ / name, ec);
  }

 private:
  std::filesystem::path dir_;
  std::set<std::string> cleaned_;  // files whose leftover temporaries are gone
};

}  // namespace

IniFileStore::IniFileStore(std::filesystem::path dir, Log* log)
    : IniTextStore(std::make_unique<DataDirBytes>(dir), log), dir_(std::move(dir)) {}

std::optional<DataDirLock> DataDirLock::acquire(const std::filesystem::path& dir,
                                                Failure* failure) {
  auto fail = [&](bool held, std::string reason) -> std::optional<DataDirLock> {
    if (failure) *failure = Failure{held, std::move(reason)};
    return std::nullopt;
  };
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  std::filesystem::path lock_path = dir / ".lock";
  int fd = ::open(lock_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NONBLOCK | O_NOFOLLOW, 0644);
  if (fd < 0) return fail(false, errno_text(errno));
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return fail(false, ".lock is not a regular file");
  }
  // flock locks belong to the open file description, so a second open in this same process
  // conflicts too, and the kernel drops the lock with the last descriptor when the process ends.
  auto take = [](int lock_fd) {
    while (::flock(lock_fd, LOCK_EX | LOCK_NB) != 0) {
      if (errno != EINTR) return errno;
    }
    return 0;
  };
  if (int error = take(fd); error != 0) {
    ::close(fd);
    return error == EWOULDBLOCK ? fail(true, {}) : fail(false, errno_text(error));
  }
  // The directory itself is locked too: .lock is only a name, and a player (or a cleaner) who
  // deletes it while the game runs must not let a second game in beside the first.
  int dir_fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir_fd < 0) {
    int error = errno;
    ::close(fd);
    return fail(false, errno_text(error));
  }
  if (int error = take(dir_fd); error != 0) {
    ::close(dir_fd);
    ::close(fd);
    if (error == EWOULDBLOCK) return fail(true, {});
    // A file system that cannot lock a directory (some network ones) still has .lock.
    dir_fd = -1;
  }
  DataDirLock lock(fd, dir_fd);
  // The lock file may stand from an earlier run in a directory that has since become read-only:
  // make sure a save could be created here before the game starts playing. The test file has no
  // name, so a kill at any moment leaves nothing behind.
  int probe_fd = ::open(dir.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
  if (probe_fd < 0 && (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL)) {
    // No unnamed files here: a named one, which the next start removes if a kill leaves it.
    std::string probe = (dir / (std::string(kWriteTestPrefix) + "XXXXXX")).string();
    probe_fd = ::mkstemp(probe.data());
    if (probe_fd >= 0) ::unlink(probe.c_str());
  }
  if (probe_fd < 0) return fail(false, errno_text(errno));
  ::close(probe_fd);
  // Test files that an earlier run, killed between making one and removing it, left behind;
  // with the lock held no other game is testing here now.
  for (const auto& entry : std::filesystem::directory_iterator(dir, ec)) {
    const std::string name = entry.path().filename().string();
    if (name.rfind(kWriteTestPrefix, 0) == 0 && entry.is_regular_file(ec)) {
      ::unlink(entry.path().c_str());
    }
  }
  return lock;
}

DataDirLock::DataDirLock(DataDirLock&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), dir_fd_(std::exchange(other.dir_fd_, -1)) {}

DataDirLock& DataDirLock::operator=(DataDirLock&& other) noexcept {
  if (this != &other) {
    release();
    fd_ = std::exchange(other.fd_, -1);
    dir_fd_ = std::exchange(other.dir_fd_, -1);
  }
  return *this;
}

DataDirLock::~DataDirLock() { release(); }

void DataDirLock::release() {
  // Closing the last descriptor releases each lock.
  if (fd_ >= 0) ::close(fd_);
  if (dir_fd_ >= 0) ::close(dir_fd_);
  fd_ = dir_fd_ = -1;
}

}  // namespace pr
