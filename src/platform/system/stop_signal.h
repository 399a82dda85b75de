#pragma once
// SIGTERM and SIGINT as a request to close the game, as a player closing it does, instead
// of ending the process before it has saved.
namespace pr {

// Makes SIGTERM and SIGINT only note the request; the loop that runs frames looks for it.
void install_stop_handlers();

// Whether SIGTERM or SIGINT arrived since the handlers were installed.
bool stop_requested();

}  // namespace pr
