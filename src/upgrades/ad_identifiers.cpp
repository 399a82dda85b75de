/*
 * Compares five advertisement identifiers from the build settings with patterns and gathers those
 * that fail into one message. It looks at form alone, not at whether an advertisement service
 * knows the identifier.
 */
#include "upgrades/ad_identifiers.h"

#include <cctype>
#include <string_view>

namespace pr {

namespace {

// True when text matches the pattern: 'a' a letter, 'h' a hexadecimal digit, 'd' a digit,
// any other character itself.
bool has_form(std::string_view text, std::string_view pattern) {
  // Equal lengths let one index serve both strings; an empty identifier fails here, as no form is
  // empty.
  if (text.size() != pattern.size()) return false;
  for (size_t i = 0; i < text.size(); ++i) {
    // The cctype functions are undefined for negative values, which a plain char may hold.
    const auto c = static_cast<unsigned char>(text[i]);
    switch (pattern[i]) {
      case 'a': if (!std::isalpha(c)) return false; break;
      case 'h': if (!std::isxdigit(c)) return false; break;
      case 'd': if (!std::isdigit(c)) return false; break;
      default: if (text[i] != pattern[i]) return false; break;
    }
  }
  return true;
}

}  // namespace

std::string malformed_ad_identifiers(const BuildSettings& s) {
  const std::string hex18(18, 'h');
  const std::string app = "aaa" + hex18, zone = "aa" + hex18;
  const std::string unit = "ca-app-pub-" + std::string(16, 'd') + "/" + std::string(10, 'd');
  const struct {
    const char* key;
    const std::string& value;
    const std::string& form;
  } ids[] = {{"AppId", s.AppId, app},
             {"ZoneId", s.ZoneId, zone},
             {"ZoneId2", s.ZoneId2, zone},
             {"ZoneId3", s.ZoneId3, zone},
             {"InterstitialUnit", s.InterstitialUnit, unit}};
  std::string bad;
  for (const auto& id : ids)
    if (!has_form(id.value, id.form)) {
      if (!bad.empty()) bad += ", ";
      // Quotes at most 64 characters, so an overlong setting cannot swell the log line; a shorter
      // value appears whole.
      bad.append(id.key).append(" \"").append(id.value.substr(0, 64)).append("\"");
    }
  return bad.empty() ? "" : "Malformed advertisement identifiers in the settings: " + bad + ".";
}

}  // namespace pr
