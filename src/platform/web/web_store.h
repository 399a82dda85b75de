#pragma once
// The save store of the page: each INI file's text kept whole under one key of the browser's
// storage.
#include <memory>
#include <string>

#include "engine/services.h"

namespace pr {

// The store of the files under keys that begin with prefix.
std::unique_ptr<IniStore> make_web_store(const std::string& prefix, Log& log);

}  // namespace pr
