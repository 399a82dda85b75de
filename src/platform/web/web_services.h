#pragma once
// The page's links: web addresses opened by the browser, in a new tab that cannot reach back.
#include <string_view>

namespace pr {

// Opens an http or https address with window.open (noopener); anything else is refused.
// False when it was refused or the browser blocked the new tab.
bool open_web_address(std::string_view url);

}  // namespace pr
