#pragma once
// What the playback module (Qt Multimedia) hands the App library: a network video player that
// reports through plain callbacks, so neither side needs the other's meta-objects. Both sides are
// built together; the version only guards against a module left over from another build.
#include <QImage>
#include <QString>
#include <QUrl>

#include <functional>

namespace app {

inline constexpr int kPlaybackModuleVersion = 1;
inline constexpr const char* kPlaybackModuleFile = "libPobiMedia.so";
inline constexpr const char* kPlaybackModuleEntry = "pobiMediaModule";

// Called on the UI thread; never once the player is being destroyed.
struct PlaybackEvents {
  std::function<void()> ready;
  std::function<void(const QString& description)> failed;
  std::function<void()> changed;  // position, state or picture
};

class PlaybackEngine {
 public:
  virtual ~PlaybackEngine() = default;
  virtual void load(const QUrl& url) = 0;
  virtual void play() = 0;
  virtual void pause() = 0;
  virtual void seek(qint64 ms) = 0;
  [[nodiscard]] virtual qint64 position() const = 0;
  [[nodiscard]] virtual qint64 duration() const = 0;
  [[nodiscard]] virtual bool playing() const = 0;
  [[nodiscard]] virtual bool buffering() const = 0;
  [[nodiscard]] virtual bool isReady() const = 0;
  [[nodiscard]] virtual QImage frame() const = 0;
};

struct PlaybackModule {
  int version;
  PlaybackEngine* (*createPlayer)(PlaybackEvents events);
};

}  // namespace app
