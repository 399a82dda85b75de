#pragma once
// The small interfaces through which the game talks to the device. Each backend
// (headless, desktop, later the browser) supplies an implementation of each.
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "engine/assets.h"

namespace pr {

// Playback of the named sound cues.
class Sound {
 public:
  virtual ~Sound() = default;
  // Starts a sound; returns a voice handle for the setters, or -1 when nothing plays.
  virtual int play(SoundId sound, int priority, bool loop) = 0;
  virtual bool is_playing(SoundId sound) const = 0;
  virtual void set_pitch(int voice, double pitch) = 0;
  virtual void set_gain(int voice, double gain) = 0;
  // Silences every voice (the player turned sound off).
  virtual void stop_all() = 0;
};

// Key-value storage in INI form: one file opened, edited and closed within a handler.
class IniStore {
 public:
  virtual ~IniStore() = default;
  virtual void open(std::string_view file) = 0;
  virtual bool section_exists(std::string_view section) const = 0;
  virtual bool key_exists(std::string_view section, std::string_view key) const = 0;
  virtual double read_real(std::string_view section, std::string_view key, double def) const = 0;
  virtual std::string read_string(std::string_view section, std::string_view key,
                                  std::string_view def) const = 0;
  virtual void write_real(std::string_view section, std::string_view key, double value) = 0;
  virtual void write_string(std::string_view section, std::string_view key,
                            std::string_view value) = 0;
  virtual void key_delete(std::string_view section, std::string_view key) = 0;
  // Writes the file back when anything changed.
  virtual void close() = 0;
  virtual bool file_exists(std::string_view file) const = 0;
};

// An asynchronous reply of the ad network or the social client.
struct AsyncReply {
  std::map<std::string, double> values;  // the game reads "id"
};

// The video-ad network.
class VideoAds {
 public:
  virtual ~VideoAds() = default;
  virtual void init(std::string_view app, std::string_view zone, std::string_view rewarded_zone) = 0;
  virtual bool video_available() = 0;
  virtual bool rewarded_available(std::string_view zone) = 0;
  virtual void show(std::string_view zone) = 0;
};

// The interstitial-ad network.
class InterstitialAds {
 public:
  virtual ~InterstitialAds() = default;
  virtual void init(std::string_view unit) = 0;
  virtual void load() = 0;
  virtual std::string status() = 0;
  virtual void show() = 0;
};

// The social network's feed dialog.
class Social {
 public:
  virtual ~Social() = default;
  virtual void init() = 0;
  virtual void feed_dialog(const std::map<std::string, std::string>& fields) = 0;
};

// The system browser.
class Browser {
 public:
  virtual ~Browser() = default;
  virtual void open_url(std::string_view url) = 0;
};

// The debug log.
class Log {
 public:
  virtual ~Log() = default;
  virtual void line(std::string_view text) = 0;
};

// The settings supplied with the build, as the platform read them: the advertisement
// identifiers and the web addresses of the sharing. Plain texts; the game checks their forms.
struct BuildSettings {
  std::string AppId, ZoneId, ZoneId2, ZoneId3, InterstitialUnit;
  std::string PostPicture, PostLink, MakerPage, TweetEndpoint;
};

// Percent-encoding of a text for a web address (RFC 3986 unreserved characters kept).
std::string percent_encode(std::string_view text);

}  // namespace pr
