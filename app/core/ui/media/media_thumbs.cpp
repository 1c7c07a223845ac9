/*
 * Draws the tiles that stand for media: a stored photo or video, the same with a time stamp, an
 * upload still on its way or failed, and a PDF. The stored thumb is driven by one method,
 * refresh(), which new inputs, link changes, finished loads, retries and newly stored copies all
 * end in; it works out what to show and starts a load when one is due. Loads are told apart by
 * attempt_: raising it makes the result of an older load worthless. The upload tile is built once
 * for its waiting or failed state, and its buttons are invisible areas over shapes that its paint
 * method draws.
 */
#include "app/core/ui/media/media_thumbs.h"

#include "app/core/data/providers_of.h"
#include "app/core/media/image_decode.h"
#include "app/core/media/media_cache.h"
#include "app/core/media/media_fetcher.h"
#include "app/core/theme/app_theme.h"
#include "app/core/theme/app_type.h"
#include "app/core/time/signature_format.h"
#include "app/core/ui/feedback/patient_busy.h"
#include "app/core/ui/glyphs/lumo_icon.h"
#include "app/core/ui/prompts/sheet_menu.h"
#include "app/l10n/app_localizations.h"
#include "platform/ui/watch_scope.h"

#include <QApplication>
#include <QGraphicsOpacityEffect>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QRadialGradient>
#include <QTimer>
#include <QVariantAnimation>
#include <QtConcurrent/QtConcurrentRun>
#include <QCoroFuture>

#include <cmath>

namespace app {

namespace T = MediaTileMetrics;

namespace {

// The colours of these views.
QColor thumbBackground() { return {243, 238, 229}; }
QColor thumbGlyph() { return AppColors::mutedLabel(); }
QColor takenGreen() { return {46, 140, 87}; }
QColor uploadedAmber() { return {206, 142, 34}; }
QColor failedRed() { return {196, 58, 48}; }
QColor pendingBorder() { return AppColors::hairline(); }

// The play badge: a white disc with the triangle cut out of it, on a 24-unit grid scaled into `box`.
void drawPlayDisc(QPainter& p, const QRectF& box, const QColor& color) {
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  // The shorter side sets the scale, so a 48 by 60 box gives 2 pixels a unit and the disc stays
  // round.
  const double s = std::min(box.width(), box.height()) / 24.0;
  p.translate(box.center().x() - 12 * s, box.center().y() - 12 * s);
  p.scale(s, s);
  QPainterPath disc;
  disc.addEllipse(QPointF(12, 12), 11, 11);
  QPainterPath triangle;
  triangle.addPolygon(QPolygonF({{9.5, 7.5}, {17, 12}, {9.5, 16.5}}));
  triangle.closeSubpath();
  // The triangle is a hole, not a second colour: whatever lies beneath the badge shows through it.
  p.fillPath(disc.subtracted(triangle), color);
  p.restore();
}

// A kit glyph centred in `box`, as large as the box's shorter side.
void drawGlyph(QPainter& p, LumoGlyph glyph, const QRectF& box, const QColor& color) {
  LumoIcon::paint(p, box, glyph, color, std::min(box.width(), box.height()));
}

QFont sized(double px, int weight = 400) {
  QFont f = QApplication::font();
  f.setFamily(QString::fromLatin1(AppType::kFamily));
  // Qt refuses pixel sizes of zero or less, so tiny sizes end at 1.
  f.setPixelSize(std::max(1, int(std::lround(px))));
  f.setWeight(QFont::Weight(weight));
  return f;
}

const AppLocalizations* textsOf(const QObject* place) { return AppLocalizations::maybeOf(place); }

// Gives none both for no link at all and for a link without a value yet. Callers that look for a
// change therefore compare has_value() as well.
std::optional<QString> linkValue(const std::optional<pobi::AsyncValue<QString>>& link) {
  if (!link || !link->valueOrNull()) return std::nullopt;
  return *link->valueOrNull();
}

// Sorts the errors of a load: these two kinds lead to another attempt, all others to the failed
// state. Rethrowing is the way to learn the type held by an exception_ptr.
bool isRetryLater(std::exception_ptr e) {
  try {
    std::rethrow_exception(e);
  } catch (const MediaFetchDropped&) {
    return true;
  } catch (const MediaCopyGone&) {
    return true;
  } catch (...) {
    return false;
  }
}

// A child that only marks a place (for keys and accessibility) and lets clicks through to its parent.
QWidget* marker(QWidget* parent, const QString& name) {
  auto* w = new QWidget(parent);
  w->setObjectName(name);
  w->setAttribute(Qt::WA_TransparentForMouseEvents);
  // Starts hidden; the caller shows it when the place it marks exists.
  w->hide();
  return w;
}

// The waiting content's tiny preview, drawn centred at its own size, shrunk only when larger.
class TinyPreview : public QWidget {
 public:
  // Keeps only the address of the image. The owner may replace the image in place and the next
  // paint shows the new one, but the image must stay alive as long as this view paints.
  TinyPreview(const QImage* image, QWidget* parent) : QWidget(parent), image_(image) {
    setObjectName(QStringLiteral("media-thumb-tiny"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    if (image_->isNull()) return;
    QPainter p(this);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    const QSizeF size = QSizeF(image_->size()).scaled(QSizeF(width(), height()), Qt::KeepAspectRatio);
    // In a 120 by 120 view a 240 by 120 image is drawn at 120 by 60, while a 40 by 30 image stays
    // 40 by 30 and is not blown up.
    const QSizeF drawn = image_->width() > width() || image_->height() > height() ? size : QSizeF(image_->size());
    p.drawImage(QRectF(QPointF((width() - drawn.width()) / 2, (height() - drawn.height()) / 2), drawn), *image_);
  }

 private:
  const QImage* image_;
};

// The failed content on a wide photo thumb: glyph, sentence and, when offered, the retry in the
// accent colour; the whole card runs the retry. Scaled down to fit the width less 20.
class FailedView : public QWidget {
 public:
  FailedView(std::function<void()> retry, QWidget* parent) : QWidget(parent), retry_(std::move(retry)) {
    setObjectName(QStringLiteral("media-thumb-failed"));
    setFocusPolicy(Qt::StrongFocus);
  }
  void setTexts(const QString& failed, const QString& retryText, bool offered) {
    failed_ = failed;
    retryText_ = retryText;
    offered_ = offered;
    setAccessibleName(failed);
    setCursor(offered ? Qt::PointingHandCursor : Qt::ArrowCursor);
    update();
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QFont text = sized(12, 500);
    const QFontMetricsF fm(text);
    const double lineH = fm.height();
    // The content is laid out at its natural size first, as wide as its widest part, and then
    // scaled as one block.
    const double natW = std::max({T::kFailedGlyph, fm.horizontalAdvance(failed_),
                                  offered_ ? fm.horizontalAdvance(retryText_) : 0.0});
    const double natH = T::kFailedGlyph + 6 + lineH + (offered_ ? 4 + lineH : 0);
    // With a width of 120 and a natural width of 125 the scale is 100 / 125 = 0.8. The inner limit
    // of 1 keeps the scale above zero in views narrower than 20, and the outer one stops
    // enlarging.
    const double scale = std::min(1.0, std::max(1.0, width() - 20.0) / natW);
    // Moving to the centre, scaling, then stepping back by half the natural size keeps the block
    // centred at every scale.
    p.translate(width() / 2.0, height() / 2.0);
    p.scale(scale, scale);
    p.translate(-natW / 2, -natH / 2);
    drawGlyph(p, LumoGlyph::image, QRectF((natW - T::kFailedGlyph) / 2, 0, T::kFailedGlyph, T::kFailedGlyph), thumbGlyph());
    p.setFont(text);
    p.setPen(AppColors::smallBody());
    p.drawText(QRectF(0, T::kFailedGlyph + 6, natW, lineH), Qt::AlignCenter, failed_);
    if (offered_) {
      p.setPen(AppColors::accent());
      // The 10 is the gap of 6 under the glyph plus the gap of 4 between the two lines, the same
      // gaps natH counts.
      p.drawText(QRectF(0, T::kFailedGlyph + 10 + lineH, natW, lineH), Qt::AlignCenter, retryText_);
    }
  }
  void mouseReleaseEvent(QMouseEvent* e) override {
    if (offered_ && rect().contains(e->position().toPoint())) retry_();
  }
  void keyPressEvent(QKeyEvent* e) override {
    if (offered_ && (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter || e->key() == Qt::Key_Space)) retry_();
    else QWidget::keyPressEvent(e);
  }

 private:
  std::function<void()> retry_;
  QString failed_, retryText_;
  bool offered_ = false;
};

class PlayBadge : public QWidget {
 public:
  explicit PlayBadge(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("media-play-badge"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // A soft dark shadow (blur about 6) under the white disc.
    const double r = std::min(width(), height()) / 2.0;
    // The colour holds out to 0.7 of the radius, where the disc mostly hides it, and fades to
    // nothing at the edge.
    QRadialGradient shadow(rect().center(), r);
    shadow.setColorAt(0.7, QColor(0, 0, 0, 70));
    shadow.setColorAt(1.0, QColor(0, 0, 0, 0));
    p.setPen(Qt::NoPen);
    p.setBrush(shadow);
    p.drawEllipse(rect());
    // The inset of 6 leaves the outer ring of the badge for the shadow.
    drawPlayDisc(p, QRectF(rect()).adjusted(6, 6, -6, -6), Qt::white);
  }
};

}  // namespace

// ------------------------------------------------------------------------------------------------

// ------------------------------------------------------------------------------------------------

MediaThumb::MediaThumb(Inputs inputs, QWidget* parent)
    : QWidget(parent),
      waiting_(new QWidget(this)),
      tinyView_(nullptr),
      ring_(new BusySpinner(T::kSpinner, AppColors::accent(), AppTheme::alpha(AppColors::accent(), 0.2))),
      ringFade_(new QVariantAnimation(this)),
      failedView_(new FailedView([this] { retry(); }, this)),
      retryView_(nullptr),
      badge_(new PlayBadge(this)) {
  waiting_->setObjectName(QStringLiteral("media-thumb-waiting"));
  waiting_->setAttribute(Qt::WA_TransparentForMouseEvents);
  // The preview reads tiny_ through this pointer, so setInputs() only has to assign tiny_ and
  // repaint.
  tinyView_ = new TinyPreview(&tiny_, waiting_);
  ring_->setParent(waiting_);
  ring_->setObjectName(QStringLiteral("media-thumb-ring"));
  // A child widget has no opacity of its own, so the fade goes through an effect, which the ring
  // owns once it is set.
  auto* ringOpacity = new QGraphicsOpacityEffect(ring_);
  ringOpacity->setOpacity(1.0);
  ring_->setGraphicsEffect(ringOpacity);
  // Clicks on the retry text pass through this marker to the failed view, which runs the retry for
  // its whole area.
  retryView_ = marker(failedView_, QStringLiteral("media-thumb-retry"));
  // The ring fades in late: invisible for the first 300 ms of its 500 ms.
  ringFade_->setStartValue(0.0);
  ringFade_->setEndValue(1.0);
  ringFade_->setDuration(T::kSpinnerFadeMs);
  // The first 0.6 of the run is the hidden part and the rest is stretched over the full range: t =
  // 0.8 gives an opacity of 0.5.
  connect(ringFade_, &QVariantAnimation::valueChanged, this,
          [ringOpacity](const QVariant& t) { ringOpacity->setOpacity(std::clamp((t.toDouble() - 0.6) / 0.4, 0.0, 1.0)); });
  connect(&MediaFetcher::comeBack(), &ComeBack::changed, this, [this] {
    // Thumbs that show a picture or are still loading are left alone.
    if (failed_ || linkFailed()) retry();
  });
  // A copy stored while this thumb waits (another view downloaded it, or it is the member's own
  // upload) shows without waiting for a link.
  connect(&MediaCache::stored(), &CopyStored::stored, this, [this](const QString& path) {
    if (in_.storagePath != path || shown_) return;
    if (failed_) {
      failed_ = false;
      // Only a failed thumb needs a new attempt. One that is still loading keeps its number, so
      // refresh() looks for the copy without starting a second load.
      ++attempt_;
    }
    refresh();
  });
  // Comes last because it ends in refresh(), which touches all the children made above.
  setInputs(std::move(inputs));
}

// Gives back the watch still held, so each watch() on the fetcher has its unwatch().
MediaThumb::~MediaThumb() { watch(std::nullopt); }

QSize MediaThumb::sizeHint() const {
  return QSize(int(std::lround(in_.width)), int(std::lround(in_.height.value_or(in_.width))));
}

// Holds at most one path at a time. The same path again does nothing, so new inputs for the same
// photo do not drop the watch and take it up anew.
void MediaThumb::watch(const std::optional<QString>& path) {
  if (watched_ == path) return;
  if (watched_) MediaFetcher::unwatch(*watched_);
  watched_ = path;
  if (watched_) MediaFetcher::watch(*watched_);
}

// When the inputs name a provider and a container, the link is followed from there and replaces
// any link given directly. Without both, an earlier watch is dropped and inputs.link stays as the
// caller set it.
void MediaThumb::followLinkOf(Inputs& inputs) {
  if (!inputs.linkProvider || !inputs.container) {
    delete linkWatch_;
    linkWatch_ = nullptr;
    watchedLink_.reset();
    return;
  }
  // in_ still holds the previous inputs here, which is why setInputs() calls this before taking
  // the new ones. An unchanged provider in the same container keeps its watch.
  const bool same = linkWatch_ && in_.linkProvider && in_.linkProvider->id() == inputs.linkProvider->id() &&
                    &linkWatch_->container() == inputs.container;
  if (!same) {
    delete linkWatch_;
    watchedLink_.reset();
    // The provider is captured by value, so the callback does not depend on the inputs object,
    // which is gone by the time of later link changes.
    linkWatch_ = new pobi::WatchScope(this, *inputs.container, [this, provider = *inputs.linkProvider] {
      watchedLink_ = linkWatch_->watch(provider);
      if (!takingInputs_) takeLink(watchedLink_);
    });
  }
  // While this flag is set the callback only stores the link. Passing it to takeLink() now would
  // refresh the thumb with the new link and the old path.
  takingInputs_ = true;
  linkWatch_->rebuildNow();
  takingInputs_ = false;
  if (watchedLink_) inputs.link = watchedLink_;
}

// Takes a link that changed by itself, between two calls of setInputs(). A failed photo is tried
// again only if the link's value really changed: going from loading to an error has no value on
// either side and leaves the failure standing.
void MediaThumb::takeLink(std::optional<pobi::AsyncValue<QString>> link) {
  const bool changed = link.has_value() != in_.link.has_value() || linkValue(link) != linkValue(in_.link);
  in_.link = std::move(link);
  if (failed_ && changed) {
    ++attempt_;
    failed_ = false;
  }
  refresh();
}

// Tells whether a retry could bring a new link, and so whether one is offered when the link itself
// failed.
bool MediaThumb::canRefreshLink() const { return bool(in_.onRetry) || (linkWatch_ && in_.linkProvider); }

// The order matters: the followed link is written into the new inputs first, then both sets are
// compared, and only then does in_ change.
void MediaThumb::setInputs(Inputs inputs) {
  followLinkOf(inputs);
  const bool pathChanged = inputs.storagePath != in_.storagePath;
  const bool linkChanged = inputs.link.has_value() != in_.link.has_value() ||
                           linkValue(inputs.link) != linkValue(in_.link);
  // The very first inputs differ from the empty ones too. This keeps them from counting as a
  // change of photo, so attempt_ stays 0.
  const bool firstTime = !watched_ && attempt_ == 0 && content_ == Content::muted && picture_.isNull();
  in_ = std::move(inputs);
  watch(in_.storagePath);
  // Another photo: the old picture goes at once, and the raised number makes load() drop a result
  // still on its way for the old path.
  if (pathChanged && !firstTime) {
    ++attempt_;
    failed_ = false;
    shown_ = false;
    picture_ = QPixmap();
  } else if (failed_ && linkChanged) {
    // A new signed link is tried at once.
    ++attempt_;
    failed_ = false;
  }
  tiny_ = in_.microPreview ? QImage::fromData(*in_.microPreview) : QImage();
  setFixedSize(sizeHint());
  refresh();
}

// An error counts only when nothing is loading and no earlier value is kept. A link whose renewal
// failed can still be used, so it does not put the thumb in the failed state.
bool MediaThumb::linkFailed() const {
  return in_.link && in_.link->hasError() && !in_.link->isLoading() && !in_.link->hasValue();
}

// Whether the failed sentence can be shown: besides the width it needs a photo and the translated
// texts. When this is false, refresh() shows the muted glyph instead.
bool MediaThumb::large() const { return in_.width >= T::kWideThumb && !in_.video && textsOf(this); }

// Starts a new attempt with what is at hand, then asks for a fresh link. The caller's onRetry
// comes first; the followed provider is invalidated only without one, and only while its container
// is alive.
void MediaThumb::retry() {
  failed_ = false;
  ++attempt_;
  refresh();
  if (in_.onRetry) in_.onRetry();
  else if (linkWatch_ && in_.linkProvider && linkWatch_->containerAlive()) linkWatch_->container().invalidate(*in_.linkProvider);
}

// Raises the attempt from the event loop and not inside load(). Further calls before that run add
// nothing, and as the thumb is the timer's context the callback does not run once the thumb is
// gone.
void MediaThumb::scheduleAttempt() {
  if (attemptScheduled_) return;
  attemptScheduled_ = true;
  QTimer::singleShot(0, this, [this] {
    attemptScheduled_ = false;
    ++attempt_;
    shown_ = false;
    refresh();
  });
}

// Reads the inputs before the first wait and then works for one attempt only. The picture is asked
// for at the same width as in refresh(), so both speak of the same source.
QCoro::Task<void> MediaThumb::load(int attempt) {
  QPointer<MediaThumb> self(this);
  const std::optional<StorageImageSource> source = storageImageFor(
      *in_.storagePath, linkValue(in_.link), int(std::lround(in_.width * T::kResizeFactor)));
  if (!source) co_return;
  std::exception_ptr failure;
  QPixmap picture;
  try {
    picture = co_await loadStorageImage(*source);
  } catch (...) {
    failure = std::current_exception();
  }
  // During the wait the thumb may have been deleted or moved on, so this stands before any use of
  // a member. If attempt 3 was loading when a new path raised the number to 4, its result ends
  // here, good or bad.
  if (!self || self->attempt_ != attempt) co_return;
  // Attempts count up from 0, so -1 matches none and means that no load is running.
  loadingAttempt_ = -1;
  if (!failure) {
    picture_ = picture;
    shown_ = true;
    failed_ = false;
  } else if (isRetryLater(failure)) {
    scheduleAttempt();
  } else {
    failed_ = true;
  }
  refresh();
}

// Chooses the content anew each time. Without a path it is the muted glyph. With a source to load
// from it is failed, picture or waiting, in that order. With a link but no source yet it waits, or
// fails with the link; with neither it is muted again.
void MediaThumb::refresh() {
  Content next = Content::muted;
  bool offered = false;
  bool startLoad = false;
  if (in_.storagePath) {
    const std::optional<StorageImageSource> source =
        storageImageFor(*in_.storagePath, linkValue(in_.link), int(std::lround(in_.width * T::kResizeFactor)));
    if (source) {
      if (!shown_) {
        // A picture already in memory shows on the first frame.
        const QPixmap ready = cachedStorageImage(*source);
        if (!ready.isNull()) {
          picture_ = ready;
          shown_ = true;
          failed_ = false;
        }
      }
      if (failed_) {
        next = Content::failed;
        offered = true;
      } else if (shown_) {
        next = Content::picture;
      } else {
        next = Content::waiting;
        // Refreshes come often, so a load starts only when this attempt has none running.
        if (loadingAttempt_ != attempt_) {
          loadingAttempt_ = attempt_;
          startLoad = true;
        }
      }
    } else if (in_.link) {
      next = linkFailed() ? Content::failed : Content::waiting;
      offered = linkFailed() && canRefreshLink();
    }
  }
  // Only the look changes: failed_ stays set, so a small thumb still retries when the come-back
  // signal arrives.
  if (next == Content::failed && !large()) next = Content::muted;

  // Only entering the waiting state starts the fade; restarting it at every refresh would keep the
  // ring invisible.
  if (next == Content::waiting && content_ != Content::waiting) ringFade_->start();
  content_ = next;
  retryOffered_ = offered;
  const AppLocalizations* texts = textsOf(this);
  if (texts) {
    static_cast<FailedView*>(failedView_)->setTexts(texts->photoLoadFailed(), texts->commonRetry(), offered);
    retryView_->setAccessibleName(texts->commonRetry());
  }
  waiting_->setVisible(content_ == Content::waiting);
  tinyView_->setVisible(!tiny_.isNull());
  // Small thumbs and videos wait without a ring, with just the tiny preview or the plain
  // background.
  ring_->setVisible(in_.width >= T::kWideThumb && !in_.video);
  failedView_->setVisible(content_ == Content::failed);
  retryView_->setVisible(content_ == Content::failed && offered);
  badge_->setVisible(in_.playBadge && in_.video);
  layoutChildren();
  QWidget::update();
  // Last: a copy at hand loads without waiting, and the refresh it ends with must not be undone by
  // this one's older reading.
  if (startLoad) load(attempt_);
}

void MediaThumb::resizeEvent(QResizeEvent*) { layoutChildren(); }

void MediaThumb::layoutChildren() {
  waiting_->setGeometry(rect());
  tinyView_->setGeometry(waiting_->rect());
  ring_->move((width() - ring_->width()) / 2, (height() - ring_->height()) / 2);
  failedView_->setGeometry(rect());
  retryView_->setGeometry(QRect(0, height() / 2, width(), height() / 2));
  // The play badge is half as wide as the thumb: 40 for a thumb of 80.
  const int b = int(std::lround(in_.width / 2));
  badge_->setGeometry((width() - b) / 2, (height() - b) / 2, b, b);
}

// Paints the background and the picture or muted glyph. The waiting and failed contents are child
// widgets lying on top, so they have no branch here.
void MediaThumb::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  QPainterPath clip;
  clip.addRoundedRect(QRectF(rect()), in_.cornerRadius, in_.cornerRadius);
  p.setClipPath(clip);
  p.fillRect(rect(), thumbBackground());
  if (content_ == Content::picture && !picture_.isNull()) {
    // Scaled to cover the frame.
    const QSizeF covered = QSizeF(picture_.size()).scaled(QSizeF(size()), Qt::KeepAspectRatioByExpanding);
    // A 200 by 100 picture in an 80 by 80 thumb is scaled to 160 by 80 and starts at x = -40; the
    // rounded clip cuts off both sides.
    p.drawPixmap(QRectF(QPointF((width() - covered.width()) / 2, (height() - covered.height()) / 2), covered), picture_,
                 QRectF(picture_.rect()));
  } else if (content_ == Content::muted) {
    const double side = in_.width * T::kMutedGlyphShare;
    drawGlyph(p, in_.video ? LumoGlyph::video : LumoGlyph::image,
              QRectF((width() - side) / 2, (height() - side) / 2, side, side), thumbGlyph());
  }
}

// ------------------------------------------------------------------------------------------------

StampedMediaTile::StampedMediaTile(Inputs inputs, QWidget* parent) : QWidget(parent), in_(std::move(inputs)) {
  const int side = int(std::lround(in_.side));
  setFixedSize(side, side);
  // The thumb takes the tile's corners: the same as clipping it to them.
  thumb_ = new MediaThumb({.storagePath = in_.storagePath,
                           .link = in_.link,
                           .linkProvider = in_.linkProvider,
                           .container = in_.container,
                           .video = in_.video,
                           .width = in_.side,
                           .cornerRadius = T::kTileRadius,
                           .playBadge = true,
                           .onRetry = in_.onRetry},
                          this);
  const AppLocalizations* texts = textsOf(this);
  stamp_ = new QLabel(this);
  stamp_->setObjectName(in_.stampKey);
  stamp_->setFont(sized(T::kStampText, 500));
  stamp_->setAlignment(Qt::AlignCenter);
  stamp_->setWordWrap(true);
  QPalette pal = stamp_->palette();
  pal.setColor(QPalette::WindowText, Qt::white);
  stamp_->setPalette(pal);
  // At most two lines, the second cut with an ellipsis.
  const QString full = SignatureFormat::stamp(in_.time, in_.zone, false, texts ? texts->localeName() : QString());
  const QFontMetrics fm(stamp_->font());
  // Leaves 4 pixels on each side.
  const int textWidth = side - 8;
  const int lines = fm.horizontalAdvance(full) > textWidth ? 2 : 1;
  // The text is cut to the length of two lines less two average characters, because wrapping at
  // words seldom fills the first line. For a side of 80 that is 144 less the two characters.
  stamp_->setText(lines == 1 ? full : fm.elidedText(full, Qt::ElideRight, textWidth * 2 - fm.averageCharWidth() * 2));
  const int lineH = int(std::ceil(T::kStampText * 1.15));
  // The 6 is a margin of 3 above and below the text, which is why the label starts 3 below the top
  // of the strip.
  stripHeight_ = lineH * lines + 6;
  stamp_->setGeometry(4, side - stripHeight_ + 3, textWidth, lineH * lines);

  const bool rtl = layoutDirection() == Qt::RightToLeft;
  badge_ = new QWidget(this);
  badge_->setObjectName(in_.stampKey + QStringLiteral("-badge"));
  // In a right-to-left layout the badge moves to the other corner: 24 is its width of 20 plus the
  // margin of 4. This widget carries only the tooltip and the accessible name.
  badge_->setGeometry(rtl ? side - 24 : 4, 4, 20, 20);
  if (texts) {
    badge_->setToolTip(in_.takenInApp ? texts->attachTakenInApp() : texts->attachUploaded());
    badge_->setAccessibleName(badge_->toolTip());
  }
  // The strip and the badge paint over the thumb, under the stamp's text.
  auto* overlay = new QWidget(this);
  overlay->setAttribute(Qt::WA_TransparentForMouseEvents);
  overlay->setGeometry(rect());
  overlay->installEventFilter(this);
  overlay_ = overlay;
  // The overlay was created last and would cover the text. Placed directly under the label it
  // still lies above the thumb.
  overlay->stackUnder(stamp_);
}

// Paints the overlay from here, so it needs no class of its own. A widget may be painted only
// during its own paint event, hence the check for both the widget and the event type.
bool StampedMediaTile::eventFilter(QObject* watched, QEvent* event) {
  if (watched != overlay_ || event->type() != QEvent::Paint) return QWidget::eventFilter(watched, event);
  QPainter p(overlay_);
  p.setRenderHint(QPainter::Antialiasing);
  QPainterPath clip;
  clip.addRoundedRect(QRectF(rect()), T::kTileRadius, T::kTileRadius);
  p.setClipPath(clip);
  p.fillRect(QRectF(0, height() - stripHeight_, width(), stripHeight_), QColor(0, 0, 0, 115));
  const QRectF badge = badge_->geometry();
  p.setPen(Qt::NoPen);
  p.setBrush(in_.takenInApp ? takenGreen() : uploadedAmber());
  p.drawRoundedRect(badge, T::kBadgeRadius, T::kBadgeRadius);
  const double g = T::kBadgeGlyph;
  // A video shows the video glyph wherever it came from; the badge colour still tells taken from
  // uploaded.
  drawGlyph(p, in_.video ? LumoGlyph::video : in_.takenInApp ? LumoGlyph::camera : LumoGlyph::image,
            QRectF(badge.center().x() - g / 2, badge.center().y() - g / 2, g, g), Qt::white);
  // The event is used up, as the overlay has nothing of its own to paint.
  return true;
}

// ------------------------------------------------------------------------------------------------

std::function<QCoro::Task<bool>(QWidget*, const AppLocalizations&)> PendingMediaTile::confirmRemoval =
    [](QWidget* from, const AppLocalizations& texts) -> QCoro::Task<bool> {
  SheetConfirmAsk ask{.title = texts.attachRemoveTakenTitle(),
                      .message = texts.attachRemoveTakenBody(),
                      .confirmLabel = texts.commonRemove(),
                      .cancelLabel = texts.attachKeepIt(),
                      .danger = true};
  QCoro::Task<bool> answer = showSheetConfirm(from, std::move(ask));
  co_return co_await std::move(answer);
};

PendingMediaTile::PendingMediaTile(PendingUpload upload, QString target, double side, QWidget* parent)
    : QWidget(parent), upload_(std::move(upload)), target_(std::move(target)), side_(side) {
  const int s = int(std::lround(side));
  setFixedSize(s, s);
  setObjectName(QStringLiteral("pending-") + upload_.id);
  const AppLocalizations* texts = textsOf(this);
  const bool failed = bool(upload_.error);
  if (texts) setAccessibleName(failed ? texts->uploadFailedOne() : texts->uploadWaiting());

  // The marker is created hidden, so it has to be shown here.
  if (upload_.photo.isVideo) marker(this, QStringLiteral("pending-video-") + upload_.id)->show();
  if (!failed) {
    auto* ring = new BusySpinner(T::kPendingSpinner, Qt::white, QColor(255, 255, 255, 51), this);
    ring->setObjectName(QStringLiteral("pending-ring-") + upload_.id);
    ring->move((s - ring->width()) / 2, (s - ring->height()) / 2);
  } else {
    // The button draws nothing itself. Its geometry must match the disc in paintEvent(), or clicks
    // would miss what is seen.
    auto* dismiss = new QPushButton(this);
    dismiss->setObjectName(QStringLiteral("pending-dismiss-") + upload_.id);
    dismiss->setFlat(true);
    dismiss->setCursor(Qt::PointingHandCursor);
    const int d = int(T::kDismissDisc);
    dismiss->setGeometry(layoutDirection() == Qt::RightToLeft ? 4 : s - d - 4, 4, d, d);
    if (texts) dismiss->setAccessibleName(texts->commonRemove());
    dismiss->setStyleSheet(QStringLiteral("border: none; background: transparent;"));
    connect(dismiss, &QPushButton::clicked, this, [this] { askToRemove(); });

    auto* retry = new QPushButton(this);
    retry->setObjectName(QStringLiteral("pending-retry-") + upload_.id);
    retry->setFlat(true);
    retry->setCursor(Qt::PointingHandCursor);
    if (texts) retry->setAccessibleName(texts->commonRetry());
    retry->setStyleSheet(QStringLiteral("border: none; background: transparent;"));
    // The same font and sum as in paintEvent(), so the clickable area covers exactly the red
    // strip.
    const int stripH = int(std::ceil(QFontMetricsF(sized(T::kRetryText, 600)).height() + 8));
    retry->setGeometry(0, s - stripH, s, stripH);
    connect(retry, &QPushButton::clicked, this, [this] {
      // Parked again under a new id by the retry itself.
      if (PendingUploads* list = uploads()) list->landed(upload_.id);
      if (upload_.retry) upload_.retry();
    });
  }
  decodePicture();
}

// Gives null when the providers cannot be reached from this place; both callers then leave the
// list as it is.
PendingUploads* PendingMediaTile::uploads() const {
  try {
    return &ProvidersOf::providers(this).notifier(pendingUploadsProvider(target_));
  } catch (const pobi::StateError&) {
    return nullptr;
  }
}

// The tile may disappear while the question is open, so the guard is tested before upload_ is
// read. Without texts nothing is asked and nothing is removed.
QCoro::Task<void> PendingMediaTile::askToRemove() {
  QPointer<PendingMediaTile> self(this);
  const AppLocalizations* texts = textsOf(this);
  if (!texts) co_return;
  QCoro::Task<bool> asking = confirmRemoval(this, *texts);
  const bool confirmed = co_await std::move(asking);
  if (!self || !confirmed) co_return;
  if (PendingUploads* list = uploads()) list->landed(upload_.id);
}

QCoro::Task<void> PendingMediaTile::decodePicture() {
  QPointer<PendingMediaTile> self(this);
  const QByteArray bytes = upload_.photo.posterBytes.value_or(upload_.photo.bytes);
  // The bytes of a video are not a picture. Without a poster the tile keeps its plain background
  // under the video glyph.
  if (upload_.photo.isVideo && !upload_.photo.posterBytes) co_return;
  // Decodes on a worker thread, at twice the side: 160 wide for a tile of 80. The bytes are handed
  // over as a copy, so the work does not depend on the tile. The pixmap is made only after the
  // wait, since QPixmap belongs to the GUI thread.
  QFuture<QImage> decoding = QtConcurrent::run(decodeToFitWidth, bytes, int(std::lround(side_ * 2)));
  const QImage image = co_await decoding;
  if (!self || image.isNull()) co_return;
  picture_ = QPixmap::fromImage(image);
  update();
}

void PendingMediaTile::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  // Half a pixel in, so the border line, 1 wide, falls on whole pixels and is not smeared over
  // two.
  const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  QPainterPath clip;
  clip.addRoundedRect(box, T::kTileRadius, T::kTileRadius);
  p.setClipPath(clip);
  p.fillRect(rect(), thumbBackground());
  if (!picture_.isNull()) {
    const QSizeF covered = QSizeF(picture_.size()).scaled(QSizeF(size()), Qt::KeepAspectRatioByExpanding);
    p.drawPixmap(QRectF(QPointF((width() - covered.width()) / 2, (height() - covered.height()) / 2), covered), picture_,
                 QRectF(picture_.rect()));
  }
  const bool failed = bool(upload_.error);
  if (upload_.photo.isVideo) {
    const double g = T::kPendingGlyph;
    drawGlyph(p, LumoGlyph::video, QRectF((width() - g) / 2, (height() - g) / 2, g, g), Qt::white);
  }
  if (!failed) {
    // Dims the picture by a fifth (51 of 255), so the white ring stands out.
    p.fillRect(rect(), QColor(0, 0, 0, 51));
  } else {
    const AppLocalizations* texts = textsOf(this);
    const QFont font = sized(T::kRetryText, 600);
    const double stripH = std::ceil(QFontMetricsF(font).height() + 8);
    const QRectF strip(0, height() - stripH, width(), stripH);
    p.fillRect(strip, failedRed());
    if (texts) {
      p.setFont(font);
      p.setPen(Qt::white);
      const QString label = texts->commonRetry();
      const double natural = QFontMetricsF(font).horizontalAdvance(label);
      // Shrinks a long label to fit the strip: with 72 pixels free and a natural width of 90 the
      // scale is 0.8. Short labels keep their size, and the lower limit of 1 avoids dividing by
      // zero.
      const double fit = std::min(1.0, (strip.width() - 8) / std::max(1.0, natural));
      p.save();
      p.translate(strip.center());
      p.scale(fit, fit);
      p.drawText(QRectF(-natural / 2 - 2, -strip.height() / 2, natural + 4, strip.height()), Qt::AlignCenter, label);
      p.restore();
    }
    const double d = T::kDismissDisc;
    const QRectF disc(layoutDirection() == Qt::RightToLeft ? 4 : width() - d - 4, 4, d, d);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawEllipse(disc);
    const double g = T::kDismissGlyph;
    drawGlyph(p, LumoGlyph::close, QRectF(disc.center().x() - g / 2, disc.center().y() - g / 2, g, g), AppColors::ink());
  }
  // The clip runs along the middle of the border line and would cut away its outer half.
  p.setClipping(false);
  p.setBrush(Qt::NoBrush);
  p.setPen(QPen(failed ? failedRed() : pendingBorder(), 1));
  p.drawRoundedRect(box, T::kTileRadius, T::kTileRadius);
}

// ------------------------------------------------------------------------------------------------

PdfSquare::PdfSquare(const QString& key, bool busy, std::function<void()> onTap, QWidget* parent)
    : QWidget(parent), busy_(busy), onTap_(std::move(onTap)), spinner_(new BusySpinner(T::kPdfSpinner, AppColors::accent(), AppTheme::alpha(AppColors::accent(), 0.2), this)) {
  setObjectName(key);
  const int side = int(T::kPdfSide);
  setFixedSize(side, side);
  setFocusPolicy(Qt::StrongFocus);
  setCursor(Qt::PointingHandCursor);
  spinner_->move((side - spinner_->width()) / 2, (side - spinner_->height()) / 2);
  if (const AppLocalizations* texts = textsOf(this)) setAccessibleName(texts->pridePdf());
  // The spinner exists from the start, so this brings its visibility in line with the first state.
  setBusy(busy);
}

// While busy, the spinner takes the place of the label, and taps and keys no longer call onTap_.
void PdfSquare::setBusy(bool busy) {
  busy_ = busy;
  spinner_->setVisible(busy_);
  update();
}

void PdfSquare::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(AppColors::hairline(), 1));
  p.setBrush(Qt::white);
  p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), T::kTileRadius, T::kTileRadius);
  if (busy_) return;
  const AppLocalizations* texts = textsOf(this);
  p.setFont(sized(T::kPdfText, 700));
  p.setPen(AppColors::ink());
  p.drawText(rect(), Qt::AlignCenter, texts ? texts->pridePdf() : QStringLiteral("PDF"));
}

void PdfSquare::mouseReleaseEvent(QMouseEvent* event) {
  // A release outside the square cancels the tap.
  if (!busy_ && onTap_ && rect().contains(event->position().toPoint())) onTap_();
}

void PdfSquare::keyPressEvent(QKeyEvent* event) {
  if (!busy_ && onTap_ && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space))
    onTap_();
  else
    QWidget::keyPressEvent(event);
}

}  // namespace app
