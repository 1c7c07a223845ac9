// The playback module: Qt Multimedia and what it brings are mapped only once a video is played.
#include "app/core/media/playback_module.h"

#include <QAudioOutput>
#include <QMediaPlayer>
#include <QObject>
#include <QVideoFrame>
#include <QVideoSink>

#include <memory>

namespace app {

namespace {

// A network player whose frames land in a sink the viewer paints.
class QtPlaybackEngine : public PlaybackEngine {
 public:
  // The callbacks capture this, so each connection names context_ as its receiver: when context_
  // is destroyed, the connections end before the player and the sink go.
  explicit QtPlaybackEngine(PlaybackEvents events) : events_(std::move(events)) {
    player_.setVideoSink(&sink_);
    player_.setAudioOutput(&audio_);
    QObject* c = &context_;
    QObject::connect(&sink_, &QVideoSink::videoFrameChanged, c, [this](const QVideoFrame& f) {
      // The picture is stored before changed() runs, so a listener that calls frame() from the
      // callback gets the new one.
      frame_ = f.toImage();
      changed();
    });
    QObject::connect(&player_, &QMediaPlayer::mediaStatusChanged, c, [this](QMediaPlayer::MediaStatus s) {
      // Loaded and buffered can both arrive for one video, and buffered can come back after a
      // stall; the flag lets ready fire once. A later load() does not reset it.
      if (!ready_ && (s == QMediaPlayer::LoadedMedia || s == QMediaPlayer::BufferedMedia)) {
        ready_ = true;
        if (events_.ready) events_.ready();
      }
      // The error signal below reports through the same callback, so a listener must cope with
      // more than one failed call.
      if (s == QMediaPlayer::InvalidMedia && events_.failed) events_.failed(player_.errorString());
      changed();
    });
    QObject::connect(&player_, &QMediaPlayer::errorOccurred, c, [this](QMediaPlayer::Error, const QString& text) {
      if (events_.failed) events_.failed(text);
    });
    QObject::connect(&player_, &QMediaPlayer::positionChanged, c, [this] { changed(); });
    QObject::connect(&player_, &QMediaPlayer::durationChanged, c, [this] { changed(); });
    QObject::connect(&player_, &QMediaPlayer::playbackStateChanged, c, [this] { changed(); });
  }
  void load(const QUrl& url) override { player_.setSource(url); }
  void play() override { player_.play(); }
  void pause() override { player_.pause(); }
  void seek(qint64 ms) override { player_.setPosition(ms); }
  [[nodiscard]] qint64 position() const override { return player_.position(); }
  [[nodiscard]] qint64 duration() const override { return player_.duration(); }
  [[nodiscard]] bool playing() const override { return player_.playbackState() == QMediaPlayer::PlayingState; }
  // Read from the media status and not from the playback state, so playing() and buffering() can
  // both be true while a started video waits for data.
  [[nodiscard]] bool buffering() const override {
    const QMediaPlayer::MediaStatus s = player_.mediaStatus();
    return s == QMediaPlayer::BufferingMedia || s == QMediaPlayer::LoadingMedia || s == QMediaPlayer::StalledMedia;
  }
  [[nodiscard]] bool isReady() const override { return ready_; }
  [[nodiscard]] QImage frame() const override { return frame_; }

 private:
  // A callback may be left empty; calling an empty std::function would throw.
  void changed() {
    if (events_.changed) events_.changed();
  }

  PlaybackEvents events_;
  QMediaPlayer player_;
  QVideoSink sink_;
  QAudioOutput audio_;
  QImage frame_;
  bool ready_ = false;
  // Last, so that it is destroyed first and its connections with it.
  QObject context_;
};

// The caller owns the engine and ends it through the virtual destructor of PlaybackEngine.
PlaybackEngine* createPlayer(PlaybackEvents events) { return new QtPlaybackEngine(std::move(events)); }

const PlaybackModule kModule{kPlaybackModuleVersion, &createPlayer};

}  // namespace

}  // namespace app

// C linkage keeps the exported symbol unmangled, so it can be looked up as kPlaybackModuleEntry;
// the two names must stay the same. The returned table is static and must not be deleted.
extern "C" Q_DECL_EXPORT const app::PlaybackModule* pobiMediaModule() { return &app::kModule; }
