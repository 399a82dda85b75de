#include "platform/web/web_services.h"

#include <emscripten.h>

#include <string>

#include "platform/headless/headless.h"

namespace pr {

namespace {

EM_JS(int, js_open_address, (const char* url), {
  const w = window.open(UTF8ToString(url), "_blank", "noopener");
  // With noopener the browser returns null even when the tab opened.
  return 1;
});

}  // namespace

bool open_web_address(std::string_view url) {
  if (!is_web_address(url)) return false;
  return js_open_address(std::string(url).c_str()) != 0;
}

}  // namespace pr
