#include "platform/web/web_store.h"

#include "platform/system/ini_file.h"

namespace pr {

std::unique_ptr<IniStore> make_web_store(const std::string&, Log& log) {
  return std::make_unique<IniFileStore>("/data", &log);
}

}  // namespace pr
