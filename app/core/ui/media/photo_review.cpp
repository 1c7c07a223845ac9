/*
 * Shows freshly picked photos and videos on a full-window page and returns what the user decided.
 * showPhotoReviewPage pushes the page and waits; close, back, retake, upload and the removal of
 * the last item all lead to finish, which stores one answer, signals it and then removes the
 * route. items_, the decoded pictures in bigs_ and current_ share the same indexes and must change
 * together. The foot is built anew after a removal, because its buttons remember their index.
 * Large pictures are painted by the page itself, while the pills, discs and thumbnails are child
 * widgets.
 */
#include "app/core/ui/media/photo_review.h"

#include "app/core/i18n/ui_texts.h"
#include "app/core/media/image_decode.h"
#include "app/core/ui/media/media_thumbs.h"
#include "app/core/theme/app_motion.h"
#include "app/core/theme/app_theme.h"
#include "app/core/theme/app_type.h"
#include "app/core/ui/behaviour/small_rules.h"
#include "app/core/ui/buttons/press_feedback.h"
#include "app/core/ui/feedback/app_haptics.h"
#include "app/core/ui/glyphs/lumo_icon.h"
#include "app/core/ui/media/media_viewer.h"
#include "app/core/ui/motion/motion.h"
#include "app/core/ui/paint/ui_paint.h"
#include "app/core/ui/sheets/route_transitions.h"
#include "app/core/ui/text/accessibility.h"
#include "app/l10n/app_localizations.h"
#include "platform/ui/navigator.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QRadialGradient>
#include <QScrollArea>
#include <QScrollBar>

#include <algorithm>
#include <cmath>
#include <memory>

namespace app {

namespace RvM = ReviewMetrics;

namespace {

const QString kReviewRoute = QStringLiteral("photo-review");

QColor reviewNearBlack() { return QColor(10, 10, 10); }
QColor reviewGlow() { return QColor(48, 40, 30); }
QColor reviewDarkFill() { return QColor(255, 255, 255, 36); }
QColor reviewHairline() { return QColor(255, 255, 255, 30); }

// Presses shrink the face a little, as the kit's pills do.
void reviewPressedLook(QPainter& p, const QAbstractButton* b) {
  // Moving the origin to the centre before scaling, and back after it, makes the face shrink
  // evenly: one 100 wide loses 3 px on each side. Without this it would shrink towards its top
  // left corner.
  if (!b->isDown()) return;
  const QPointF c = QRectF(b->rect()).center();
  p.translate(c);
  p.scale(0.94, 0.94);
  p.translate(-c);
}

// A white disc with a black cross: takes one item off the page.
class ReviewRemoveDisc : public QAbstractButton {
 public:
  // `side` is the area that takes clicks, while the painted disc keeps its fixed size in the
  // middle. The lone disc of a one-item page gets a larger area than those on the thumbnails.
  ReviewRemoveDisc(const QString& name, const QString& label, int side, QWidget* parent = nullptr) : QAbstractButton(parent) {
    setObjectName(name);
    setToolTip(label);
    setAccessibleName(label);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setFixedSize(side, side);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    reviewPressedLook(p, this);
    const QRectF disc(QRectF(rect()).center() - QPointF(RvM::kRemoveDisc, RvM::kRemoveDisc) / 2,
                      QSizeF(RvM::kRemoveDisc, RvM::kRemoveDisc));
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawEllipse(disc);
    LumoIcon::paint(p, disc, LumoGlyph::close, Qt::black, RvM::kRemoveGlyph);
    paintFocusRing(p, this, disc.adjusted(-2, -2, 2, 2), disc.width() / 2 + 2);
  }
};

// One thumbnail of the strip: the square with the item's picture, cropped to fill, and its
// remove disc overhanging the top end corner.
class ReviewThumb : public QAbstractButton {
 public:
  ReviewThumb(const PickedPhoto& item, int index, QWidget* parent = nullptr) : QAbstractButton(parent) {
    setObjectName(QStringLiteral("review-thumb-") + QString::number(index));
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    // The widget is larger than the picture by the overhang, so that the disc can stick out and
    // still be painted and clicked; a child is clipped to its parent.
    const int side = RvM::kThumb + RvM::kRemoveOverhang;
    setFixedSize(side, side);
    video_ = item.isVideo;
    // Decoded once at thumbnail width, when the strip is built, and kept for later repaints.
    picture_ = reviewPicture(item, RvM::kThumbDecodeWidth);
    setAccessibleName(item.name);
  }
  void setCurrent(bool current) {
    if (current_ == current) return;
    current_ = current;
    update();
  }
  // The disc is the thumbnail's own: it sits on the square's top end corner, whichever way the
  // page reads now.
  void holdRemove(QWidget* disc) {
    remove_ = disc;
    disc->setParent(this);
    placeRemove();
  }
  // The picture leaves the overhang free above it and on its end side: on the right normally, on
  // the left when the layout reads right to left.
  [[nodiscard]] QRectF square() const {
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    return {rtl ? double(RvM::kRemoveOverhang) : 0.0, double(RvM::kRemoveOverhang), double(RvM::kThumb), double(RvM::kThumb)};
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    reviewPressedLook(p, this);
    const QRectF sq = square();
    QPainterPath clip;
    clip.addRoundedRect(sq, RvM::kThumbRadius, RvM::kThumbRadius);
    p.save();
    p.setClipPath(clip);
    p.fillRect(sq, reviewDarkFill());
    if (!picture_.isNull()) {
      // Expanding fills the square and the clip cuts off the rest: a 200 by 100 picture in a
      // square of 60 becomes 120 by 60 and loses 30 on the left and right.
      const QSizeF cover = QSizeF(picture_.size()).scaled(sq.size(), Qt::KeepAspectRatioByExpanding);
      p.drawImage(QRectF(sq.center() - QPointF(cover.width(), cover.height()) / 2, cover), picture_);
    } else {
      LumoIcon::paint(p, sq, video_ ? LumoGlyph::video : LumoGlyph::image, QColor(255, 255, 255, 190), 24);
    }
    p.restore();
    if (current_) strokeRounded(p, sq.adjusted(1, 1, -1, -1), RvM::kThumbRadius - 1, AppTheme::colors().gold, RvM::kThumbBorder);
    paintFocusRing(p, this, sq, RvM::kThumbRadius);
  }
  void changeEvent(QEvent* e) override {
    // The square is worked out anew at each paint, but the disc is a child with a fixed position
    // and has to be moved.
    if (e->type() == QEvent::LayoutDirectionChange) placeRemove();
    QAbstractButton::changeEvent(e);
  }

 private:
  void placeRemove() {
    if (remove_) remove_->move(layoutDirection() == Qt::RightToLeft ? 0 : width() - remove_->width(), 0);
  }
  QWidget* remove_ = nullptr;
  QImage picture_;
  bool video_ = false;
  bool current_ = false;
};

// The face of a review pill: a glyph and a label on a filled capsule.
class ReviewPillFace : public QWidget {
 public:
  ReviewPillFace(LumoGlyph glyph, QString label, QColor fill, QColor ink, int height, QWidget* parent = nullptr)
      : QWidget(parent), glyph_(glyph), fill_(std::move(fill)), ink_(std::move(ink)) {
    setFixedHeight(height);
    setLabel(label);
  }
  void setLabel(const QString& label) {
    label_ = label;
    // The width is the sum of both insets, the glyph, a gap of 8 and the text, rounded up so that
    // the label fits. paintEvent takes the same parts off again, so a change here must be made
    // there too.
    setFixedWidth(int(std::ceil(2 * RvM::kPillInset + RvM::kPillGlyph + 8 + textWidth(style(), label_))));
    update();
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r(rect());
    fillRounded(p, r, r.height() / 2, fill_);
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    const double g = RvM::kPillGlyph;
    const double gx = rtl ? r.right() - RvM::kPillInset - g : r.left() + RvM::kPillInset;
    LumoIcon::paint(p, QRectF(gx, r.center().y() - g / 2, g, g), glyph_, ink_, g);
    const QRectF text = rtl ? QRectF(r.left() + RvM::kPillInset, 0, r.width() - 2 * RvM::kPillInset - g - 8, r.height())
                            : QRectF(gx + g + 8, 0, r.width() - 2 * RvM::kPillInset - g - 8, r.height());
    drawText(p, text, style(), label_, {.align = Qt::AlignLeading | Qt::AlignVCenter, .maxLines = 1});
    paintFocusRing(p, this, r, r.height() / 2, parentWidget());
  }

 private:
  [[nodiscard]] TextStyle style() const { return AppType::style(600, RvM::kPillText, ink_); }
  LumoGlyph glyph_;
  QString label_;
  QColor fill_;
  QColor ink_;
};

QWidget* reviewPill(QWidget* parent, const QString& key, LumoGlyph glyph, const QString& label, QColor fill, QColor ink,
                    int height, std::function<void()> onTap) {
  auto* face = new ReviewPillFace(glyph, label, std::move(fill), std::move(ink), height);
  auto* press = new PressFeedback(face, PressKind::pill, parent);
  press->setObjectName(key);
  press->setBorderRadius(height / 2.0);
  press->setAccessibleName(label);
  setAccessibleRole(press, QAccessible::Button);
  press->setOnTap(std::move(onTap));
  // The face has set its own size by now, and the wrapper takes it over; callers place the pill by
  // that width.
  press->adjustSize();
  return press;
}

// The casts are not checked, so `pill` must come from reviewPill.
ReviewPillFace* reviewFaceOf(QWidget* pill) { return static_cast<ReviewPillFace*>(static_cast<PressFeedback*>(pill)->child()); }

}  // namespace

// Maps the centre of the tapped rectangle to -1..1 on both axes. In a route of 400 by 800, a
// centre at (300, 600) gives (0.5, 0.5). Without an origin, or with an empty route that would mean
// dividing by zero, it answers (0, 1), the middle of the bottom edge.
QPointF reviewZoomCentre(std::optional<QRect> originInRoute, QSize routeSize) {
  if (!originInRoute || routeSize.width() <= 0 || routeSize.height() <= 0) return {0, 1};
  const QPointF c = QRectF(*originInRoute).center();
  return {c.x() / routeSize.width() * 2 - 1, c.y() / routeSize.height() * 2 - 1};
}

QImage reviewPicture(const PickedPhoto& item, int width) {
  // A video without a poster gives a null image, and the painting code then draws a glyph instead.
  if (item.isVideo && !item.posterBytes) return {};
  return decodeToFitWidth(item.isVideo ? *item.posterBytes : item.bytes, width);
}

QCoro::Task<PhotoReviewAnswer> showPhotoReviewPage(QWidget* context, QList<PickedPhoto> items, std::optional<QRect> origin) {
  // The answer when there is no navigator, or when the route ends before the page has answered:
  // the items as they came, no retake, no upload.
  const PhotoReviewAnswer untouched{items, std::nullopt, false};
  const PobiMotion motion = PobiMotion::of(context);
  pobi::Navigator* nav = pobi::Navigator::maybeOf(context, true);
  if (!nav) co_return untouched;
  const QPointF centre = reviewZoomCentre(origin ? std::optional(inRouteOf(context, *origin)) : std::nullopt,
                                          routeSizeOf(context));
  FadeScaleTransition::Spec grow;
  grow.inMs = motion.overlay;
  grow.outMs = RvM::kLeaveMs;
  grow.fade = Curves::easeOutCubic();
  grow.grow = Curves::easeOutCubic();
  // With reduced motion the scale starts at its final value, so the page only fades in.
  grow.scaleFrom = motion.reduced ? 1.0 : RvM::kGrowFrom;
  // The transition wants its anchor in 0..1, so (0.5, 0.5) becomes (0.75, 0.75) and the fallback
  // (0, 1) becomes (0.5, 1).
  grow.anchor = QPointF((centre.x() + 1) / 2, (centre.y() + 1) / 2);

  auto* page = new PhotoReviewPage(items);
  // The answer is copied out of the page when it signals, since the page may already be gone when
  // the push completes. The shared pointer keeps the slot alive for both sides.
  auto answer = std::make_shared<std::optional<PhotoReviewAnswer>>();
  QObject::connect(page, &PhotoReviewPage::answered, page, [page, answer] { *answer = page->answer(); });
  pobi::RouteOptions options;
  options.kind = pobi::RouteKind::Dialog;
  options.name = kReviewRoute;
  options.dismissible = false;  // back requests answer as the close disc does
  options.opener = context;
  options.place = [](const QSize& area, QWidget*) { return QRect(QPoint(0, 0), area); };
  options.barrier = QColor(0, 0, 0, 0);
  options.transition = new FadeScaleTransition(grow);
  co_await nav->push(page, options);
  co_return answer->value_or(untouched);
}

PhotoReviewPage::PhotoReviewPage(QList<PickedPhoto> items, QWidget* parent)
    : QWidget(parent), items_(std::move(items)), bigs_(items_.size()) {
  setObjectName(QStringLiteral("photo-review"));
  setFocusPolicy(Qt::StrongFocus);
  // paintEvent fills the whole rectangle first, so Qt need not clear the background.
  setAttribute(Qt::WA_OpaquePaintEvent);
  const AppLocalizations& t = uiTexts(this);
  close_ = new ViewerDisc(LumoGlyph::close, QStringLiteral("review-close"), t.commonClose(), this);
  connect(close_, &QAbstractButton::clicked, this, [this] { closeAsked(); });
  retake_ = reviewPill(this, QStringLiteral("review-retake"), LumoGlyph::camera, t.attachRetake(), reviewDarkFill(), Qt::white,
                       RvM::kRetakeHeight, [this] { retake(); });
  upload_ = reviewPill(this, QStringLiteral("review-upload"), LumoGlyph::arrowUp, t.attachUploadCount(int(items_.size())),
                       AppTheme::colors().deepBrass, AppTheme::colors().onInk, RvM::kUploadHeight, [this] { upload(); });
  // A back request through the navigator answers like the close disc.
  pobi::PopGuard::install(this, [self = QPointer<PhotoReviewPage>(this)] {
    if (self) self->closeAsked();
    // False refuses the navigator's own pop, as closeAsked has already ended the page through
    // finish.
    return false;
  });
  // Comes last because it lays out the page, which needs the close disc and both pills.
  rebuildFoot();
}

void PhotoReviewPage::showEvent(QShowEvent*) { setFocus(Qt::OtherFocusReason); }

// Each large picture is decoded when it is first shown and then kept. A null result is kept as
// well, so a picture that cannot be decoded is not tried again at each paint. `i` must be a valid
// index.
const QImage& PhotoReviewPage::bigOf(int i) {
  if (!bigs_[i]) bigs_[i] = reviewPicture(items_[i], RvM::kBigDecodeWidth);
  return *bigs_[i];
}

void PhotoReviewPage::showItem(int i) {
  // Indexes outside the list are ignored, so keys and swipes can ask for current_ - 1 or + 1
  // without checking; at the ends nothing happens and the pages do not wrap round.
  if (i < 0 || i >= items_.size() || i == current_) return;
  current_ = i;
  for (int at = 0; at < thumbs_.size(); ++at) {
    static_cast<ReviewThumb*>(thumbs_[at])->setCurrent(at == current_);
    // Scrolls the strip just far enough to bring the current thumbnail into view, with a gap
    // beside it.
    if (at == current_ && strip_) strip_->ensureWidgetVisible(thumbs_[at], RvM::kThumbGap, 0);
  }
  update();
}

// The first answer wins. It is stored before the signal because the listener reads it there, and
// the route is removed only afterwards, so the waiting caller cannot resume without it.
void PhotoReviewPage::finish(PhotoReviewAnswer answer) {
  if (answered_) return;
  answered_ = true;
  answer_ = std::move(answer);
  emit answered();
  if (pobi::Route* route = pobi::Route::of(this); route && route->isActive()) route->navigator()->removeRoute(route);
}

// Closing hands back the items as they are now, so what was removed on the page stays removed.
void PhotoReviewPage::closeAsked() { finish({items_, std::nullopt, false}); }

// The index tells the caller which picture to take again.
void PhotoReviewPage::retake() { finish({items_, current_, false}); }

void PhotoReviewPage::upload() {
  // finish makes the same check, but without this one a second tap would still give the haptic
  // tick.
  if (answered_) return;
  AppHaptics::commit();
  finish({items_, std::nullopt, true});
}

QCoro::Task<void> PhotoReviewPage::remove(int i) {
  QPointer<PhotoReviewPage> self = this;
  auto asking = PendingMediaTile::confirmRemoval(this, uiTexts(this));
  const bool confirmed = co_await std::move(asking);
  // The page may have closed or answered, or the list may have become shorter, while the question
  // was open, so all of it is checked again after the wait.
  if (!self || !confirmed || answered_ || i < 0 || i >= items_.size()) co_return;
  items_.removeAt(i);
  // Both lists lose the same index, or bigOf would show the picture of another item.
  bigs_.removeAt(i);
  if (items_.isEmpty()) {
    finish({{}, std::nullopt, false});
    co_return;
  }
  // Removing the last of three while it is shown leaves current_ at 2 in a list of two, so it
  // steps back to 1.
  if (current_ >= items_.size()) current_ = int(items_.size()) - 1;
  reviewFaceOf(upload_)->setLabel(uiTexts(this).attachUploadCount(int(items_.size())));
  // The new count can change the label's width; the pill takes the new size here, and
  // layoutChildren then sets it against the margin again.
  upload_->adjustSize();
  rebuildFoot();
  layoutChildren();
  update();
}

// A single item gets a lone remove disc, otherwise a scrolling strip is built. The click handlers
// capture their index, so this must run after each removal. With a single item strip_ stays null
// and thumbs_ empty, which the other methods allow for.
void PhotoReviewPage::rebuildFoot() {
  // Later: the old foot may be inside the click that asked for this.
  if (foot_) {
    foot_->hide();
    // Taken off the page at once, so that until its deletion the old foot does not share the page
    // with new widgets of the same names.
    foot_->setParent(nullptr);
    foot_->deleteLater();
  }
  foot_ = nullptr;
  strip_ = nullptr;
  thumbs_.clear();
  const AppLocalizations& t = uiTexts(this);
  if (items_.size() == 1) {
    auto* disc = new ReviewRemoveDisc(QStringLiteral("review-remove-0"), t.commonRemove(), RvM::kRetakeHeight, this);
    connect(disc, &QAbstractButton::clicked, this, [this] { [[maybe_unused]] auto run = remove(0); });
    foot_ = disc;
  } else {
    strip_ = new QScrollArea(this);
    strip_->setObjectName(QStringLiteral("review-strip"));
    strip_->setFrameShape(QFrame::NoFrame);
    strip_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    strip_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    strip_->setStyleSheet(QStringLiteral("background: transparent;"));
    strip_->viewport()->setAutoFillBackground(false);
    auto* row = new QWidget;
    row->setAutoFillBackground(false);
    auto* l = new QHBoxLayout(row);
    l->setContentsMargins(RvM::kMargin, 0, RvM::kMargin, 0);
    // Each thumbnail already carries the overhang on its end side, so the spacing is smaller by
    // that much: a gap of 12 with an overhang of 8 needs 4 between the widgets.
    l->setSpacing(RvM::kThumbGap - RvM::kRemoveOverhang);
    // Stretches at both ends centre a short row. They work because the row is resizable and fills
    // the viewport; a longer row keeps its width and scrolls.
    l->addStretch(1);
    for (int i = 0; i < items_.size(); ++i) {
      auto* thumb = new ReviewThumb(items_[i], i);
      thumb->setCurrent(i == current_);
      connect(thumb, &QAbstractButton::clicked, this, [this, i] { showItem(i); });
      auto* disc = new ReviewRemoveDisc(QStringLiteral("review-remove-") + QString::number(i), t.commonDelete(),
                                        RvM::kRemoveDisc);
      thumb->holdRemove(disc);
      connect(disc, &QAbstractButton::clicked, this, [this, i] { [[maybe_unused]] auto run = remove(i); });
      l->addWidget(thumb);
      thumbs_.append(thumb);
    }
    l->addStretch(1);
    strip_->setWidget(row);
    strip_->setWidgetResizable(true);
    foot_ = strip_;
  }
  // A child made after its parent is on screen stays hidden until it is shown.
  foot_->show();
  layoutChildren();
}

// The space between the title bar and the retake pill. It reads the pill's position, so
// layoutChildren must have run first; in a very low window the height stops at 0.
QRect PhotoReviewPage::pagerRect() const {
  const int top = RvM::kMargin + RvM::kBarHeight + RvM::kMargin;
  const int bottom = retake_->y() - RvM::kMargin;
  return {0, top, width(), std::max(0, bottom - top)};
}

void PhotoReviewPage::layoutChildren() {
  const bool rtl = layoutDirection() == Qt::RightToLeft;
  const int w = width();
  const int h = height();
  close_->move(rtl ? w - RvM::kMargin - close_->width() : RvM::kMargin, RvM::kMargin);
  // The rows are stacked from the bottom up: upload pill, foot, retake pill. What is left above
  // them goes to the large picture.
  const int uploadTop = h - RvM::kMargin - RvM::kUploadHeight;
  upload_->move(rtl ? RvM::kMargin : w - RvM::kMargin - upload_->width(), uploadTop);
  const int footTop = uploadTop - RvM::kMargin - RvM::kStripHeight;
  if (foot_) {
    if (strip_) strip_->setGeometry(0, footTop, w, RvM::kStripHeight);
    else foot_->move((w - foot_->width()) / 2, footTop + (RvM::kStripHeight - foot_->height()) / 2);
  }
  retake_->move((w - retake_->width()) / 2, footTop - RvM::kGap - RvM::kRetakeHeight);
}

void PhotoReviewPage::resizeEvent(QResizeEvent*) { layoutChildren(); }

void PhotoReviewPage::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  p.fillRect(rect(), reviewNearBlack());
  // The radius follows the longer side: a page of 400 by 800 glows around (200, 320) with a radius
  // of 480.
  QRadialGradient g(QPointF(width() / 2.0, height() * 0.4), std::max(width(), height()) * 0.6);
  g.setColorAt(0, reviewGlow());
  g.setColorAt(1, reviewNearBlack());
  p.fillRect(rect(), g);

  const AppLocalizations& t = uiTexts(this);
  // The same width is kept free at both ends, so the title stays centred on the page and clear of
  // the close disc.
  const QRectF title(RvM::kMargin + RvM::kBarHeight, RvM::kMargin, width() - 2 * (RvM::kMargin + RvM::kBarHeight), RvM::kBarHeight);
  drawText(p, title, AppType::style(600, RvM::kTitleText, QColor(Qt::white)), t.attachTakenCount(int(items_.size())),
           {.align = Qt::AlignCenter, .maxLines = 1});

  // Once the last item is removed the page may still be painted while it leaves, and there is no
  // current item to read.
  if (items_.isEmpty()) return;
  const QRectF area = QRectF(pagerRect()).adjusted(RvM::kBigMargin, 0, -RvM::kBigMargin, 0);
  const PickedPhoto& item = items_[current_];
  const QImage& picture = bigOf(current_);
  QRectF box;
  if (picture.isNull()) {
    // The placeholder shrinks to fit but does not grow past its own size: a box of 200 by 200
    // becomes 150 by 150 in an area of 150 by 400, and stays 200 by 200 in a larger one.
    const QSizeF s = QSizeF(RvM::kNoPosterBox).scaled(area.size(), Qt::KeepAspectRatio).boundedTo(QSizeF(RvM::kNoPosterBox));
    box = QRectF(area.center() - QPointF(s.width(), s.height()) / 2, s);
  } else {
    // The whole picture is kept in view and may be enlarged: 1000 by 500 in an area of 300 by 400
    // gives 300 by 150.
    const QSizeF s = QSizeF(picture.size()).scaled(area.size(), Qt::KeepAspectRatio);
    box = QRectF(area.center() - QPointF(s.width(), s.height()) / 2, s);
  }
  // Painted before the clip is set, which would cut the shadow off at the box.
  paintShadows(p, box, RvM::kBigRadius, {BoxShadow{QColor(0, 0, 0, 150), QPointF(0, 18), 40, 0}});
  QPainterPath clip;
  clip.addRoundedRect(box, RvM::kBigRadius, RvM::kBigRadius);
  p.save();
  p.setClipPath(clip);
  if (picture.isNull()) {
    p.fillRect(box, reviewDarkFill());
    LumoIcon::paint(p, box, item.isVideo ? LumoGlyph::video : LumoGlyph::image, QColor(255, 255, 255, 200),
                    RvM::kVideoGlyph * 1.5);
  } else {
    p.drawImage(box, picture);
    if (item.isVideo) LumoIcon::paint(p, box, LumoGlyph::video, Qt::white, RvM::kVideoGlyph);
  }
  p.restore();
  // Half a pixel inwards puts the 1 px line on whole pixels, so it stays sharp.
  strokeRounded(p, box.adjusted(0.5, 0.5, -0.5, -0.5), RvM::kBigRadius, reviewHairline(), 1);
}

void PhotoReviewPage::keyPressEvent(QKeyEvent* e) {
  const bool rtl = layoutDirection() == Qt::RightToLeft;
  switch (e->key()) {
    case Qt::Key_Escape:
    case Qt::Key_Back:
      closeAsked();
      break;
    case Qt::Key_Left:
      // Arrows follow the reading direction: when it runs right to left, Left goes to the next
      // item.
      showItem(current_ + (rtl ? 1 : -1));
      break;
    case Qt::Key_Right:
      showItem(current_ + (rtl ? -1 : 1));
      break;
    case Qt::Key_Home:
      showItem(0);
      break;
    case Qt::Key_End:
      showItem(int(items_.size()) - 1);
      break;
    default:
      QWidget::keyPressEvent(e);
      return;
  }
  e->accept();
}

void PhotoReviewPage::mousePressEvent(QMouseEvent* e) {
  // Only a left press inside the picture area starts a swipe; a release without such a press is
  // ignored.
  if (e->button() == Qt::LeftButton && pagerRect().contains(e->position().toPoint())) pressAt_ = e->position().toPoint();
}

// A sideways swipe over the large picture turns the page.
void PhotoReviewPage::mouseReleaseEvent(QMouseEvent* e) {
  if (!pressAt_) return;
  const QPoint d = e->position().toPoint() - *pressAt_;
  // Cleared before the checks below, so a swipe that was too short leaves no start point for a
  // later release.
  pressAt_.reset();
  // The move must be long enough and at least as wide as it is high: 80 across and 100 down does
  // not turn the page.
  if (std::abs(d.x()) < RvM::kSwipe || std::abs(d.x()) < std::abs(d.y())) return;
  // A drag to the left goes forward, but back when the layout reads right to left, since both
  // sides of the comparison are then true.
  const bool forward = (d.x() < 0) != (layoutDirection() == Qt::RightToLeft);
  showItem(current_ + (forward ? 1 : -1));
}

}  // namespace app
