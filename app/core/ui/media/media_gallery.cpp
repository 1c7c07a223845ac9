/*
 * Shows photos and videos as a horizontal strip of pages that can be swiped, zoomed, saved and
 * dragged down to close. One offset places the whole strip; drags, keys and springs all change it
 * through the same setter. The gallery fetches links for the current page and its neighbours and
 * tells a photo page when its link changes, and the page then starts or repeats its own load.
 * Mouse drags begin on a photo page, which pans itself when zoomed and otherwise passes the steps
 * to the gallery. Numbered attempts, for links and for pictures, keep a late answer from replacing
 * a newer one.
 */
#include "app/core/ui/media/media_gallery.h"

#include "app/core/i18n/ui_texts.h"
#include "app/core/media/image_decode.h"
#include "app/core/media/media_cache.h"
#include "app/core/media/media_fetcher.h"
#include "app/core/media/safe_file_name.h"
#include "app/core/media/share_out.h"
#include "app/core/net/error_text.h"
#include "app/core/support/crash_reporting.h"
#include "app/core/theme/app_motion.h"
#include "app/core/ui/feedback/app_feedback.h"
#include "app/core/ui/media/video_viewer.h"
#include "app/core/ui/media/viewer_rules.h"
#include "app/core/ui/motion/motion.h"
#include "app/core/ui/paint/ui_paint.h"
#include "app/core/ui/sheets/sheet_drag.h"
#include "app/l10n/app_localizations.h"
#include "platform/ui/navigator.h"

#include <QElapsedTimer>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QNativeGestureEvent>
#include <QPainter>
#include <QPointer>
#include <QTimer>
#include <QVariantAnimation>
#include <QWheelEvent>

#include <cmath>

namespace app {

namespace M = ViewerMetrics;

namespace {

// One running clock shared by the photo pages; only differences between its readings are used.
QElapsedTimer& moveClock() {
  static QElapsedTimer t = [] {
    QElapsedTimer e;
    e.start();
    return e;
  }();
  return t;
}

// The release velocity from the moves of the last 100 ms, in pixels per second.
QPointF velocityOf(const QList<QPair<qint64, QPointF>>& moves) {
  if (moves.size() < 2) return {};
  const qint64 now = moves.last().first;
  // Walks back from the newest move while the one before is within 100 ms of it. With moves at 0,
  // 50, 120 and 160 ms it stops at 120, since 50 is 110 ms old; 20 pixels over those 40 ms give
  // 500 pixels per second.
  int first = int(moves.size()) - 1;
  while (first > 0 && now - moves[first - 1].first <= 100) --first;
  const qint64 dt = now - moves[first].first;
  // Moves stamped with the same millisecond would otherwise divide by zero.
  if (dt <= 0) return {};
  return (moves.last().second - moves[first].second) * (1000.0 / double(dt));
}

// A video's page: the white play circle.
class VideoPage : public QWidget {
 public:
  VideoPage(int page, std::function<void()> onPlay, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("gallery-video-%1").arg(page));
    auto* play = new PlayCircle(std::move(onPlay), this);
    play_ = play;
  }

 protected:
  void resizeEvent(QResizeEvent*) override {
    play_->move((width() - play_->width()) / 2, (height() - play_->height()) / 2);
  }

 private:
  class PlayCircle : public QAbstractButton {
   public:
    PlayCircle(std::function<void()> onPlay, QWidget* parent) : QAbstractButton(parent) {
      setObjectName(QStringLiteral("gallery-play"));
      setFixedSize(int(M::kPlayCircle), int(M::kPlayCircle));
      setCursor(Qt::PointingHandCursor);
      setFocusPolicy(Qt::StrongFocus);
      setAccessibleName(uiTexts(this).mediaPlay());
      connect(this, &QAbstractButton::clicked, this, [onPlay = std::move(onPlay)] { onPlay(); });
    }

   protected:
    void paintEvent(QPaintEvent*) override {
      QPainter p(this);
      p.setRenderHint(QPainter::Antialiasing);
      const QRectF r = QRectF(rect());
      p.setPen(Qt::NoPen);
      p.setBrush(QColor(Qt::white));
      p.drawEllipse(r);
      // The triangle is shifted two pixels to the right of the circle's centre.
      LumoIcon::paint(p, r.translated(2, 0), LumoGlyph::playTriangle, QColor(Qt::black), r.width() * 0.4);
      paintFocusRing(p, this, r, r.width() / 2);
    }
  };
  QWidget* play_;
};

// True when nothing lies beneath the viewer in its navigator: no base page and this route at the
// front. A widget outside any route counts as first as well. endDrop() passes the answer to the
// dismiss rule.
bool isFirstRoute(const QWidget* w) {
  const pobi::Route* route = pobi::Route::of(w);
  if (!route) return true;
  return route->navigator()->basePage() == nullptr && route->navigator()->routes().front() == route;
}

}  // namespace

// ---- opening

QCoro::Task<void> openMediaGallery(QWidget* context, int index, QList<MediaItem> items) {
  if (items.isEmpty()) co_return;
  // An index outside the list opens the nearest page: 9 in a list of 4 opens page 3.
  const int start = std::clamp(index, 0, int(items.size()) - 1);
  co_await pushMediaViewer(context, new MediaGalleryScreen(std::move(items), start), true);
}

// ---- the gallery

MediaGalleryScreen::MediaGalleryScreen(QList<MediaItem> items, int index, QWidget* parent)
    : QWidget(parent), items_(std::move(items)), index_(std::clamp(index, 0, std::max(0, int(items_.size()) - 1))) {
  setObjectName(QStringLiteral("media-gallery"));
  const AppLocalizations& t = uiTexts(this);
  deck_ = new QWidget;
  deck_->setObjectName(QStringLiteral("gallery-deck"));
  settle_ = new SpringAnimation(this);
  drop_ = new SpringAnimation(this);
  connect(settle_, &SpringAnimation::valueChanged, this, [this](double v) { setOffset(v); });
  shell_ = new MediaViewerShell({.content = deck_,
                                 .actionKey = QStringLiteral("photo-download"),
                                 .actionLabel = t.photoDownload(),
                                 .action = [this](QWidget* button) { save(button); },
                                 .caption = std::nullopt,
                                 .captionBottom = 0,
                                 .drop = drop_},
                                this);
  connect(shell_, &MediaViewerShell::contentResized, this, [this] { layoutPages(); });
  for (int i = 0; i < count(); ++i) {
    QWidget* page = items_[i].isVideo
                        ? static_cast<QWidget*>(new VideoPage(i, [this, i] { play(i); }, deck_))
                        : static_cast<QWidget*>(new MediaPhotoPage(this, i, items_[i].cacheKey, deck_));
    if (!items_[i].isVideo) page->setObjectName(QStringLiteral("gallery-photo-%1").arg(i));
    pages_ << page;
  }
  // Comes after the shell and the pages exist, because it sets the caption and starts link fetches
  // that report to the pages. It reads items_[index_], so the list must not be empty;
  // openMediaGallery() returns early for an empty one.
  pageChanged(index_);
}

MediaGalleryScreen::~MediaGalleryScreen() { *alive_ = false; }

double MediaGalleryScreen::pageWidth() const { return deck_->width(); }
// The offset at which the last page fills the deck: 4 pages of 800 pixels give 2400. A single page
// gives 0.
double MediaGalleryScreen::maxOffset() const { return std::max(0.0, (count() - 1) * pageWidth()); }
double MediaGalleryScreen::dropOffset() const { return drop_->value(); }

MediaPhotoPage* MediaGalleryScreen::photoPage(int page) const {
  if (page < 0 || page >= pages_.size()) return nullptr;
  // The cast gives null for a video's page, so callers use the result as the test for a photo.
  return qobject_cast<MediaPhotoPage*>(pages_[page]);
}

void MediaGalleryScreen::resizeEvent(QResizeEvent*) { shell_->setGeometry(rect()); }

void MediaGalleryScreen::layoutPages() {
  for (QWidget* page : pages_) page->resize(deck_->size());
  // A running spring aims at a target measured in the old page width, so it is stopped and the
  // current page is put in place at the new width.
  settle_->stop();
  setOffset(index_ * pageWidth());
}

void MediaGalleryScreen::setOffset(double offset) {
  offset_ = offset;
  // Each page stands at its place along the strip; the ones wholly off stage are hidden.
  const int w = deck_->width();
  for (int i = 0; i < pages_.size(); ++i) {
    // With a width of 800 and an offset of 1000, page 1 stands at -200 and page 2 at 600, both
    // visible, while page 0 at -1000 is hidden.
    const int x = int(std::round(i * w - offset));
    pages_[i]->move(x, 0);
    pages_[i]->setVisible(x > -w && x < w);
  }
  if (pageWidth() > 0) {
    const int shown = std::clamp(int(std::round(offset / pageWidth())), 0, count() - 1);
    // During a drag the current page stays as it was, and during a spring settleTo() has already
    // named the target. Without these checks the pages passed on the way would become current one
    // after another.
    if (shown != index_ && !dragging_ && settle_->state() != QAbstractAnimation::Running) pageChanged(shown);
  }
}

void MediaGalleryScreen::pageChanged(int page) {
  index_ = page;
  shell_->setCaption(galleryCaption(index_, count(), items_[index_].caption));
  prepareAround(index_);
}

void MediaGalleryScreen::prepareAround(int page) {
  // Fetching the neighbours' links early gives them a head start before a swipe. resolve() ignores
  // pages already asked for, so repeated calls cost nothing.
  for (int i = page - 1; i <= page + 1; ++i)
    if (i >= 0 && i < count()) resolve(i);
}

void MediaGalleryScreen::showPage(int page, bool now) {
  page = std::clamp(page, 0, count() - 1);
  if (now || PobiMotion::of(this).reduced || pageWidth() <= 0) {
    settle_->stop();
    setOffset(page * pageWidth());
    // Needed even after setOffset(), which cannot work out a page while the width is still 0.
    pageChanged(page);
    return;
  }
  settleTo(page, 0);
}

void MediaGalleryScreen::settleTo(int page, double velocity) {
  const double target = page * pageWidth();
  QPointer<MediaGalleryScreen> self = this;
  // The target becomes current before the movement starts, so its caption and links do not wait
  // for the animation.
  pageChanged(page);
  // Reduced motion replaces the spring with a plain eased move, which takes no account of the
  // release velocity.
  if (PobiMotion::of(this).reduced) {
    auto* move = new QVariantAnimation(this);
    move->setStartValue(offset_);
    move->setEndValue(target);
    move->setDuration(PobiMotion::of(this).resize);
    move->setEasingCurve(Curves::easeOutCubic());
    connect(move, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) { setOffset(v.toDouble()); });
    connect(move, &QVariantAnimation::finished, this, [this, target] { setOffset(target); });
    move->start(QAbstractAnimation::DeleteWhenStopped);
    return;
  }
  settle_->run(offset_, target, velocity);
}

// ---- links

std::optional<QString> MediaGalleryScreen::linkOf(int page) const {
  const auto it = links_.constFind(page);
  // An entry without text is the placeholder resolve() leaves while a fetch runs, so callers see
  // it as no link yet.
  if (it == links_.constEnd() || it->isEmpty()) return std::nullopt;
  return *it;
}

void MediaGalleryScreen::resolve(int page) {
  if (links_.contains(page) || failed_.contains(page)) return;
  // The placeholder goes in before the fetch starts, so a second call for the same page during the
  // wait returns at the top instead of fetching twice.
  links_.insert(page, QString());
  const int attempt = attempts_.value(page) + 1;
  attempts_.insert(page, attempt);
  resolveRun(page, attempt);
}

QCoro::Task<void> MediaGalleryScreen::resolveRun(int page, int attempt) {
  std::shared_ptr<bool> alive = alive_;
  QPointer<MediaGalleryScreen> self = this;
  // Copied out of the item, so the function object lives in the coroutine even if the gallery is
  // destroyed during the wait.
  std::function<QCoro::Task<QString>()> link = items_[page].link;
  try {
    if (!link) throw std::runtime_error("no link");
    const QString url = co_await link();
    // The alive flag is tested first because attempts_ belongs to the gallery. A differing number
    // means retryLink() has started a newer fetch, and this answer is dropped.
    if (!*alive || !self || attempts_.value(page) != attempt) co_return;
    links_.insert(page, url);
    if (MediaPhotoPage* p = photoPage(page)) p->linkChanged();
  } catch (...) {
    const std::exception_ptr failure = std::current_exception();
    // Reporting uses no member, so it comes before the alive test and also covers a gallery that
    // has closed. Busy failures are left out of the reports.
    if (!isBusyFetchFailure(failure)) CrashReporting::report(QStringLiteral("gallery signed url"), failure);
    if (!*alive || !self || attempts_.value(page) != attempt) co_return;
    links_.remove(page);
    // Marks the page so that swiping past it does not fetch again; only retryLink() clears the
    // mark.
    failed_.insert(page);
    if (MediaPhotoPage* p = photoPage(page)) p->linkChanged();
  }
}

void MediaGalleryScreen::retryLink(int page) {
  // Both records must go, or resolve() would return at once. The page is told in between, so it
  // leaves its failed state before the new fetch begins.
  failed_.remove(page);
  links_.remove(page);
  if (MediaPhotoPage* p = photoPage(page)) p->linkChanged();
  resolve(page);
}

void MediaGalleryScreen::play(int page) {
  const MediaItem& item = items_[page];
  // Nobody awaits the viewer: a QCoro task keeps running after its handle is gone. The link
  // already fetched for this page, if there is one, is passed along with the function that gets a
  // new one.
  [[maybe_unused]] auto opening =
      showVideoViewer(this, item.caption, item.name.value_or(QStringLiteral("video.mp4")), item.link, linkOf(page));
}

// ---- saving

void MediaGalleryScreen::save(QWidget* button) { saveRun(button); }

QCoro::Task<void> MediaGalleryScreen::saveRun(QWidget* button) {
  std::shared_ptr<bool> alive = alive_;
  QPointer<MediaGalleryScreen> self = this;
  QPointer<QWidget> from = button;
  // Item, link and key are taken before the first wait, so swiping on during the save does not
  // change which file is saved.
  const MediaItem item = items_[index_];
  const std::optional<QString> link = linkOf(index_);
  // A video is not looked up in the media cache, so without a link it cannot be saved.
  const std::optional<QString> key = item.isVideo ? std::nullopt : item.cacheKey;
  const bool cached = key && MediaCache::has(*key);
  // A photo with a cached copy can be saved while its link is missing or has failed.
  if (!link && !cached) {
    AppFeedback::error(this, uiTexts(this).photoDownloadFailed());
    co_return;
  }
  saving_ = true;
  shell_->setBusy(true);
  try {
    std::optional<QByteArray> kept;
    if (cached) kept = co_await MediaCache::lookup(*key);
    // The cache lookup may have outlasted the button or the gallery. The save is then skipped, and
    // the busy state is still cleared below if the gallery lives.
    if (from && *alive) {
      // The fallback name comes from the link, or from the cache key when only the cached copy
      // exists.
      const QString fallback = fileNameFromUrl(link.value_or(key.value_or(QString())),
                                               item.isVideo ? QStringLiteral("video.mp4") : QStringLiteral("photo.jpg"));
      const QString name = safeFileName(item.name.value_or(QString()), fallback);
      const std::optional<SavedFile> where = co_await saveRemoteFile(from, mimeForName(name), name, link, kept);
      if (*alive && self) saidWhereSaved(self, where, [self](const QString& m) { AppFeedback::success(self, m); });
    }
  } catch (...) {
    if (*alive && self) AppFeedback::error(self, uiTexts(self).photoDownloadFailed());
  }
  if (*alive && self) {
    saving_ = false;
    shell_->setBusy(false);
  }
}

// ---- drags

void MediaGalleryScreen::dragStart() {
  if (closing_ || pageWidth() <= 0) return;
  dragging_ = true;
  settle_->stop();
  drop_->stop();
  axis_ = Axis::none;
  slop_ = {};
  const double w = pageWidth();
  // Past either end the shown offset is already damped. The inverse recovers the undamped
  // distance, so the first step of the new drag continues from the same place instead of jumping.
  if (offset_ < 0) raw_ = -PobiDrag::rubberbandInverse(-offset_, w);
  else if (offset_ > maxOffset()) raw_ = maxOffset() + PobiDrag::rubberbandInverse(offset_ - maxOffset(), w);
  else raw_ = offset_;
  startPage_ = std::clamp(int(std::round(offset_ / w)), 0, count() - 1);
}

void MediaGalleryScreen::dragBy(QPointF step) {
  if (closing_ || !dragging_) return;
  if (axis_ == Axis::none) {
    // Steps are gathered until they add up to 2 pixels, and the larger direction then holds for
    // the whole drag. Steps of (1, 0) and (2, 1) make (3, 1), about 3.2 pixels, so the drag is
    // horizontal; a tie is horizontal too.
    slop_ += step;
    if (std::hypot(slop_.x(), slop_.y()) < 2) return;
    axis_ = std::abs(slop_.y()) > std::abs(slop_.x()) ? Axis::vertical : Axis::horizontal;
    // The gathered distance is applied as the first step, so the movement used to choose the axis
    // is not lost.
    step = slop_;
  }
  // Tiny steps are ignored, so a slight tremor just before release does not count as a change of
  // direction in dragEnd().
  if (std::hypot(step.x(), step.y()) > 0.5) lastMove_ = step;
  if (axis_ == Axis::vertical) {
    drop_->setValueNow(drop_->value() + step.y());
    return;
  }
  // The offset grows as the strip moves left, hence the minus sign. raw_ holds the undamped
  // distance and only the shown value is damped: with a maximum of 1600, a raw 1650 shows 1600
  // plus the rubber band of 50.
  raw_ -= step.x();
  const double w = pageWidth();
  double shown = raw_;
  if (raw_ < 0) shown = -PobiDrag::rubberband(-raw_, w);
  else if (raw_ > maxOffset()) shown = maxOffset() + PobiDrag::rubberband(raw_ - maxOffset(), w);
  setOffset(shown);
}

void MediaGalleryScreen::dragEnd(QPointF velocity, bool zoomed) {
  if (closing_ || !dragging_) return;
  dragging_ = false;
  // A release against the last movement throws nothing.
  if (velocity.x() * lastMove_.x() < 0) velocity.setX(0);
  if (velocity.y() * lastMove_.y() < 0) velocity.setY(0);
  lastMove_ = {};
  const Axis axis = axis_;
  axis_ = Axis::none;
  // The second test covers a drag that caught the gallery while it was springing back: it is still
  // partly dropped and has to be finished even if this drag went sideways or nowhere.
  if (axis == Axis::vertical || drop_->value() != 0) endDrop(zoomed, velocity.y());
  if (axis == Axis::vertical) return;
  const double w = pageWidth();
  if (w <= 0) return;
  // Also reached by a press without movement, since dragStart() stopped the spring and the strip
  // must still come to rest on a page. The spring works in offsets, so a release at -600 pixels
  // per second becomes +600.
  settleTo(settlePage(offset_, velocity.x(), w, startPage_, count()), -velocity.x());
}

void MediaGalleryScreen::endDrop(bool zoomed, double vy) {
  const double h = height();
  const bool dismiss = dropDismisses(drop_->value(), vy, h, zoomed, isFirstRoute(this));
  if (dismiss) {
    // Set before the closing run, so dragStart(), dragBy() and dragEnd() ignore further input and
    // cannot stop the fall halfway.
    closing_ = true;
    if (PobiMotion::of(this).reduced) {
      closeMediaViewer(this);
      return;
    }
    QPointer<MediaGalleryScreen> self = this;
    // Connected only on this path, so an ordinary spring back to 0 does not close the viewer.
    connect(drop_, &QAbstractAnimation::finished, this, [self] {
      if (self) closeMediaViewer(self);
    });
    drop_->run(drop_->value(), h, vy);
    return;
  }
  if (PobiMotion::of(this).reduced) {
    drop_->setValueNow(0);
    return;
  }
  drop_->run(drop_->value(), 0, vy);
}

// ---- keys

void MediaGalleryScreen::keyPressEvent(QKeyEvent* e) {
  const bool rtl = layoutDirection() == Qt::RightToLeft;
  MediaPhotoPage* photo = photoPage(index_);
  const bool zoomed = photo && photo->zoomed();
  switch (e->key()) {
    case Qt::Key_Left:
    case Qt::Key_Right: {
      // Right-to-left layouts swap the two arrows: Left goes to the previous page in a
      // left-to-right layout and to the next in a right-to-left one.
      const bool towardsStart = (e->key() == Qt::Key_Left) != rtl;
      if (zoomed) {
        // Panning is not mirrored: Left moves the picture to the right and brings its left part
        // into view.
        photo->panBy(QPointF(e->key() == Qt::Key_Left ? M::kKeyPan : -M::kKeyPan, 0));
      } else {
        showPage(index_ + (towardsStart ? -1 : 1));
      }
      return;
    }
    case Qt::Key_Up:
    case Qt::Key_Down:
      // Up and Down do nothing on an unzoomed page, but they are still consumed here and not
      // passed to the parent.
      if (zoomed) photo->panBy(QPointF(0, e->key() == Qt::Key_Up ? M::kKeyPan : -M::kKeyPan));
      return;
    case Qt::Key_PageUp:
      showPage(index_ - 1);
      return;
    case Qt::Key_PageDown:
      showPage(index_ + 1);
      return;
    case Qt::Key_Home:
      showPage(0);
      return;
    case Qt::Key_End:
      showPage(count() - 1);
      return;
    case Qt::Key_Plus:
    case Qt::Key_Equal:
      if (photo) photo->zoomBy(M::kWheelZoomStep);
      return;
    case Qt::Key_Minus:
      if (photo) photo->zoomBy(1 / M::kWheelZoomStep);
      return;
    case Qt::Key_0:
      if (photo) photo->resetZoom();
      return;
    default:
      QWidget::keyPressEvent(e);
  }
}

// ---- a photo page

MediaPhotoPage::MediaPhotoPage(MediaGalleryScreen* gallery, int page, std::optional<QString> cacheKey, QWidget* parent)
    : QWidget(parent), gallery_(gallery), page_(page), cacheKey_(std::move(cacheKey)) {
  setCursor(Qt::OpenHandCursor);
  setAttribute(Qt::WA_AcceptTouchEvents);
  grabGesture(Qt::PinchGesture);
  ring_ = makeViewerRing(QStringLiteral("gallery-waiting"), this);
  auto* words = new ViewerWords(QStringLiteral("gallery-failed"), uiTexts(this).photoLoadFailed(), this);
  words->addButton(QStringLiteral("gallery-retry"), uiTexts(this).commonRetry(), [this] { retryPicture(); });
  words->hide();
  failedView_ = words;
  watch(cacheKey_);
  // On this signal a visible page that failed tries again by itself. A failed picture gets a full
  // retry, while a failed link alone only needs fetching again. Pages off stage are hidden by
  // setOffset() and stay as they are.
  comeBack_ = connect(&MediaFetcher::comeBack(), &ComeBack::changed, this, [this] {
    if (!isVisible()) return;
    if (failed_) retryPicture();
    else if (gallery_->linkFailed(page_)) gallery_->retryLink(page_);
  });
  // Comes last because it lays out the ring and the words created above.
  start();
}

MediaPhotoPage::~MediaPhotoPage() {
  disconnect(comeBack_);
  // Gives back the watch taken in the constructor.
  watch(std::nullopt);
}

// Keeps calls to the fetcher paired: watched_ is the one key held at the moment, the old one is
// released before it is replaced, and asking for the same key again changes nothing.
void MediaPhotoPage::watch(std::optional<QString> key) {
  if (key == watched_) return;
  if (watched_) MediaFetcher::unwatch(*watched_);
  if (key) MediaFetcher::watch(*key);
  watched_ = std::move(key);
}

void MediaPhotoPage::showEvent(QShowEvent*) { watch(cacheKey_); }
// Hiding keeps the watch, which lasts until the page is destroyed.
void MediaPhotoPage::hideEvent(QHideEvent*) {}

// The order matters: "cannot show" comes first, and a picture already loaded outweighs a link that
// failed later. A failed link counts only when there is no cached copy to load instead.
MediaPhotoPage::State MediaPhotoPage::state() const {
  if (cannotShow_) return State::cannotShow;
  if (!picture_.isNull()) return State::shown;
  if (failed_ || (gallery_->linkFailed(page_) && !(cacheKey_ && MediaCache::has(*cacheKey_)))) return State::failed;
  return State::waiting;
}

bool MediaPhotoPage::zoomed() const { return zoom_ > kZoomedAbove; }

void MediaPhotoPage::linkChanged() {
  const std::optional<QString> link = gallery_->linkOf(page_);
  if (link != lastLink_) {
    lastLink_ = link;
    // A new link restarts a page that failed or has no load begun. A load under way, a picture on
    // screen and one that cannot be shown are left alone.
    if (failed_ || loading_ < 0) newAttempt();
  }
  start();
}

// Raising the number makes a running load discard its result, and -1 lets start() begin a new one.
void MediaPhotoPage::newAttempt() {
  ++attempt_;
  failed_ = false;
  cannotShow_ = false;
  loading_ = -1;
}

// Tries again after about one frame, and queued_ merges several requests into one. The delay is
// needed because load() can fail before its first wait, while still inside start(); calling
// start() directly from there could recurse without end.
void MediaPhotoPage::againNextFrame() {
  if (queued_) return;
  queued_ = true;
  QPointer<MediaPhotoPage> self = this;
  QTimer::singleShot(16, this, [self] {
    if (!self) return;
    self->queued_ = false;
    self->newAttempt();
    self->start();
  });
}

void MediaPhotoPage::retryPicture() {
  // The attempt is renewed before the link, so a page with a cached copy can start loading as soon
  // as retryLink() calls back. The start() below then finds that load recorded and does not begin
  // a second.
  newAttempt();
  picture_ = QPixmap();
  gallery_->retryLink(page_);
  start();
}

// Starts a load when one is due and shows the state it is in.
void MediaPhotoPage::start() {
  const std::optional<QString> link = gallery_->linkOf(page_);
  const bool haveCopy = cacheKey_ && MediaCache::has(*cacheKey_);
  // At most one load runs for each attempt, and it needs either a cached copy or a link. Failed
  // pages wait for newAttempt().
  if (picture_.isNull() && !failed_ && !cannotShow_ && loading_ != attempt_ && (haveCopy || link)) {
    // Recorded before the call because load() may run to its end without waiting.
    loading_ = attempt_;
    load(attempt_);
  }
  layoutStates();
  update();
}

void MediaPhotoPage::layoutStates() {
  const State s = state();
  if (s == State::waiting) showViewerRing(ring_, cacheKey_ && MediaCache::has(*cacheKey_));
  else hideViewerRing(ring_);
  auto* words = static_cast<ViewerWords*>(failedView_);
  words->setVisible(s == State::failed || s == State::cannotShow);
  if (s == State::cannotShow) {
    words->setObjectName(QStringLiteral("gallery-cannot-show"));
    words->setText(uiTexts(this).mediaCannotShow());
    // The retry button is offered only for a failed load, not for a picture that is too big or
    // cannot be decoded.
    if (words->button()) words->button()->hide();
  } else if (s == State::failed) {
    words->setObjectName(QStringLiteral("gallery-failed"));
    words->setText(uiTexts(this).photoLoadFailed());
    if (words->button()) words->button()->show();
  }
  ring_->move((width() - ring_->width()) / 2, (height() - ring_->height()) / 2);
  words->setGeometry(rect());
}

// Loads through the image cache when the item has a key, otherwise straight from its link. Each
// outcome is written only if the page still exists and the attempt is still the current one.
QCoro::Task<void> MediaPhotoPage::load(int attempt) {
  QPointer<MediaPhotoPage> self = this;
  const std::optional<QString> key = cacheKey_;
  const std::optional<QString> link = gallery_->linkOf(page_);
  try {
    QPixmap picture;
    if (key) {
      const std::optional<StorageImageSource> source = storageImageFor(*key, link);
      if (!source) throw MediaCopyGone(*key);
      // A picture already in memory is used without a wait.
      picture = cachedStorageImage(*source);
      if (picture.isNull()) picture = co_await loadStorageImage(*source);
    } else {
      // start() lets a page without a key get here only when it has a link.
      const QByteArray bytes = co_await downloadForSave(link.value_or(QString()), kShowMaxBytes);
      const QImage image = decodeImage(bytes);
      if (image.isNull()) throw MediaDecodeFailed();
      picture = QPixmap::fromImage(image);
    }
    if (!self || attempt != attempt_) co_return;
    picture_ = picture;
    failed_ = false;
  } catch (const MediaFetchDropped&) {
    if (self && attempt == attempt_) againNextFrame();
  } catch (const MediaCopyGone&) {
    if (self && attempt == attempt_) againNextFrame();
  } catch (const MediaDecodeFailed&) {
    if (self && attempt == attempt_) cannotShow_ = true;
  } catch (const DownloadTooBig&) {
    if (self && attempt == attempt_) cannotShow_ = true;
  } catch (...) {
    if (self && attempt == attempt_) failed_ = true;
  }
  // An outdated load also ends here; it only redraws the state the current attempt is in.
  if (self) {
    self->layoutStates();
    self->update();
  }
}

QRectF MediaPhotoPage::pictureRect() const {
  if (picture_.isNull()) return {};
  const QSizeF natural = QSizeF(picture_.size()) / picture_.devicePixelRatio();
  const QSizeF fitted = natural.scaled(QSizeF(size()), Qt::KeepAspectRatio);
  // A 2400x1600 picture in a 1200x900 page is fitted to 1200x800 at (0, 50); at zoom 2 and no pan
  // it is 2400x1600 at (-600, -350).
  const QSizeF zoomedSize = fitted * zoom_;
  const QPointF centre = QPointF(width() / 2.0, height() / 2.0) + pan_;
  return QRectF(centre - QPointF(zoomedSize.width() / 2, zoomedSize.height() / 2), zoomedSize);
}

void MediaPhotoPage::clampPan() {
  if (!zoomed()) {
    pan_ = {};
    return;
  }
  const QRectF r = pictureRect().translated(-pan_);
  // The limit is half of what sticks out, so an edge of the picture cannot be pulled inside the
  // page. In that example the pan may reach 600 across and 350 down. A side that fits gives 0 and
  // stays centred.
  const double maxX = std::max(0.0, (r.width() - width()) / 2);
  const double maxY = std::max(0.0, (r.height() - height()) / 2);
  pan_ = QPointF(std::clamp(pan_.x(), -maxX, maxX), std::clamp(pan_.y(), -maxY, maxY));
}

void MediaPhotoPage::zoomBy(double factor, std::optional<QPointF> at) {
  if (picture_.isNull()) return;
  const double before = zoom_;
  zoom_ = clampZoom(zoom_ * factor);
  if (at) {
    // Keeps the point under the pointer where it is.
    const QPointF centre(width() / 2.0, height() / 2.0);
    const QPointF fromCentre = *at - centre - pan_;
    // Uses the zoom actually reached and not the factor, so nothing shifts once clampZoom() holds
    // the value. For a point 100 pixels right of the centre, going from 1 to 2 adds 100 - 200 =
    // -100 to the pan, and the point stays put. clampPan() may still correct this near an edge.
    pan_ += fromCentre - fromCentre * (zoom_ / before);
  }
  clampPan();
  setCursor(zoomed() ? Qt::OpenHandCursor : Qt::ArrowCursor);
  update();
}

void MediaPhotoPage::resetZoom() {
  zoom_ = 1;
  pan_ = {};
  update();
}

void MediaPhotoPage::panBy(QPointF step) {
  if (!zoomed()) return;
  pan_ += step;
  clampPan();
  update();
}

void MediaPhotoPage::resizeEvent(QResizeEvent*) {
  // The pan limits depend on the page's size, so a pan that was valid before may be too far now.
  clampPan();
  layoutStates();
}

void MediaPhotoPage::paintEvent(QPaintEvent*) {
  if (picture_.isNull()) return;
  QPainter p(this);
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  p.drawPixmap(pictureRect(), picture_, QRectF(picture_.rect()));
}

void MediaPhotoPage::mousePressEvent(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton) return;
  pressed_ = true;
  last_ = e->position();
  moves_ = {{moveClock().elapsed(), e->position()}};
  // Decided once at the press and kept until release, so a zoom in between does not turn a page
  // drag into a pan. The gallery gets dragEnd() only for a drag it was given at the start.
  panning_ = zoomed();
  if (!panning_) gallery_->dragStart();
}

void MediaPhotoPage::mouseMoveEvent(QMouseEvent* e) {
  if (!pressed_) return;
  const QPointF step = e->position() - last_;
  last_ = e->position();
  moves_.append({moveClock().elapsed(), e->position()});
  // Twenty entries bound the list; velocityOf() looks only at the last 100 ms.
  if (moves_.size() > 20) moves_.removeFirst();
  if (panning_) panBy(step);
  else gallery_->dragBy(step);
}

void MediaPhotoPage::mouseReleaseEvent(QMouseEvent* e) {
  if (!pressed_ || e->button() != Qt::LeftButton) return;
  pressed_ = false;
  moves_.append({moveClock().elapsed(), e->position()});
  if (!panning_) gallery_->dragEnd(velocityOf(moves_), zoomed());
  panning_ = false;
}

void MediaPhotoPage::wheelEvent(QWheelEvent* e) {
  // A usual wheel notch is 120 units, so 240 zooms by the step squared and 60 by its square root.
  // Fine wheels and trackpads thus zoom smoothly, and negative turns zoom out.
  const double steps = e->angleDelta().y() / 120.0;
  if (steps == 0) return;
  zoomBy(std::pow(M::kWheelZoomStep, steps), e->position());
  e->accept();
}

bool MediaPhotoPage::event(QEvent* e) {
  if (e->type() == QEvent::NativeGesture) {
    auto* g = static_cast<QNativeGestureEvent*>(e);
    if (g->gestureType() == Qt::ZoomNativeGesture) {
      // The gesture reports the change since its last event, so 0.05 means a factor of 1.05,
      // applied around the gesture's position.
      zoomBy(1 + g->value(), g->position());
      return true;
    }
  }
  return QWidget::event(e);
}

}  // namespace app
