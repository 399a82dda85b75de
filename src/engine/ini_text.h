#pragma once
// The INI dialect of the saves as text, without files: the document a file holds, how its bytes
// are read (damage counted, never fatal) and written, and which names and values it can hold.
// Every INI store (the data directory's files, the browser's storage) reads and writes through it.
#include <cstddef>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace pr {

// Files larger than this are not save files; whatever lies past it is treated as damage.
inline constexpr std::size_t kMaxIniBytes = 16u << 20;

// One stored value: the text as it stands in the file, and whether it is written unquoted.
struct IniValue {
  std::string text;
  bool real = false;
  bool operator==(const IniValue&) const = default;
};

// The keys of one section in the order they were first seen or created.
struct IniSection {
  std::vector<std::string> order;
  std::map<std::string, IniValue, std::less<>> values;
};

// A whole INI file in memory, with sections in the order they were first seen or created.
struct IniDocument {
  std::vector<std::string> order;
  std::map<std::string, IniSection, std::less<>> sections;

  const IniValue* find(std::string_view section, std::string_view key) const {
    auto s = sections.find(section);
    if (s == sections.end()) return nullptr;
    auto k = s->second.values.find(key);
    return k == s->second.values.end() ? nullptr : &k->second;
  }

  IniSection& section(std::string_view name) {
    auto s = sections.find(name);
    if (s != sections.end()) return s->second;
    order.emplace_back(name);
    return sections[std::string(name)];
  }

  // Returns true when the stored value changed.
  bool set(std::string_view section_name, std::string_view key, IniValue value) {
    IniSection& s = section(section_name);
    auto k = s.values.find(key);
    if (k == s.values.end()) {
      s.order.emplace_back(key);
      s.values.emplace(std::string(key), std::move(value));
      return true;
    }
    if (k->second == value) return false;
    k->second = std::move(value);
    return true;
  }

  // Returns true when the key was there.
  bool erase(std::string_view section_name, std::string_view key) {
    auto s = sections.find(section_name);
    if (s == sections.end()) return false;
    auto k = s->second.values.find(key);
    if (k == s->second.values.end()) return false;
    s->second.values.erase(k);
    auto& order = s->second.order;
    for (auto it = order.begin(); it != order.end(); ++it) {
      if (*it == key) {
        order.erase(it);
        break;
      }
    }
    return true;
  }
};

// Parses a file's bytes (truncated: cut off at kMaxIniBytes); returns the number of damaged
// lines dropped.
int parse_ini(std::string_view bytes, bool truncated, IniDocument& doc);

// The document as the game writes it: keys without a section first, then each section.
std::string serialize_ini(const IniDocument& doc);

// A decimal number in full, within the range of a finite double; the grammar of an unquoted real.
bool read_ini_real(std::string_view s, double& out);

// A real as it is stored: the shortest text that reads back as the same double.
std::string ini_real_text(double value);

// Names come from the game's code; one that could not be read back as the same name (or would
// read as another kind of line) is refused rather than written.
bool storable_section(std::string_view name);
// The same for a key.
bool storable_key(std::string_view key);

}  // namespace pr
