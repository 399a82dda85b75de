#include "platform/web/web_store.h"

#include <emscripten.h>

#include <cstdlib>

#include "engine/ini_text.h"

namespace pr {

namespace {

// The key's text as UTF-8 in a malloc'd buffer (its length in *length), or null when the key
// is not there or the storage cannot be read (a browser with storage turned off).
EM_JS(char*, js_storage_get, (const char* key, int* length), {
  let text = null;
  try { text = window.localStorage.getItem(UTF8ToString(key)); } catch (e) { text = null; }
  if (text === null) return 0;
  const n = lengthBytesUTF8(text);
  const p = _malloc(n + 1);
  stringToUTF8(text, p, n + 1);
  HEAP32[length >> 2] = n;
  return p;
});

// Writes the key with one setItem, so the stored text is the old one or the new one, never a
// mix. Returns 0 on success, 1 when the storage is full, 2 when it cannot be written at all.
EM_JS(int, js_storage_set, (const char* key, const char* text, int length), {
  try {
    window.localStorage.setItem(UTF8ToString(key), UTF8ToString(text, length));
    return 0;
  } catch (e) {
    return e && (e.name === "QuotaExceededError" || e.code === 22) ? 1 : 2;
  }
});

EM_JS(void, js_storage_clear, (const char* prefix), {
  try {
    const p = UTF8ToString(prefix), s = window.localStorage, doomed = [];
    for (let i = 0; i < s.length; ++i) if (s.key(i).startsWith(p)) doomed.push(s.key(i));
    for (const k of doomed) s.removeItem(k);
  } catch (e) { /* no storage: nothing to clear */ }
});

class WebBytes final : public FileBytesStore {
 public:
  explicit WebBytes(std::string prefix) : prefix_(std::move(prefix)) {}

  Read read(std::string_view name) override {
    Read r;
    int length = 0;
    char* p = js_storage_get(key(name).c_str(), &length);
    if (!p) return r;
    r.present = true;
    size_t n = static_cast<size_t>(length);
    r.truncated = n > kMaxIniBytes;
    r.bytes.assign(p, r.truncated ? kMaxIniBytes : n);
    std::free(p);
    return r;
  }
  std::string replace_blocked(std::string_view) override { return {}; }
  std::string replace(std::string_view name, std::string_view text) override {
    std::string t(text);
    switch (js_storage_set(key(name).c_str(), t.c_str(), static_cast<int>(t.size()))) {
      case 0: return {};
      case 1: return "the browser's storage is full";
      default: return "the browser's storage cannot be written";
    }
  }
  std::string keep_copy(std::string_view name, std::string_view copy_name) override {
    Read r = read(name);
    if (!r.present) return "there is no " + std::string(name) + " to copy";
    return replace(copy_name, r.bytes);
  }
  bool exists(std::string_view name) override { return read(name).present; }

 private:
  std::string key(std::string_view name) const { return prefix_ + std::string(name); }
  std::string prefix_;
};

}  // namespace

std::unique_ptr<FileBytesStore> make_web_bytes(const std::string& prefix) {
  return std::make_unique<WebBytes>(prefix);
}

std::unique_ptr<IniStore> make_web_store(const std::string& prefix, Log& log) {
  return std::make_unique<IniTextStore>(make_web_bytes(prefix), &log);
}

void clear_web_storage(const std::string& prefix) { js_storage_clear(prefix.c_str()); }

}  // namespace pr
