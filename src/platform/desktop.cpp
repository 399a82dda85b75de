/*
 * Ignores its options, points to the headless run and returns 2.
 */
#include "platform/desktop.h"

#include <iostream>

namespace pr {

int run_desktop(const RunOptions&) {
  std::cerr << "No desktop window yet: run `pebblerage --headless --script FILE` (see docs/runner.md)\n";
  return 2;
}

}  // namespace pr
