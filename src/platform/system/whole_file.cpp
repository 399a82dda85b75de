#include "platform/system/whole_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

namespace pr {
namespace {

std::string errno_text(int error) { return std::generic_category().message(error); }

// Writes everything, then closes; the first error wins.
int write_and_close(int fd, std::string_view bytes) {
  int error = 0;
  while (!bytes.empty()) {
    ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      error = errno;
      break;
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  if (::close(fd) != 0 && error == 0 && errno != EINTR) error = errno;
  return error;
}

}  // namespace

std::string write_whole_file(const std::filesystem::path& file, std::string_view bytes) {
  struct stat st {};
  bool exists = ::stat(file.c_str(), &st) == 0;
  if (exists && !S_ISREG(st.st_mode)) {
    // /dev/stdout, a pipe: there is nothing to rename over, and a device must stay one.
    int fd = ::open(file.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return errno_text(errno);
    int error = write_and_close(fd, bytes);
    return error ? errno_text(error) : std::string();
  }
  std::filesystem::path target = file;
  std::error_code ec;
  if (std::filesystem::is_symlink(file, ec)) {
    std::filesystem::path resolved = std::filesystem::weakly_canonical(file, ec);
    if (!ec) target = resolved;
  }
  std::filesystem::path dir = target.parent_path();
  std::string tmp = (dir.empty() ? std::filesystem::path(".") : dir).string() + "/." +
                    target.filename().string() + ".XXXXXX";
  int fd = ::mkstemp(tmp.data());
  if (fd < 0) return errno_text(errno);
  // mkstemp makes the file private; a new file gets the bits any other new file would get.
  mode_t mask = ::umask(0);
  ::umask(mask);
  mode_t mode = exists ? (st.st_mode & 07777) : (0666 & ~mask);
  int error = ::fchmod(fd, mode) != 0 ? errno : 0;
  int write_error = write_and_close(fd, bytes);
  if (!error) error = write_error;
  if (!error && ::rename(tmp.c_str(), target.c_str()) != 0) error = errno;
  if (error) {
    ::unlink(tmp.c_str());
    return errno_text(error);
  }
  return {};
}

}  // namespace pr
