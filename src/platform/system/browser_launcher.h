#pragma once
// Opening web addresses in the system's browser on the desktop.
#include <sys/types.h>

#include <string>
#include <string_view>
#include <vector>

#include "engine/services.h"
#include "platform/headless/headless.h"

namespace pr {

// Starts the desktop's opener program (xdg-open) on a web address. The address is
// its one argument, passed directly and never through a shell, so no text in it
// can change what is run.
class BrowserLauncher {
 public:
  // log may be null; program is looked up in PATH when it holds no slash.
  explicit BrowserLauncher(Log* log, std::string program = "xdg-open");

  // Starts the program on url. False, with one log line, when url is not a web
  // address or the program cannot be started.
  bool open(std::string_view url);
  // Collects the programs started that have ended; one log line for each that
  // could not open its address. Never waits.
  void poll();
  // Programs started and not yet seen ending.
  size_t running() const { return children_.size(); }

 private:
  struct Child {
    pid_t pid;
    std::string url;
  };
  void log(const std::string& line);
  Log* log_;
  std::string program_;
  std::vector<Child> children_;
};

}  // namespace pr
