#pragma once
// A stored video played full-screen in the viewer frame with the app's own controls: play and
// pause, the played and remaining time, a scrub track that hides while the video plays, and a save
// action. Every load or playback failure of an attempt is reported once, without the link's query,
// and "Try again" asks for a fresh link.
#include "app/core/ui/media/media_viewer.h"

#include <QImage>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QUrl>
#include <QWidget>
#include <QCoroTask>

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace app {

class MediaScrubber;

// What the viewer needs of a video player; the app plays through the playback module (Qt Multimedia,
// loaded on first use), tests through a fake.
class VideoPlayback : public QObject {
  Q_OBJECT
 public:
  using QObject::QObject;
  // Starts loading; `ready` or `failed` follows.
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

 signals:
  void ready();
  // Loading or playback failed; the player's own description.
  void failed(const QString& description);
  // Position, state or picture changed.
  void changed();
};

// A player of the playback module; when the module cannot be loaded, every load fails with the
// reason. `moduleFile` is for tests.
[[nodiscard]] std::unique_ptr<VideoPlayback> moduleVideoPlayback(const char* moduleFile = nullptr);

using VideoPlaybackFactory = std::function<std::unique_ptr<VideoPlayback>()>;
// Replaceable (tests); by default moduleVideoPlayback().
VideoPlaybackFactory& videoPlaybackFactory();

// A video that would not load or play: what the crash report carries.
class VideoLoadFailure : public std::exception {
 public:
  VideoLoadFailure(const QString& url, const QString& error, std::optional<QString> description);
  [[nodiscard]] const char* what() const noexcept override { return text_.c_str(); }

 private:
  std::string text_;
};

using LinkFunction = std::function<QCoro::Task<QString>()>;

// Opens the video viewer; completes when it closes.
QCoro::Task<void> showVideoViewer(QWidget* context, std::optional<QString> caption, QString fileName,
                                  LinkFunction link, std::optional<QString> url = std::nullopt);

class VideoControlsBar;

class VideoViewerScreen : public QWidget {
  Q_OBJECT
 public:
  VideoViewerScreen(std::optional<QString> url, LinkFunction link, QString fileName, std::optional<QString> caption,
                    QWidget* parent = nullptr);
  ~VideoViewerScreen() override;

  [[nodiscard]] bool failed() const { return failed_; }
  [[nodiscard]] int attempt() const { return attempt_; }
  [[nodiscard]] VideoPlayback* player() const { return player_.get(); }
  [[nodiscard]] VideoControlsBar* controls() const { return controls_; }
  [[nodiscard]] MediaViewerShell* shell() const { return shell_; }
  void retry();

 protected:
  void resizeEvent(QResizeEvent*) override;
  void keyPressEvent(QKeyEvent* e) override;

 private:
  QCoro::Task<void> init();
  void fail(const QString& label, const QString& error, std::optional<QString> description);
  QCoro::Task<void> download(QWidget* button);
  void showState();

  std::optional<QString> url_;
  LinkFunction link_;
  QString fileName_;
  std::unique_ptr<VideoPlayback> player_;
  bool failed_ = false;
  bool downloading_ = false;
  bool reported_ = false;
  std::optional<QString> resolved_;
  int attempt_ = 0;
  MediaViewerShell* shell_;
  QWidget* body_;
  QWidget* ring_;
  ViewerWords* error_;
  VideoControlsBar* controls_ = nullptr;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

// The controls over the picture: the picture itself as one tap target that shows and hides them,
// and the panel with play and pause, the times and the scrub track.
class VideoControlsBar : public QWidget {
  Q_OBJECT
 public:
  explicit VideoControlsBar(VideoPlayback* player, QWidget* parent = nullptr);
  [[nodiscard]] bool shown() const { return shown_; }
  [[nodiscard]] bool scrubbing() const { return scrubbing_; }
  [[nodiscard]] bool hideArmed() const { return hide_.isActive(); }
  [[nodiscard]] MediaScrubber* scrubber() const { return scrubber_; }
  [[nodiscard]] QString playedText() const;
  [[nodiscard]] QString leftText() const;
  void toggleShown();
  void playPause();
  void scrubStart();
  void scrubTo(qint64 ms);
  QCoro::Task<void> seekTo(qint64 ms);

 protected:
  void paintEvent(QPaintEvent*) override;
  void resizeEvent(QResizeEvent*) override;
  void mouseReleaseEvent(QMouseEvent* e) override;

 private:
  void onPlayer();
  void armHide();
  void refresh();
  VideoPlayback* player_;
  bool shown_ = true;
  bool scrubbing_ = false;
  bool wasPlaying_ = false;
  std::optional<qint64> pending_;
  bool lastPlaying_ = false;
  QTimer hide_;
  QWidget* panel_;
  QAbstractButton* playButton_;
  QWidget* played_;
  QWidget* left_;
  MediaScrubber* scrubber_;
  QWidget* buffering_;
};

}  // namespace app
