/*
 * Plays one video over the whole screen, with a bar to control it. The screen gets a link, makes a
 * player through videoPlaybackFactory(), connects to its signals and only then loads; at ready it
 * puts picture and bar into body_ and starts playback. From then on the player is the shared
 * state: picture and bar hold plain pointers to it and redraw from it at its changed signal. A
 * failure puts the error words in their place, and its retry button drops player, picture and bar
 * before init() runs again.
 */
#include "app/core/ui/media/video_viewer.h"

#include "app/core/i18n/ui_texts.h"
#include "app/core/media/playback_module.h"
#include "app/core/media/share_out.h"
#include "app/core/modules/lazy_module.h"
#include "app/core/net/error_text.h"
#include "app/core/support/crash_reporting.h"
#include "app/core/theme/app_theme.h"
#include "app/core/theme/app_type.h"
#include "app/core/ui/feedback/app_feedback.h"
#include "app/core/ui/media/media_scrubber.h"
#include "app/core/ui/media/viewer_rules.h"
#include "app/core/ui/paint/ui_paint.h"
#include "app/l10n/app_localizations.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

namespace app {

namespace M = ViewerMetrics;

namespace {

// Counted from the last armHide(): showing the bar, a play, a pause or a seek starts it anew.
constexpr int kHideAfterMs = 3000;
constexpr double kPanelHeight = 48;
constexpr double kPanelRadius = 14;
constexpr double kPanelOpacity = 0.8;
constexpr int kPanelMargin = 8;
constexpr double kPlayGlyph = 22;
constexpr double kTimeText = 13;
constexpr int kScrubHeight = 44;
constexpr double kTrackLine = 3;
constexpr double kHandle = 14;
constexpr double kHandleDragging = 18;
constexpr qint64 kKeyStepMs = 5000;

// The playback module's player; without the module, every load fails and says why.
class ModuleVideoPlayback : public VideoPlayback {
 public:
  // A module that cannot be found or has another version leaves engine_ null and the reason in
  // missing_, which load() reports.
  explicit ModuleVideoPlayback(const char* moduleFile) {
    using Entry = const PlaybackModule* (*)();
    auto entry = reinterpret_cast<Entry>(lazyModuleSymbol(moduleFile, kPlaybackModuleEntry));
    const PlaybackModule* module = entry ? entry() : nullptr;
    if (!module) {
      missing_ = QStringLiteral("video playback is not available: ") + lazyModuleError(moduleFile);
    } else if (module->version != kPlaybackModuleVersion) {
      missing_ = QStringLiteral("video playback is not available: the playback module is from another build");
    } else {
      // The callbacks hold a bare `this`; the engine is owned by this object and goes with it.
      engine_.reset(module->createPlayer({.ready = [this] { emit ready(); },
                                          .failed = [this](const QString& text) { emit failed(text); },
                                          .changed = [this] { emit changed(); }}));
    }
  }
  void load(const QUrl& url) override {
    if (engine_) engine_->load(url);
    // Later, as a player's own failure would come: the caller has connected by then.
    else QTimer::singleShot(0, this, [this] { emit failed(missing_); });
  }
  void play() override {
    if (engine_) engine_->play();
  }
  void pause() override {
    if (engine_) engine_->pause();
  }
  void seek(qint64 ms) override {
    if (engine_) engine_->seek(ms);
  }
  // Without an engine the getters describe an empty player that is not ready, so callers need no
  // test for the module.
  [[nodiscard]] qint64 position() const override { return engine_ ? engine_->position() : 0; }
  [[nodiscard]] qint64 duration() const override { return engine_ ? engine_->duration() : 0; }
  [[nodiscard]] bool playing() const override { return engine_ && engine_->playing(); }
  [[nodiscard]] bool buffering() const override { return engine_ && engine_->buffering(); }
  [[nodiscard]] bool isReady() const override { return engine_ && engine_->isReady(); }
  [[nodiscard]] QImage frame() const override { return engine_ ? engine_->frame() : QImage(); }

 private:
  std::unique_ptr<PlaybackEngine> engine_;
  QString missing_;
};

// The picture, fitted and centred on black.
class VideoPicture : public QWidget {
 public:
  VideoPicture(VideoPlayback* player, QWidget* parent) : QWidget(parent), player_(player) {
    setObjectName(QStringLiteral("video-player"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    connect(player, &VideoPlayback::changed, this, qOverload<>(&QWidget::update));
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    // Until the player has a frame nothing is drawn, and what lies behind shows.
    const QImage frame = player_->frame();
    if (frame.isNull()) return;
    QPainter p(this);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    // A 1920 x 1080 frame in a 400 x 800 widget is fitted to 400 x 225 and drawn from y = 287.5.
    const QSizeF fitted = QSizeF(frame.size()).scaled(QSizeF(size()), Qt::KeepAspectRatio);
    p.drawImage(QRectF(QPointF((width() - fitted.width()) / 2, (height() - fitted.height()) / 2), fitted), frame);
  }

 private:
  VideoPlayback* player_;
};

// A time text, white with tabular figures.
class TimeText : public QWidget {
 public:
  TimeText(const QString& name, QWidget* parent) : QWidget(parent) {
    setObjectName(name);
    setAttribute(Qt::WA_TransparentForMouseEvents);
  }
  void setText(const QString& text) {
    // refresh() calls this at each change of the player; an equal text stops here, without a
    // repaint or a new accessible name.
    if (text == text_) return;
    text_ = text;
    setAccessibleName(text);
    update();
  }
  [[nodiscard]] QString text() const { return text_; }
  [[nodiscard]] static TextStyle style() {
    TextStyle s = AppType::style(500, kTimeText, QColor(Qt::white), 1.2);
    // Digits of equal width keep the text from shifting as it counts, and let resizeEvent()
    // measure the room with zeros alone.
    s.tabularFigures = true;
    return s;
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    drawText(p, QRectF(rect()), style(), text_, {.align = Qt::AlignCenter, .wrap = false});
  }

 private:
  QString text_;
};

class PlayPauseButton : public QAbstractButton {
 public:
  explicit PlayPauseButton(QWidget* parent) : QAbstractButton(parent) {
    setObjectName(QStringLiteral("video-play-pause"));
    setFixedSize(int(kPanelHeight), int(kPanelHeight));
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
  }
  // Glyph and tooltip tell what a click will do, not what the player is doing: a playing video
  // shows pause.
  void setPlaying(bool playing) {
    playing_ = playing;
    const QString tip = playing ? uiTexts(this).mediaPause() : uiTexts(this).mediaPlay();
    setToolTip(tip);
    setAccessibleName(tip);
    update();
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setOpacity(isEnabled() ? 1 : 0.4);
    LumoIcon::paint(p, QRectF(rect()), playing_ ? LumoGlyph::pauseRects : LumoGlyph::playTriangle, QColor(Qt::white),
                    kPlayGlyph);
    paintFocusRing(p, this, QRectF(rect()).adjusted(4, 4, -4, -4), kPanelRadius - 4);
  }

 private:
  bool playing_ = false;
};

// The played part is clamped to the box and grows from the side where reading starts. With a box
// from x = 10 to 210 and a fraction of 0.25 it is 50 wide: the handle sits at 60 left to right, at
// 160 right to left.
void paintTrack(QPainter& p, const QRectF& box, double fraction, bool dragging, Qt::LayoutDirection direction) {
  const double y = box.center().y();
  const double w = box.width();
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(255, 255, 255, 64));
  p.drawRoundedRect(QRectF(box.left(), y - kTrackLine / 2, w, kTrackLine), kTrackLine / 2, kTrackLine / 2);
  const double played = std::clamp(fraction * w, 0.0, w);
  const bool rtl = direction == Qt::RightToLeft;
  const double start = rtl ? box.right() - played : box.left();
  p.setBrush(AppTheme::colors().accent);
  p.drawRoundedRect(QRectF(start, y - kTrackLine / 2, played, kTrackLine), kTrackLine / 2, kTrackLine / 2);
  // The handle's centre travels from edge to edge of the box, so at either end half of it, 7 or 9
  // pixels, stands out.
  const double handle = dragging ? kHandleDragging : kHandle;
  const double x = rtl ? box.right() - played : box.left() + played;
  p.setBrush(QColor(Qt::white));
  p.drawEllipse(QPointF(x, y), handle / 2, handle / 2);
}

}  // namespace

// A null name stands for the usual module file. A missing module still gives a player, one whose
// load() fails.
std::unique_ptr<VideoPlayback> moduleVideoPlayback(const char* moduleFile) {
  return std::make_unique<ModuleVideoPlayback>(moduleFile ? moduleFile : kPlaybackModuleFile);
}

// Returned by reference, so a caller can put another factory in its place; init() asks for it at
// each run, so the change counts from the next attempt on.
VideoPlaybackFactory& videoPlaybackFactory() {
  static VideoPlaybackFactory factory = [] { return moduleVideoPlayback(); };
  return factory;
}

VideoLoadFailure::VideoLoadFailure(const QString& url, const QString& error, std::optional<QString> description)
    : text_(videoFailureText(url, error, description).toStdString()) {}

QCoro::Task<void> showVideoViewer(QWidget* context, std::optional<QString> caption, QString fileName,
                                  LinkFunction link, std::optional<QString> url) {
  // The constructor calls init(), so the video may already be loading when pushMediaViewer() gets
  // the screen.
  co_await pushMediaViewer(context, new VideoViewerScreen(std::move(url), std::move(link), std::move(fileName),
                                                          std::move(caption)));
}

// ---- the viewer

VideoViewerScreen::VideoViewerScreen(std::optional<QString> url, LinkFunction link, QString fileName,
                                     std::optional<QString> caption, QWidget* parent)
    : QWidget(parent), url_(std::move(url)), link_(std::move(link)), fileName_(std::move(fileName)) {
  setObjectName(QStringLiteral("video-viewer"));
  const AppLocalizations& t = uiTexts(this);
  body_ = new QWidget;
  body_->setObjectName(QStringLiteral("video-body"));
  shell_ = new MediaViewerShell({.content = body_,
                                 .actionKey = QStringLiteral("video-download"),
                                 .actionLabel = t.videoDownload(),
                                 .action = [this](QWidget* button) { download(button); },
                                 .caption = std::move(caption),
                                 .captionBottom = M::kVideoCaptionBottom},
                                this);
  // The shell lays out body_, whose size can change without a resize of this screen.
  connect(shell_, &MediaViewerShell::contentResized, this, [this] { showState(); });
  ring_ = makeViewerRing(QStringLiteral("video-waiting"), body_);
  error_ = new ViewerWords(QStringLiteral("video-error"), t.videoLoadFailed(), body_);
  error_->addButton(QStringLiteral("video-retry"), t.commonRetry(), [this] { retry(); });
  error_->hide();
  // Comes last because init() runs at once up to its first wait and calls showState(), which needs
  // shell_'s body, ring_ and error_. With a given url it does not wait at all.
  init();
}

// Coroutines waiting in init() and download() hold their own share of alive_ and learn from it
// that the screen is gone.
VideoViewerScreen::~VideoViewerScreen() {
  *alive_ = false;
  // The player is destroyed with the members; its handlers touch this screen, so they are cut off
  // first.
  if (player_) player_->disconnect(this);
}

void VideoViewerScreen::resizeEvent(QResizeEvent*) {
  shell_->setGeometry(rect());
  showState();
}

// Derives what is visible from failed_ and controls_ alone: the error after a failure, the
// controls once they exist, else the waiting ring. It has to run after each change of either.
void VideoViewerScreen::showState() {
  const QRect area = body_->rect();
  error_->setVisible(failed_);
  error_->setGeometry(area);
  if (!failed_ && !controls_) showViewerRing(ring_, false);
  else hideViewerRing(ring_);
  ring_->move((area.width() - ring_->width()) / 2, (area.height() - ring_->height()) / 2);
  if (controls_) {
    controls_->setVisible(!failed_);
    controls_->setGeometry(area);
  }
  // The picture is kept in no member and is found by its name. Just after retry() the old one,
  // waiting for its deletion, may still be among them.
  for (QWidget* picture : body_->findChildren<QWidget*>(QStringLiteral("video-player"), Qt::FindDirectChildrenOnly))
    picture->setGeometry(area);
}

QCoro::Task<void> VideoViewerScreen::init() {
  std::shared_ptr<bool> alive = alive_;
  const bool first = attempt_ == 0;
  // Numbers the runs, so that one overtaken by a later run can tell: resuming as attempt 1 while
  // attempt_ is 2, it leaves without touching anything.
  const int attempt = ++attempt_;
  QString url;
  try {
    // A copy: the viewer may close while the link is on its way.
    LinkFunction link = link_;
    // The given url serves the first run only. Each later run asks the link function for a new
    // one, and having none counts as a failed link.
    if (first && url_) url = *url_;
    else if (link) url = co_await link();
    else throw std::runtime_error("no link");
  } catch (...) {
    const std::exception_ptr failure = std::current_exception();
    // The order matters: attempt_ is a member and may be read only while the screen is alive.
    if (!*alive || attempt != attempt_) co_return;
    // A busy failure is not reported, but the member still sees the error and can retry.
    if (!isBusyFetchFailure(failure)) CrashReporting::report(QStringLiteral("video link"), failure);
    failed_ = true;
    showState();
    co_return;
  }
  if (!*alive || attempt != attempt_) co_return;
  resolved_ = url;
  player_ = videoPlaybackFactory()();
  VideoPlayback* player = player_.get();
  // The existence of controls_ tells the two cases apart: before ready it is a failed load,
  // afterwards a failure during playback.
  connect(player, &VideoPlayback::failed, this, [this, attempt](const QString& description) {
    if (attempt != attempt_) return;
    fail(controls_ ? QStringLiteral("video play") : QStringLiteral("video load"),
         controls_ ? QStringLiteral("playback error") : QStringLiteral("initialise failed"), description);
  });
  connect(player, &VideoPlayback::ready, this, [this, attempt, player] {
    // Only the first ready of an attempt builds the picture and the bar; a repeated one, or one
    // after a failure, changes nothing.
    if (attempt != attempt_ || controls_ || failed_) return;
    auto* picture = new VideoPicture(player, body_);
    picture->setGeometry(body_->rect());
    picture->show();
    controls_ = new VideoControlsBar(player, body_);
    controls_->show();
    // ring_ and error_ were made earlier and would otherwise lie beneath the picture.
    picture->lower();
    showState();
    player->play();
  });
  // Called after both connections, so that a signal raised within load() itself is not lost.
  player->load(QUrl(url));
  showState();
}

// Only the first failure of an attempt counts; reported_ stays set until retry(). A link that
// could not be fetched does not pass through here: init() sets failed_ itself.
void VideoViewerScreen::fail(const QString& label, const QString& error, std::optional<QString> description) {
  if (reported_) return;
  reported_ = true;
  CrashReporting::report(label, VideoLoadFailure(resolved_.value_or(url_.value_or(QString())), error, description));
  failed_ = true;
  showState();
}

void VideoViewerScreen::retry() {
  // The old player lives on until the event loop deletes it, and must not reach this screen
  // meanwhile.
  if (player_) player_->disconnect(this);
  // What remains besides ring and error is the old picture and bar. deleteLater() leaves the list
  // of children unchanged while the loop walks it; a plain delete would not.
  for (QObject* child : body_->children())
    if (child != ring_ && child != error_) child->deleteLater();
  controls_ = nullptr;
  reported_ = false;
  failed_ = false;
  // Released, not reset: picture and bar still point at the player, and being queued for deletion
  // before it, they go first.
  if (player_) player_.release()->deleteLater();
  showState();
  init();
}

QCoro::Task<void> VideoViewerScreen::download(QWidget* button) {
  std::shared_ptr<bool> alive = alive_;
  QPointer<VideoViewerScreen> self = this;
  // The link in use comes first, then the given url. With neither, as while the first link is
  // still being fetched, the download fails at once.
  const std::optional<QString> url = resolved_ ? resolved_ : url_;
  if (!url) {
    AppFeedback::error(this, uiTexts(this).videoDownloadFailed());
    co_return;
  }
  downloading_ = true;
  shell_->setBusy(true);
  try {
    const std::optional<SavedFile> where = co_await saveRemoteFile(button, videoMimeFor(fileName_), fileName_, url);
    if (*alive && self) saidWhereSaved(self, where, [self](const QString& m) { AppFeedback::success(self, m); });
  } catch (...) {
    if (*alive && self) AppFeedback::error(self, uiTexts(self).videoDownloadFailed());
  }
  // Reached after success and failure alike, since the catch above ends the exception; the busy
  // state is lifted unless the screen has gone.
  if (*alive && self) {
    downloading_ = false;
    shell_->setBusy(false);
  }
}

void VideoViewerScreen::keyPressEvent(QKeyEvent* e) {
  if (controls_ && player_) {
    if (e->key() == Qt::Key_Space || e->key() == Qt::Key_K) {
      controls_->playPause();
      return;
    }
    if (e->key() == Qt::Key_Left || e->key() == Qt::Key_Right) {
      // Right to left swaps the keys, as the track is mirrored too. A step back from 3000 ms would
      // give -2000 and is clamped to 0; a step forward stops at the duration.
      const bool back = (e->key() == Qt::Key_Left) != (layoutDirection() == Qt::RightToLeft);
      [[maybe_unused]] auto seeking = controls_->seekTo(
          std::clamp<qint64>(player_->position() + (back ? -kKeyStepMs : kKeyStepMs), 0, player_->duration()));
      return;
    }
  }
  QWidget::keyPressEvent(e);
}

// ---- the controls

VideoControlsBar::VideoControlsBar(VideoPlayback* player, QWidget* parent) : QWidget(parent), player_(player) {
  setObjectName(QStringLiteral("video-controls-area"));
  hide_.setSingleShot(true);
  hide_.setInterval(kHideAfterMs);
  // Tested again when the time is up, so that the bar stays over a paused video and during a drag.
  connect(&hide_, &QTimer::timeout, this, [this] {
    if (player_->playing() && !scrubbing_) {
      shown_ = false;
      refresh();
    }
  });
  panel_ = new QWidget(this);
  panel_->setObjectName(QStringLiteral("video-controls"));
  playButton_ = new PlayPauseButton(panel_);
  connect(playButton_, &QAbstractButton::clicked, this, [this] { playPause(); });
  played_ = new TimeText(QStringLiteral("video-time-played"), panel_);
  left_ = new TimeText(QStringLiteral("video-time-left"), panel_);
  scrubber_ = new MediaScrubber({.onSeek = [this](qint64 ms) { [[maybe_unused]] auto s = seekTo(ms); },
                                 .onScrub = [this](qint64 ms) { scrubTo(ms); },
                                 .onScrubStart = [this] { scrubStart(); },
                                 .track = [this](QPainter& p, const QRectF& box, double f, bool d) {
                                   paintTrack(p, box, f, d, layoutDirection());
                                 },
                                 .height = kScrubHeight},
                                panel_);
  scrubber_->setObjectName(QStringLiteral("video-scrubber"));
  buffering_ = makeViewerRing(QStringLiteral("video-buffering"), this);
  connect(player_, &VideoPlayback::changed, this, [this] { onPlayer(); });
  // Starts the timer only if the player already plays. init() calls play() after this constructor,
  // and onPlayer() arms it then.
  armHide();
  refresh();
}

// The timer is armed only when playing turns on or off. Arming it at every change would restart
// the three seconds again and again, and the bar might never hide.
void VideoControlsBar::onPlayer() {
  if (player_->playing() != lastPlaying_) {
    lastPlaying_ = player_->playing();
    armHide();
  }
  refresh();
}

void VideoControlsBar::armHide() {
  hide_.stop();
  if (player_->playing() && !scrubbing_) hide_.start();
}

QString VideoControlsBar::playedText() const { return clipTime(pending_.value_or(player_->position())); }
// With a duration of 60000 and a drag at 45000 the rest is 15000 ms, shown after a minus sign. A
// position beyond the duration counts as nothing left.
QString VideoControlsBar::leftText() const {
  const qint64 rest = player_->duration() - pending_.value_or(player_->position());
  return QStringLiteral("-") + clipTime(std::max<qint64>(0, rest));
}

void VideoControlsBar::refresh() {
  static_cast<PlayPauseButton*>(playButton_)->setPlaying(player_->playing());
  playButton_->setEnabled(player_->isReady());
  static_cast<TimeText*>(played_)->setText(playedText());
  static_cast<TimeText*>(left_)->setText(leftText());
  // The scrubber gets the player's own position; pending_ goes into the two time texts only.
  scrubber_->setState(player_->position(), player_->duration(), player_->isReady());
  panel_->setVisible(shown_);
  if (player_->buffering()) showViewerRing(buffering_, false);
  else hideViewerRing(buffering_);
  // The panel's dark ground is painted by this widget, not by panel_, so it needs its own repaint
  // when the panel comes or goes.
  update();
}

void VideoControlsBar::toggleShown() {
  shown_ = !shown_;
  if (shown_) armHide();
  refresh();
}

void VideoControlsBar::playPause() {
  if (player_->playing()) {
    player_->pause();
  } else {
    // Play at the end starts over. The test for a duration above 0 keeps an unknown length, where
    // 0 >= 0 holds, from being taken for the end.
    if (player_->duration() > 0 && player_->position() >= player_->duration()) player_->seek(0);
    player_->play();
  }
  armHide();
  refresh();
}

// Playing is noted before the pause, as the player could not tell afterwards. scrubbing_ keeps the
// bar from hiding until seekTo() clears it, so a drag has to end there.
void VideoControlsBar::scrubStart() {
  wasPlaying_ = player_->playing();
  scrubbing_ = true;
  hide_.stop();
  if (wasPlaying_) player_->pause();
}

void VideoControlsBar::scrubTo(qint64 ms) {
  pending_ = ms;
  refresh();
}

// Ends a drag and also serves the arrow keys. It waits for nothing and is finished when the call
// returns, so callers may drop the task.
QCoro::Task<void> VideoControlsBar::seekTo(qint64 ms) {
  // Read before scrubbing_ is cleared: during a drag the player is paused, and only wasPlaying_
  // knows whether to go on.
  const bool playAfter = scrubbing_ ? wasPlaying_ : player_->playing();
  scrubbing_ = false;
  // A change signalled within seek() already shows the target time; pending_ is cleared before the
  // last refresh(), which reads the player again.
  pending_ = ms;
  player_->seek(ms);
  if (playAfter && !player_->playing()) player_->play();
  pending_.reset();
  armHide();
  refresh();
  co_return;
}

void VideoControlsBar::mouseReleaseEvent(QMouseEvent* e) {
  // Clicks between the controls reach this widget too; leaving out the panel's area keeps a near
  // miss from hiding the bar.
  if (e->button() == Qt::LeftButton && !panel_->geometry().contains(e->position().toPoint())) toggleShown();
}

void VideoControlsBar::resizeEvent(QResizeEvent*) {
  const int m = kPanelMargin;
  const int h = int(kPanelHeight);
  panel_->setGeometry(m, height() - m - h, std::max(0, width() - 2 * m), h);
  // The longest text expected sets the width of both times, so the scrubber does not move as they
  // change.
  const QSizeF timeSize = measureText(TimeText::style(), QStringLiteral("-00:00:00"), 200, {.wrap = false});
  const int tw = int(std::ceil(timeSize.width())) + 8;
  const int pw = panel_->width();
  const bool rtl = layoutDirection() == Qt::RightToLeft;
  // Positions are given left to right and mirrored here. In a panel 384 wide the 48 wide button
  // goes to x = 0, or to 336 right to left.
  auto place = [&](QWidget* w, int x, int width) { w->setGeometry(rtl ? pw - x - width : x, 0, width, h); };
  place(playButton_, 0, h);
  place(played_, h, tw);
  // With a panel of 384 and times of 80 the scrubber gets 168, from 128 to 296; the second time
  // follows, with 8 pixels free at the end. A narrow window gives 0, not a negative width.
  place(scrubber_, h + tw, std::max(0, pw - h - 2 * tw - 8));
  place(left_, pw - tw - 8, tw);
  // place() gave it the panel's full height of 48; its own 44 is centred, 2 pixels down, and the
  // mirrored x is kept.
  scrubber_->setGeometry(scrubber_->x(), (h - kScrubHeight) / 2, scrubber_->width(), kScrubHeight);
  buffering_->move((width() - buffering_->width()) / 2, (height() - buffering_->height()) / 2);
}

void VideoControlsBar::paintEvent(QPaintEvent*) {
  if (!shown_) return;
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(0, 0, 0, int(255 * kPanelOpacity)));
  // A widget paints before its children, so this ground lies under the button, the times and the
  // scrubber.
  p.drawRoundedRect(QRectF(panel_->geometry()), kPanelRadius, kPanelRadius);
}

}  // namespace app
