#include "platform/system/browser_launcher.h"

#include <fcntl.h>
#include <spawn.h>
#include <unistd.h>
#include <sys/wait.h>

#include <cctype>
#include <cerrno>
#include <cstring>

// POSIX leaves this declaration to the program; it passes our environment on to the child.
extern char** environ;

namespace pr {


BrowserLauncher::BrowserLauncher(Log* log, std::string program)
    : log_(log), program_(std::move(program)) {}

void BrowserLauncher::log(const std::string& line) {
  if (log_) log_->line(line);
}

bool BrowserLauncher::open(std::string_view url) {
  poll();
  const std::string address(url);
  if (!is_web_address(address)) {
    log("not opening an address that is not a web page: " + address);
    return false;
  }
  // The address cannot be taken for an option: it starts with "http".
  char* argv[] = {program_.data(), const_cast<char*>(address.c_str()), nullptr};
  // The browser's own messages (a started browser prints plenty) are not the game's: its
  // output goes to /dev/null, and only a failure to start it is the game's one log line.
  posix_spawn_file_actions_t quiet;
  posix_spawn_file_actions_init(&quiet);
  posix_spawn_file_actions_addopen(&quiet, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&quiet, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&quiet, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  const int err = posix_spawnp(&pid, program_.c_str(), &quiet, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&quiet);
  if (err != 0) {
    log("no web browser could be started for " + address + ": " + program_ + ": " +
        std::strerror(err));
    return false;
  }
  children_.push_back({pid, address});
  return true;
}

void BrowserLauncher::poll() {
  std::vector<Child> still;
  for (const Child& c : children_) {
    int status = 0;
    // WNOHANG returns 0 at once for a child still running, which is then kept.
    const pid_t r = waitpid(c.pid, &status, WNOHANG);
    if (r == 0) {
      still.push_back(c);
      continue;
    }
    // r < 0: someone else collected it; nothing is known of how it went.
    if (r == c.pid && !(WIFEXITED(status) && WEXITSTATUS(status) == 0)) {
      const std::string how = WIFEXITED(status)
                                  ? "ended with status " + std::to_string(WEXITSTATUS(status))
                                  : "was stopped by a signal";
      log("no web browser could open " + c.url + ": " + program_ + " " + how);
    }
  }
  children_.swap(still);
}

}  // namespace pr
