/*
 * Copies text while escaping what a terminal could act on. ASCII bytes are judged alone; a higher
 * byte goes through sequence_length, where 0 means the byte is escaped and decoding resumes at the
 * next one. The line-wise form cuts at line feeds and runs each piece through the same path.
 */
#include "engine/terminal_text.h"

namespace pr {
namespace {

void append_escaped(std::string& out, unsigned char c) {
  static const char* hex = "0123456789ABCDEF";
  out += "\\x";
  out += hex[c >> 4];
  out += hex[c & 15];
}

// Length of the valid UTF-8 sequence at s[i] (2 to 4), or 0.
std::size_t sequence_length(std::string_view s, std::size_t i) {
  unsigned char c = static_cast<unsigned char>(s[i]);
  // C0, C1 and F5 upwards could only start overlong forms or values past U+10FFFF.
  std::size_t len = c >= 0xC2 && c <= 0xDF ? 2 : c >= 0xE0 && c <= 0xEF ? 3
                    : c >= 0xF0 && c <= 0xF4                             ? 4
                                                                         : 0;
  if (len == 0 || i + len > s.size()) return 0;
  char32_t cp = c & (len == 2 ? 0x1F : len == 3 ? 0x0F : 0x07);
  for (std::size_t j = 1; j < len; ++j) {
    unsigned char b = static_cast<unsigned char>(s[i + j]);
    if ((b & 0xC0) != 0x80) return 0;
    cp = (cp << 6) | (b & 0x3F);
  }
  // Refuses overlong forms: E0 80 80 decodes to 0, below 0x800.
  if ((len == 3 && cp < 0x800) || (len == 4 && cp < 0x10000) || cp > 0x10FFFF) return 0;
  if (cp >= 0xD800 && cp <= 0xDFFF) return 0;
  return len;
}

}  // namespace

std::string terminal_text(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    if (c < 0x80) {
      if (c < 0x20 || c == 0x7F) {
        append_escaped(out, c);
      } else {
        out += static_cast<char>(c);
      }
      ++i;
      continue;
    }
    std::size_t len = sequence_length(text, i);
    // U+0080 to U+009F are C2 80 to C2 9F; testing len first guarantees that text[i + 1] exists.
    bool c1 = len == 2 && c == 0xC2 && static_cast<unsigned char>(text[i + 1]) < 0xA0;
    if (len == 0 || c1) {
      std::size_t n = c1 ? 2 : 1;
      for (std::size_t j = 0; j < n; ++j) append_escaped(out, static_cast<unsigned char>(text[i + j]));
      i += n;
      continue;
    }
    out.append(text.substr(i, len));
    i += len;
  }
  return out;
}

std::string terminal_lines(std::string_view text) {
  std::string out;
  while (!text.empty()) {
    std::size_t nl = text.find('\n');
    // Without a line feed nl is npos, so substr takes the whole rest.
    out += terminal_text(text.substr(0, nl));
    if (nl == std::string_view::npos) break;
    out += '\n';
    text.remove_prefix(nl + 1);
  }
  return out;
}

}  // namespace pr
