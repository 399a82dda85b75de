#pragma once
// The save store of the page: each INI file's text kept whole under one key of the browser's
// storage (localStorage), the key being a prefix and the file's name, so that a script's run
// and the player's game never share a key. The store's rules (damaged lines, the .bad copy,
// a failed write keeping the edits) are the engine's, as on the desktop.
#include <memory>
#include <string>

#include "engine/ini_store.h"
#include "engine/services.h"

namespace pr {

// The files under keys that begin with prefix, as bytes.
std::unique_ptr<FileBytesStore> make_web_bytes(const std::string& prefix);
// The INI store of the files under keys that begin with prefix.
std::unique_ptr<IniStore> make_web_store(const std::string& prefix, Log& log);
// Removes every key that begins with prefix (a script's run starts on empty storage).
void clear_web_storage(const std::string& prefix);

}  // namespace pr
