/*
 * Turns SIGTERM and SIGINT into a flag that stop_requested polls; the handler does nothing else,
 * as little is allowed inside one.
 */
#include "platform/system/stop_signal.h"

#include <signal.h>

#include <csignal>

namespace pr {

namespace {

volatile std::sig_atomic_t g_stop = 0;

void on_stop_signal(int) { g_stop = 1; }

}  // namespace

void install_stop_handlers() {
  struct sigaction sa {};
  sa.sa_handler = on_stop_signal;
  sigemptyset(&sa.sa_mask);
  sigaction(SIGTERM, &sa, nullptr);
  sigaction(SIGINT, &sa, nullptr);
}

bool stop_requested() { return g_stop != 0; }

}  // namespace pr
