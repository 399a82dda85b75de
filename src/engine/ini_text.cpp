#include "engine/ini_text.h"

#include <cmath>

#include "engine/number_text.h"

// The dialect written and read here:
//
//   [section]
//   real_key=2.5e+34
//   text_key="some text"
//
// Reals are written unquoted in their shortest form that reads back to the same double. Texts are
// written in double quotes with these escapes, so that no text can break a line or the quoting:
//   \\  backslash      \"  double quote     \n  line feed     \r  carriage return     \t  tab
//   \xHH  any other control byte, and any byte that is not part of valid UTF-8
// A file written by the game is therefore always plain UTF-8 text, one entry per line.
//
// The reader also takes what a person typing the file would write: unquoted values (taken
// verbatim, no escapes), spaces around the line and around '=', LF, CRLF or CR line ends, a UTF-8
// BOM, blank lines and comment lines starting with ';' or '#'. In a quoted value a backslash before
// any other character is kept as it is. Sections that appear twice are merged and the last value
// of a key wins. Keys before the first section header belong to the section with the empty name.
// Any other line, a line with a byte that is not valid UTF-8 or a control byte other than tab, and
// whatever lies beyond the size cap count as damage: those lines are dropped, the valid ones kept.
// A header that is damaged (or lacks a bracket) makes the keys up to the next readable header
// damage too: they belong to no section we can name, and must not land in the one before.

namespace pr {
namespace {

// Length of the valid UTF-8 sequence starting at s[i], or 0 when the bytes there are not one
// (overlong forms, surrogates and code points past U+10FFFF included).
std::size_t utf8_sequence(std::string_view s, std::size_t i) {
  auto byte = [&](std::size_t j) { return static_cast<unsigned char>(s[j]); };
  unsigned char c = byte(i);
  if (c < 0x80) return 1;
  std::size_t len;
  char32_t cp;
  if (c >= 0xC2 && c <= 0xDF) {
    len = 2;
    cp = c & 0x1F;
  } else if (c >= 0xE0 && c <= 0xEF) {
    len = 3;
    cp = c & 0x0F;
  } else if (c >= 0xF0 && c <= 0xF4) {
    len = 4;
    cp = c & 0x07;
  } else {
    return 0;
  }
  if (i + len > s.size()) return 0;
  for (std::size_t j = 1; j < len; ++j) {
    if ((byte(i + j) & 0xC0) != 0x80) return 0;
    cp = (cp << 6) | (byte(i + j) & 0x3F);
  }
  if ((len == 3 && cp < 0x800) || (len == 4 && cp < 0x10000) || cp > 0x10FFFF) return 0;
  if (cp >= 0xD800 && cp <= 0xDFFF) return 0;
  return len;
}

bool is_control(unsigned char c) { return c < 0x20 || c == 0x7F; }

// Plain text: valid UTF-8 with no control byte except tab.
bool is_clean_text(std::string_view s) {
  for (std::size_t i = 0; i < s.size();) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    if (c < 0x80) {
      if (is_control(c) && c != '\t') return false;
      ++i;
      continue;
    }
    std::size_t len = utf8_sequence(s, i);
    if (len == 0) return false;
    i += len;
  }
  return true;
}

bool is_blank(char c) { return c == ' ' || c == '\t'; }

std::string_view trim(std::string_view s) {
  while (!s.empty() && is_blank(s.front())) s.remove_prefix(1);
  while (!s.empty() && is_blank(s.back())) s.remove_suffix(1);
  return s;
}

void append_hex_escape(std::string& out, unsigned char c) {
  static const char* hex = "0123456789ABCDEF";
  out += "\\x";
  out += hex[c >> 4];
  out += hex[c & 15];
}

std::string quote_text(std::string_view s) {
  std::string out = "\"";
  for (std::size_t i = 0; i < s.size();) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    switch (c) {
      case '\\': out += "\\\\"; ++i; continue;
      case '"': out += "\\\""; ++i; continue;
      case '\n': out += "\\n"; ++i; continue;
      case '\r': out += "\\r"; ++i; continue;
      case '\t': out += "\\t"; ++i; continue;
      default: break;
    }
    if (c < 0x80) {
      if (is_control(c)) {
        append_hex_escape(out, c);
      } else {
        out += static_cast<char>(c);
      }
      ++i;
      continue;
    }
    std::size_t len = utf8_sequence(s, i);
    if (len == 0) {
      append_hex_escape(out, c);
      ++i;
    } else {
      out.append(s.substr(i, len));
      i += len;
    }
  }
  out += '"';
  return out;
}

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The text inside a quoted value, when v is one (an opening quote, the text, the closing quote);
// otherwise false and the value is taken verbatim.
bool unquote_text(std::string_view v, std::string& out) {
  if (v.empty() || v[0] != '"') return false;
  out.clear();
  std::size_t i = 1;
  while (i < v.size()) {
    char c = v[i];
    if (c == '"') return i + 1 == v.size();
    if (c == '\\' && i + 1 < v.size()) {
      char e = v[i + 1];
      switch (e) {
        case '\\': out += '\\'; i += 2; continue;
        case '"': out += '"'; i += 2; continue;
        case 'n': out += '\n'; i += 2; continue;
        case 'r': out += '\r'; i += 2; continue;
        case 't': out += '\t'; i += 2; continue;
        case 'x':
          if (i + 3 < v.size() && hex_digit(v[i + 2]) >= 0 && hex_digit(v[i + 3]) >= 0) {
            out += static_cast<char>(hex_digit(v[i + 2]) * 16 + hex_digit(v[i + 3]));
            i += 4;
            continue;
          }
          break;
        default: break;
      }
    }
    out += c;
    ++i;
  }
  return false;  // no closing quote
}

// Whether a line that is not a readable section header was still meant as one: it opens with a
// bracket (no key may), or it closes with one and holds no '=' (every key line has one).
bool meant_as_header(std::string_view line) {
  line = trim(line);
  return !line.empty() &&
         (line.front() == '[' || (line.back() == ']' && line.find('=') == std::string_view::npos));
}

}  // namespace

// A decimal number in full: optional sign, digits with an optional fraction, optional exponent.
// Anything else, and any number out of the range of a finite double, is not a real.
bool read_ini_real(std::string_view s, double& out) {
  std::size_t i = 0;
  auto digits = [&] {
    std::size_t start = i;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i;
    return i - start;
  };
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
  std::size_t mantissa = digits();
  if (i < s.size() && s[i] == '.') {
    ++i;
    mantissa += digits();
  }
  if (mantissa == 0) return false;
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    ++i;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    if (digits() == 0) return false;
  }
  if (i != s.size()) return false;
  // read_double, like from_chars, takes no leading plus.
  std::size_t from = s[0] == '+' ? 1 : 0;
  double value = 0;
  auto [end, ec] = read_double(s.data() + from, s.data() + s.size(), value);
  if (ec != std::errc() || end != s.data() + s.size() || !std::isfinite(value)) return false;
  out = value;
  return true;
}

std::string ini_real_text(double value) { return shortest_text(value); }

int parse_ini(std::string_view bytes, bool truncated, IniDocument& doc) {
  doc = IniDocument{};
  int damaged = 0;
  if (bytes.substr(0, 3) == "\xEF\xBB\xBF") bytes.remove_prefix(3);
  std::string current;    // the section of the lines that follow
  bool orphaned = false;  // after an unreadable header: the keys that follow belong to no section
  std::string text;
  while (!bytes.empty()) {
    // A line ends at LF, CRLF or a lone CR, whichever the editor that last saved it wrote.
    std::size_t end = bytes.find_first_of("\r\n");
    bool last = end == std::string_view::npos;
    std::string_view line = bytes.substr(0, last ? bytes.size() : end);
    bytes.remove_prefix(last ? bytes.size() : bytes.substr(end, 2) == "\r\n" ? end + 2 : end + 1);
    if (last && truncated) {
      ++damaged;  // cut off at the size cap
      break;
    }
    if (!is_clean_text(line)) {
      ++damaged;
      // Keys after a damaged header must not fall into the section before it.
      if (meant_as_header(line)) orphaned = true;
      continue;
    }
    line = trim(line);
    if (line.empty() || line[0] == ';' || line[0] == '#') continue;
    if (line.front() == '[' && line.back() == ']' && line.size() >= 2) {
      current = trim(line.substr(1, line.size() - 2));
      doc.section(current);
      orphaned = false;
      continue;
    }
    if (meant_as_header(line)) {
      ++damaged;
      orphaned = true;
      continue;
    }
    std::size_t eq = line.find('=');
    std::string_view key = eq == std::string_view::npos ? "" : trim(line.substr(0, eq));
    if (key.empty() || orphaned) {
      ++damaged;
      continue;
    }
    std::string_view raw = trim(line.substr(eq + 1));
    if (unquote_text(raw, text)) {
      doc.set(current, key, IniValue{text, false});
    } else {
      double ignored;
      doc.set(current, key, IniValue{std::string(raw), read_ini_real(raw, ignored)});
    }
  }
  if (truncated && damaged == 0) damaged = 1;
  return damaged;
}

std::string serialize_ini(const IniDocument& doc) {
  std::string out;
  auto write_keys = [&](const IniSection& s) {
    for (const std::string& key : s.order) {
      const IniValue& v = s.values.find(key)->second;
      out += key;
      out += '=';
      out += v.real ? v.text : quote_text(v.text);
      out += '\n';
    }
  };
  // Keys without a section have to come before the first header.
  auto global = doc.sections.find(std::string_view());
  if (global != doc.sections.end()) write_keys(global->second);
  // An unnamed section without keys (read from a bare "[]") still exists for the reader; with
  // nothing written for it, it would be gone at the next read. Its empty header keeps it.
  if (global != doc.sections.end() && global->second.order.empty()) out += "[]\n";
  // A first key that opens with U+FEFF would be read as the file's byte-order mark and lose it
  // (or turn into a header or a comment): a mark of our own goes first, and the reader drops
  // only that one.
  if (out.substr(0, 3) == "\xEF\xBB\xBF") out.insert(0, "\xEF\xBB\xBF");
  bool first = out.empty();
  for (const std::string& name : doc.order) {
    if (name.empty()) continue;
    if (!first) out += '\n';
    first = false;
    out += '[';
    out += name;
    out += "]\n";
    write_keys(doc.sections.find(name)->second);
  }
  return out;
}

bool storable_section(std::string_view name) {
  return is_clean_text(name) && name.find('\t') == std::string_view::npos && trim(name) == name;
}

bool storable_key(std::string_view key) {
  return !key.empty() && is_clean_text(key) && key.find('\t') == std::string_view::npos &&
         trim(key) == key && key.find('=') == std::string_view::npos && key[0] != '[' &&
         key[0] != ';' && key[0] != '#';
}

}  // namespace pr
