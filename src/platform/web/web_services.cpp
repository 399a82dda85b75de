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

// The share sheet answers later; a player who closes it has shared nothing, which is theirs.
EM_JS(int, js_share, (const char* text, const char* link), {
  if (typeof navigator.share !== "function") return 0;
  navigator.share({ text: UTF8ToString(text), url: UTF8ToString(link) }).catch(() => {});
  return 1;
});

}  // namespace

bool share_post(std::string_view text, std::string_view link) {
  return js_share(std::string(text).c_str(), std::string(link).c_str()) != 0;
}

bool open_web_address(std::string_view url) {
  if (!is_web_address(url)) return false;
  return js_open_address(std::string(url).c_str()) != 0;
}

}  // namespace pr
