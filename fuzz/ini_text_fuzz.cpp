// The INI dialect of the saves, from both sides. Reading: any bytes, whole or cut at the size
// cap, give a document without a crash or a hang, and what was read is written and read back
// as the very same sections, keys and values, with no line counted as damage. Writing: any
// names the store accepts and any values it is given read back exactly as stored.
#include <cstdint>
#include <cstdlib>
#include <cstdio>
#include <map>
#include <string>
#include <string_view>

#include "engine/ini_text.h"

namespace {

using Content = std::map<std::string, std::map<std::string, pr::IniValue>>;

// What a document holds, without the order it was seen in. A section with no keys holds
// nothing the game can read but still answers section_exists, so it counts too.
Content content(const pr::IniDocument& doc) {
  Content out;
  for (const auto& [name, section] : doc.sections) {
    auto& keys = out[name];
    for (const auto& [key, value] : section.values) keys[key] = value;
  }
  return out;
}

[[noreturn]] void fault(const char* what, std::string_view written) {
  std::fprintf(stderr, "%s; written:\n%.*s\n", what, static_cast<int>(written.size()),
               written.data());
  std::abort();
}

// Writes doc and reads it back: the same content, no damage, and the same bytes once more.
void check_round_trip(const pr::IniDocument& doc) {
  const std::string written = pr::serialize_ini(doc);
  pr::IniDocument again;
  if (pr::parse_ini(written, false, again) != 0) fault("the written text reads as damaged", written);
  if (content(again) != content(doc)) fault("the written text reads back differently", written);
  if (pr::serialize_ini(again) != written) fault("a second write differs from the first", written);
}

// The writer's side: the input as fields separated by NUL bytes, read three at a time as
// section, key and value, stored as the store stores them (names it refuses are skipped).
void store_fields(std::string_view bytes) {
  pr::IniDocument doc;
  std::string_view field[3];
  int n = 0;
  while (!bytes.empty()) {
    std::size_t end = bytes.find('\0');
    field[n++] = bytes.substr(0, end);
    bytes.remove_prefix(end == std::string_view::npos ? bytes.size() : end + 1);
    if (n < 3) continue;
    n = 0;
    if (!pr::storable_section(field[0]) || !pr::storable_key(field[1])) continue;
    double real;
    if (pr::read_ini_real(field[2], real)) {
      doc.set(field[0], field[1], pr::IniValue{pr::ini_real_text(real), true});
    } else {
      doc.set(field[0], field[1], pr::IniValue{std::string(field[2]), false});
    }
  }
  check_round_trip(doc);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  for (bool truncated : {false, true}) {
    pr::IniDocument doc;
    int damaged = pr::parse_ini(bytes, truncated, doc);
    if (damaged < 0 || (truncated && damaged == 0)) std::abort();
    check_round_trip(doc);
  }
  store_fields(bytes);
  return 0;
}
