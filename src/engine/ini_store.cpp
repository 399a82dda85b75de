/*
 * Keeps one INI file open at a time and works on an in-memory copy of it. Opening a file reads its
 * bytes and parses them only when they differ from those last seen; reads and edits then touch
 * just the parsed document, and closing writes it out if anything changed. The parsed copies stay
 * cached by file name between opens, so edits survive a failed write. Without an open file, reads
 * give their defaults and edits do nothing.
 */
#include "engine/ini_store.h"

#include <utility>

#include "engine/saturate.h"

namespace pr {

IniTextStore::IniTextStore(std::unique_ptr<FileBytesStore> bytes, Log* log)
    : bytes_(std::move(bytes)), log_(log) {}

// Saves the file still open, so the log and the failure record must still be alive here. close()
// swallows exceptions, so none leaves the destructor.
IniTextStore::~IniTextStore() { close(); }

void IniTextStore::open(std::string_view file) {
  // Saves the previous file first; when the same file is reopened, the read below then sees its
  // latest edits.
  close();
  try {
    FileBytesStore::Read disk = bytes_->read(file);
    auto it = files_.find(file);
    if (it == files_.end()) it = files_.emplace(std::string(file), CachedFile{}).first;
    CachedFile& cached = it->second;
    if (cached.disk != disk) {
      // Taken before the reset below wipes the old state, so a file that stays unreadable is
      // logged once, not at every open.
      bool fresh_unreadable = !disk.readable && cached.disk.readable;
      // Bytes that differ from the last seen replace the whole entry, including edits a failed
      // write had left in it.
      cached = CachedFile{};
      cached.damaged_lines = parse_ini(disk.bytes, disk.truncated, cached.doc);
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
    // Map nodes do not move, so this pointer stays valid while other files are added.
    current_ = &cached;
    current_name_ = file;
    dirty_ = false;
  } catch (...) {
    // Out of memory on a monstrous file: forget it and start empty rather than fail the game.
    if (auto it = files_.find(file); it != files_.end()) files_.erase(it);
    current_ = nullptr;
  }
}

bool IniTextStore::section_exists(std::string_view section) const {
  return current_ && current_->doc.sections.count(section) > 0;
}

bool IniTextStore::key_exists(std::string_view section, std::string_view key) const {
  return current_ && current_->doc.find(section, key) != nullptr;
}

double IniTextStore::read_real(std::string_view section, std::string_view key, double def) const {
  const IniValue* v = current_ ? current_->doc.find(section, key) : nullptr;
  double value;
  // Only the text counts, not how it was stored: a quoted "2.5e1" reads as 25, while "12abc" gives
  // def.
  return v && read_ini_real(v->text, value) ? value : def;
}

std::string IniTextStore::read_string(std::string_view section, std::string_view key,
                                      std::string_view def) const {
  const IniValue* v = current_ ? current_->doc.find(section, key) : nullptr;
  return v ? v->text : std::string(def);
}

bool IniTextStore::storable(std::string_view section, std::string_view key) const {
  if (storable_section(section) && storable_key(key)) return true;
  if (log_) log_->line(current_name_ + ": refused to store the unusable key '" + std::string(key) +
                       "' of section '" + std::string(section) + "'");
  return false;
}

void IniTextStore::write_real(std::string_view section, std::string_view key, double value) {
  if (!current_ || !storable(section, key)) return;
  // set() reports false for an equal value, so storing the same number again causes no rewrite at
  // close.
  if (current_->doc.set(section, key, IniValue{ini_real_text(saturate(value)), true})) {
    dirty_ = true;
  }
}

void IniTextStore::write_string(std::string_view section, std::string_view key,
                                std::string_view value) {
  if (!current_ || !storable(section, key)) return;
  if (current_->doc.set(section, key, IniValue{std::string(value), false})) dirty_ = true;
}

void IniTextStore::key_delete(std::string_view section, std::string_view key) {
  // The section stays even when its last key goes, and its header is still written.
  if (current_ && current_->doc.erase(section, key)) dirty_ = true;
}

void IniTextStore::close() {
  CachedFile* f = current_;
  current_ = nullptr;
  // Edits left by a failed write are retried even when this session changed nothing.
  if (!f || !(dirty_ || f->unsaved)) return;
  dirty_ = false;
  const std::string& name = current_name_;
  try {
    // A file that could not be read is never written over: its content would be lost unseen.
    std::string error = f->disk.readable ? bytes_->replace_blocked(name)
                                         : "it could not be read, so it is left untouched";
    if (error.empty() && f->damaged_lines > 0 && f->disk.present && !f->bad_kept) {
      // Keep the evidence before the rewrite drops the damaged lines for good.
      f->bad_kept = true;
      const std::string bad = name + ".bad";
      // Without a slash, npos + 1 wraps to 0 and the whole name is shown; "saves/a.ini.bad" shows
      // as "a.ini.bad".
      const std::string shown = bad.substr(bad.find_last_of('/') + 1);
      std::string copy_error = bytes_->keep_copy(name, bad);
      if (log_) {
        if (!copy_error.empty()) {
          log_->line(name + " is damaged and could not be copied to " + shown + ": " +
                     copy_error);
        } else {
          log_->line(name + " is damaged (" + std::to_string(f->damaged_lines) +
                     " bad lines dropped); the damaged file is kept as " + shown);
        }
      }
    }
    std::string text = serialize_ini(f->doc);
    if (error.empty()) error = bytes_->replace(name, text);
    if (!error.empty()) {
      // Keep the edits in memory; the next close tries again.
      f->unsaved = true;
      if (!write_failing_ && log_) log_->line("Could not write " + name + ": " + error);
      write_failing_ = true;
      if (failures_) {
        ++failures_->count;
        failures_->last = name + ": " + error;
        failures_->failing = true;
      }
      return;
    }
    // Remembers the written bytes as the disk's content, so the next open finds them equal and
    // skips parsing.
    f->disk = FileBytesStore::Read{true, true, true, false, std::move(text)};
    f->damaged_lines = 0;
    f->bad_kept = false;
    f->unsaved = false;
    write_failing_ = false;
    // The count and last reason stay as a record; only the current state clears.
    if (failures_) failures_->failing = false;
  } catch (...) {
    f->unsaved = true;
  }
}

// Asks the byte store, not the cache: a new file does not exist until its first successful close.
bool IniTextStore::file_exists(std::string_view file) const { return bytes_->exists(file); }

}  // namespace pr
