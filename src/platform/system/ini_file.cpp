#include "platform/system/ini_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <system_error>
#include <utility>
#include <vector>

#include "engine/saturate.h"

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

// Files larger than this are not save files; whatever lies past it is treated as damage.
constexpr std::size_t kMaxFileBytes = 16u << 20;

// One stored value: the text as it stands in the file, and whether it is written unquoted.
struct Value {
  std::string text;
  bool real = false;
  bool operator==(const Value&) const = default;
};

// The keys of one section in the order they were first seen or created.
struct Section {
  std::vector<std::string> order;
  std::map<std::string, Value, std::less<>> values;
};

// A whole INI file in memory, with sections in the order they were first seen or created.
struct Document {
  std::vector<std::string> order;
  std::map<std::string, Section, std::less<>> sections;

  const Value* find(std::string_view section, std::string_view key) const {
    auto s = sections.find(section);
    if (s == sections.end()) return nullptr;
    auto k = s->second.values.find(key);
    return k == s->second.values.end() ? nullptr : &k->second;
  }

  Section& section(std::string_view name) {
    auto s = sections.find(name);
    if (s != sections.end()) return s->second;
    order.emplace_back(name);
    return sections[std::string(name)];
  }

  // Returns true when the stored value changed.
  bool set(std::string_view section_name, std::string_view key, Value value) {
    Section& s = section(section_name);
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

// A decimal number in full: optional sign, digits with an optional fraction, optional exponent.
// Anything else, and any number out of the range of a finite double, is not a real.
bool parse_real(std::string_view s, double& out) {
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
  // from_chars takes no leading plus.
  std::size_t from = s[0] == '+' ? 1 : 0;
  double value = 0;
  auto [end, ec] = std::from_chars(s.data() + from, s.data() + s.size(), value);
  if (ec != std::errc() || end != s.data() + s.size() || !std::isfinite(value)) return false;
  out = value;
  return true;
}

std::string format_real(double value) {
  char buffer[64];
  auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
  if (ec != std::errc()) return "0";
  return std::string(buffer, end);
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

// Parses a file's bytes; returns the number of damaged lines dropped.
int parse_document(std::string_view bytes, bool truncated, Document& doc) {
  doc = Document{};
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
      doc.set(current, key, Value{text, false});
    } else {
      double ignored;
      doc.set(current, key, Value{std::string(raw), parse_real(raw, ignored)});
    }
  }
  if (truncated && damaged == 0) damaged = 1;
  return damaged;
}

std::string serialize(const Document& doc) {
  std::string out;
  auto write_keys = [&](const Section& s) {
    for (const std::string& key : s.order) {
      const Value& v = s.values.find(key)->second;
      out += key;
      out += '=';
      out += v.real ? v.text : quote_text(v.text);
      out += '\n';
    }
  };
  // Keys without a section have to come before the first header.
  auto global = doc.sections.find(std::string_view());
  if (global != doc.sections.end()) write_keys(global->second);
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

// Names come from the game's code; one that could not be read back as the same name (or would
// read as another kind of line) is refused rather than written.
bool storable_section(std::string_view name) {
  return is_clean_text(name) && name.find('\t') == std::string_view::npos && trim(name) == name;
}

bool storable_key(std::string_view key) {
  return !key.empty() && is_clean_text(key) && key.find('\t') == std::string_view::npos &&
         trim(key) == key && key.find('=') == std::string_view::npos && key[0] != '[' &&
         key[0] != ';' && key[0] != '#' && key.substr(0, 3) != "\xEF\xBB\xBF";
}

// What a read of the file found.
struct FileBytes {
  bool present = false;
  bool readable = true;
  bool regular = true;  // false: a directory, a pipe, a device... never opened, never replaced
  bool truncated = false;
  std::string bytes;
  bool operator==(const FileBytes&) const = default;
};

std::string errno_text(int error) { return std::generic_category().message(error); }

FileBytes read_capped(const std::filesystem::path& path) {
  FileBytes f;
  // Only a regular file is opened: opening a pipe would wait for a writer forever, and opening a
  // device may do anything. The open cannot block either, and the descriptor is checked again in
  // case the name was replaced in between.
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) {
    if (errno != ENOENT && errno != ENOTDIR) {
      f.present = true;
      f.readable = false;
    }
    return f;
  }
  f.present = true;
  f.regular = S_ISREG(st.st_mode);
  int fd = f.regular ? ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY) : -1;
  if (fd >= 0 && ::fstat(fd, &st) == 0) f.regular = S_ISREG(st.st_mode);
  if (fd < 0 || !f.regular) {
    if (fd >= 0) ::close(fd);
    f.readable = false;
    return f;
  }
  char buffer[65536];
  while (true) {
    ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0) {
      if (errno == EINTR) continue;
      f.readable = false;
      f.bytes.clear();
      break;
    }
    if (n == 0) break;
    std::size_t room = kMaxFileBytes - f.bytes.size();
    if (static_cast<std::size_t>(n) > room) {
      f.bytes.append(buffer, room);
      f.truncated = true;
      break;
    }
    f.bytes.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(fd);
  return f;
}

bool write_all(int fd, std::string_view data) {
  while (!data.empty()) {
    ssize_t n = ::write(fd, data.data(), data.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

// The file a write of path replaces: path itself, or the end of its chain of symbolic links (a
// player may link the save into a synced folder, and the link must stay a link).
struct WriteTarget {
  std::filesystem::path path;
  int mode = -1;  // the permission bits to keep, or -1 for a new file
};

// Finds where a write of path goes; returns why it cannot go anywhere, or an empty text.
std::string resolve_target(const std::filesystem::path& path, WriteTarget& target) {
  target = WriteTarget{path};
  for (int links = 0; links < 40; ++links) {
    struct stat st {};
    if (::lstat(target.path.c_str(), &st) != 0) {
      return errno == ENOENT ? std::string() : errno_text(errno);  // absent: a new file
    }
    if (S_ISREG(st.st_mode)) {
      target.mode = static_cast<int>(st.st_mode & 07777);
      return {};
    }
    if (!S_ISLNK(st.st_mode)) return "not a regular file, so it is left untouched";
    std::error_code ec;
    std::filesystem::path link = std::filesystem::read_symlink(target.path, ec);
    if (ec) return ec.message();
    target.path = link.is_absolute() ? link : target.path.parent_path() / link;
  }
  return errno_text(ELOOP);
}

// Replaces the target by a new file holding text: written beside it, synced, then renamed over
// it, so that a crash at any moment leaves either the old file or the new one, whole. On failure
// the old file is untouched and the reason is returned; on success an empty text.
std::string replace_file(const WriteTarget& target, std::string_view text) {
  std::filesystem::path tmp = target.path;
  tmp += ".tmp";
  // A leftover of a crash is removed; whatever cannot be removed makes the exclusive create
  // fail, so nothing already standing there (a pipe, a link) is ever opened.
  ::unlink(tmp.c_str());
  int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (fd < 0) return errno_text(errno);
  bool ok = (target.mode < 0 || ::fchmod(fd, static_cast<mode_t>(target.mode)) == 0) &&
            write_all(fd, text) && ::fsync(fd) == 0;
  int error = ok ? 0 : errno;
  if (::close(fd) != 0 && ok) {
    ok = false;
    error = errno;
  }
  if (ok && ::rename(tmp.c_str(), target.path.c_str()) != 0) {
    ok = false;
    error = errno;
  }
  if (!ok) {
    ::unlink(tmp.c_str());
    return errno_text(error);
  }
  // Make the rename itself durable; a failure here no longer endangers either file.
  std::filesystem::path dir = target.path.parent_path();
  int dir_fd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir_fd >= 0) {
    ::fsync(dir_fd);
    ::close(dir_fd);
  }
  return {};
}

// Copies the damaged file aside before a rewrite drops its damaged lines; returns why it could
// not, or an empty text. Only a regular file (or none) is overwritten: opening a pipe there to
// write would wait for a reader forever.
std::string keep_bad_copy(const std::filesystem::path& from, const std::filesystem::path& to) {
  struct stat st {};
  if (::lstat(to.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) return "not a regular file";
  std::error_code ec;
  std::filesystem::copy_file(from, to, std::filesystem::copy_options::overwrite_existing, ec);
  return ec ? ec.message() : std::string();
}

// A file as last seen on disk (or last written), with its parsed content and pending edits.
struct CachedFile {
  FileBytes disk;
  Document doc;
  int damaged_lines = 0;
  bool bad_kept = false;  // the damaged content has been copied aside
  bool unsaved = false;   // edits a failed write could not store yet
};

}  // namespace

// The cached files and which one is open.
struct IniFileStore::State {
  // The file is read again at every open and compared with the copy kept here: a byte compare is
  // cheap for a save file and, unlike size and time stamps, never misses a change made within the
  // same clock tick. Parsing is skipped when nothing changed.
  std::map<std::string, CachedFile, std::less<>> files;
  CachedFile* current = nullptr;
  std::string current_name;
  bool dirty = false;
  bool write_failing = false;  // logged once until a write succeeds again
};

IniFileStore::IniFileStore(std::filesystem::path dir, Log* log)
    : dir_(std::move(dir)), log_(log), state_(std::make_unique<State>()) {}

IniFileStore::~IniFileStore() { close(); }

void IniFileStore::open(std::string_view file) {
  close();
  try {
    FileBytes disk = read_capped(dir_ / file);
    auto it = state_->files.find(file);
    if (it == state_->files.end()) {
      it = state_->files.emplace(std::string(file), CachedFile{}).first;
    }
    CachedFile& cached = it->second;
    if (cached.disk != disk) {
      bool fresh_unreadable = !disk.readable && cached.disk.readable;
      cached = CachedFile{};
      cached.damaged_lines = parse_document(disk.bytes, disk.truncated, cached.doc);
      if (!disk.readable) {
        cached.damaged_lines = 1;
        if (fresh_unreadable && log_) {
          log_->line(std::string(file) + (disk.regular ? " could not be read"
                                                       : " is not a regular file; the game starts "
                                                         "without it and leaves it untouched"));
        }
      }
      cached.disk = std::move(disk);
    }
    state_->current = &cached;
    state_->current_name = file;
    state_->dirty = false;
  } catch (...) {
    // Out of memory on a monstrous file: forget it and start empty rather than fail the game.
    if (auto it = state_->files.find(file); it != state_->files.end()) state_->files.erase(it);
    state_->current = nullptr;
  }
}

bool IniFileStore::section_exists(std::string_view section) const {
  const CachedFile* f = state_->current;
  return f && f->doc.sections.count(section) > 0;
}

bool IniFileStore::key_exists(std::string_view section, std::string_view key) const {
  const CachedFile* f = state_->current;
  return f && f->doc.find(section, key) != nullptr;
}

double IniFileStore::read_real(std::string_view section, std::string_view key, double def) const {
  const CachedFile* f = state_->current;
  const Value* v = f ? f->doc.find(section, key) : nullptr;
  double value;
  return v && parse_real(v->text, value) ? value : def;
}

std::string IniFileStore::read_string(std::string_view section, std::string_view key,
                                      std::string_view def) const {
  const CachedFile* f = state_->current;
  const Value* v = f ? f->doc.find(section, key) : nullptr;
  return v ? v->text : std::string(def);
}

void IniFileStore::write_real(std::string_view section, std::string_view key, double value) {
  if (!state_->current) return;
  if (!storable_section(section) || !storable_key(key)) {
    if (log_) log_->line(state_->current_name + ": refused to store the unusable key '" +
                         std::string(key) + "' of section '" + std::string(section) + "'");
    return;
  }
  if (state_->current->doc.set(section, key, Value{format_real(saturate(value)), true})) state_->dirty = true;
}

void IniFileStore::write_string(std::string_view section, std::string_view key,
                                std::string_view value) {
  if (!state_->current) return;
  if (!storable_section(section) || !storable_key(key)) {
    if (log_) log_->line(state_->current_name + ": refused to store the unusable key '" +
                         std::string(key) + "' of section '" + std::string(section) + "'");
    return;
  }
  if (state_->current->doc.set(section, key, Value{std::string(value), false})) {
    state_->dirty = true;
  }
}

void IniFileStore::key_delete(std::string_view section, std::string_view key) {
  if (state_->current && state_->current->doc.erase(section, key)) state_->dirty = true;
}

void IniFileStore::close() {
  CachedFile* f = state_->current;
  state_->current = nullptr;
  if (!f || !(state_->dirty || f->unsaved)) return;
  state_->dirty = false;
  const std::string& name = state_->current_name;
  try {
    std::filesystem::path path = dir_ / name;
    // A file that could not be read is never written over: its content would be lost unseen.
    WriteTarget target;
    std::string error = f->disk.readable ? resolve_target(path, target)
                                         : "it could not be read, so it is left untouched";
    if (error.empty() && f->damaged_lines > 0 && f->disk.present && !f->bad_kept) {
      // Keep the evidence before the rewrite drops the damaged lines for good.
      f->bad_kept = true;
      std::filesystem::path bad = path;
      bad += ".bad";
      std::string copy_error = keep_bad_copy(path, bad);
      if (log_) {
        if (!copy_error.empty()) {
          log_->line(name + " is damaged and could not be copied to " + bad.filename().string() +
                     ": " + copy_error);
        } else {
          log_->line(name + " is damaged (" + std::to_string(f->damaged_lines) +
                     " bad lines dropped); the damaged file is kept as " +
                     bad.filename().string());
        }
      }
    }
    std::string text = serialize(f->doc);
    if (error.empty()) error = replace_file(target, text);
    if (!error.empty()) {
      // Keep the edits in memory; the next close tries again.
      f->unsaved = true;
      if (!state_->write_failing && log_) log_->line("Could not write " + name + ": " + error);
      state_->write_failing = true;
      return;
    }
    f->disk = FileBytes{true, true, true, false, std::move(text)};
    f->damaged_lines = 0;
    f->bad_kept = false;
    f->unsaved = false;
    state_->write_failing = false;
  } catch (...) {
    f->unsaved = true;
  }
}

bool IniFileStore::file_exists(std::string_view file) const {
  std::error_code ec;
  return std::filesystem::exists(dir_ / file, ec);
}

std::optional<DataDirLock> DataDirLock::acquire(const std::filesystem::path& dir,
                                                Failure* failure) {
  auto fail = [&](bool held, std::string reason) -> std::optional<DataDirLock> {
    if (failure) *failure = Failure{held, std::move(reason)};
    return std::nullopt;
  };
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  std::filesystem::path lock_path = dir / ".lock";
  int fd = ::open(lock_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NONBLOCK | O_NOFOLLOW, 0644);
  if (fd < 0) return fail(false, errno_text(errno));
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return fail(false, ".lock is not a regular file");
  }
  // flock locks belong to the open file description, so a second open in this same process
  // conflicts too, and the kernel drops the lock with the last descriptor when the process ends.
  while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    if (errno == EINTR) continue;
    int error = errno;
    ::close(fd);
    return error == EWOULDBLOCK ? fail(true, {}) : fail(false, errno_text(error));
  }
  // The lock file may stand from an earlier run in a directory that has since become read-only:
  // make sure a save could be created here before the game starts playing.
  std::string probe = (dir / ".write-test-XXXXXX").string();
  int probe_fd = ::mkstemp(probe.data());
  if (probe_fd < 0) {
    std::string reason = errno_text(errno);
    ::close(fd);
    return fail(false, reason);
  }
  ::close(probe_fd);
  ::unlink(probe.c_str());
  return DataDirLock(fd);
}

DataDirLock::DataDirLock(DataDirLock&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}

DataDirLock& DataDirLock::operator=(DataDirLock&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = std::exchange(other.fd_, -1);
  }
  return *this;
}

DataDirLock::~DataDirLock() {
  if (fd_ >= 0) ::close(fd_);  // closing the last descriptor releases the lock
}

}  // namespace pr
