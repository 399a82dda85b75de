#pragma once
// The page's links: web addresses opened by the browser, in a new tab that cannot reach back.
#include <string_view>

namespace pr {

// Opens an http or https address with window.open (noopener); anything else is refused.
// False when it was refused or the browser blocked the new tab.
bool open_web_address(std::string_view url);

// Hands a post's text and link to the system's share sheet (the Web Share API) where the
// browser has one; false where it has none, and the post goes as a web address instead.
bool share_post(std::string_view text, std::string_view link);

}  // namespace pr
