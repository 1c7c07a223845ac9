/*
 * Runs the crop page: it decodes the picked photo, lets a frame be dragged over it and bakes the
 * framed part into a new image. The canvas paints and hands the pointer on in canvas points, and
 * the page turns that into edit_, which holds the frame as fractions of the turned picture. Screen
 * and bake both read edit_, so what the frame shows is what gets cut. Changes to the edit end in
 * refresh(), which sets the buttons again and repaints. busy_ holds editing off while the result
 * is encoded, and the result leaves through onDone_, which showPhotoCropPage() waits for.
 */
#include "app/features/chat/ui/photo_crop_page.h"

#include "app/core/i18n/ui_texts.h"
#include "app/core/support/crash_reporting.h"
#include "app/core/ui/feedback/app_feedback.h"
#include "app/core/ui/feedback/app_haptics.h"
#include "app/features/chat/ui/photo_markup_page.h"
#include "app/l10n/app_localizations.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>

#include <algorithm>

namespace app {

namespace {
const QColor kCropDark(15, 14, 12);
const QColor kCropCream(242, 236, 224);
constexpr double kCropMargin = 24;
// Smallest frame side in canvas points, not picture pixels; move() turns it into a fraction of the
// image for each axis.
constexpr double kCropMinimum = 56;
}  // namespace

Qt::CursorShape cropCursorFor(std::optional<CropGrip> grip) {
  if (!grip) return Qt::ArrowCursor;
  switch (*grip) {
    case CropGrip::move: return Qt::SizeAllCursor;
    case CropGrip::left:
    case CropGrip::right: return Qt::SizeHorCursor;
    case CropGrip::top:
    case CropGrip::bottom: return Qt::SizeVerCursor;
    case CropGrip::topLeft:
    case CropGrip::bottomRight: return Qt::SizeFDiagCursor;
    case CropGrip::topRight:
    case CropGrip::bottomLeft: return Qt::SizeBDiagCursor;
  }
  return Qt::ArrowCursor;
}

// The margin comes off both sides before fitting and is added back as an offset. A canvas of
// 448x348 leaves 400x300; an 800x400 picture without turns fits at half size as 400x200, 50 down,
// and lands at (24, 74). A canvas smaller than the margins gives an area of zero, not a negative
// one.
QRectF cropImageRect(QSizeF canvas, QSize picture, int quarterTurns) {
  const QSizeF area(std::max(0.0, canvas.width() - 2 * kCropMargin), std::max(0.0, canvas.height() - 2 * kCropMargin));
  const QSize turned = turnedSize(picture.width(), picture.height(), quarterTurns);
  return fitRectFor(QSizeF(turned), area).translated(kCropMargin, kCropMargin);
}

// The crop's sides are fractions of the turned picture, so the frame follows when the canvas is
// resized. With an image at left 24 and 400 wide, a crop.left of 0.25 puts the frame's left side
// at 124.
QRectF cropFrameRect(const QRectF& image, const CropRect& crop) {
  return QRectF(QPointF(image.left() + crop.left * image.width(), image.top() + crop.top * image.height()),
                QPointF(image.left() + crop.right * image.width(), image.top() + crop.bottom * image.height()));
}

QImage bakeCrop(const QImage& picture, const CropEdit& edit) {
  const QSize turned = turnedSize(picture.width(), picture.height(), edit.quarterTurns);
  const CropPixels px = cropPixels(picture.width(), picture.height(), edit);
  QImage out(px.width, px.height, QImage::Format_ARGB32_Premultiplied);
  out.fill(Qt::transparent);
  QPainter p(&out);
  // The whole turned picture is painted, shifted so that the crop's corner falls on the origin;
  // what lies outside the image is cut off by its bounds. With px.left at 100, column 100 of the
  // turned picture becomes column 0.
  p.translate(-px.left, -px.top);
  paintTurned(p, picture, QRectF(QPointF(0, 0), QSizeF(turned)), edit.quarterTurns);
  p.end();
  return out;
}

// Draws the page's state and forwards the pointer. It keeps no edit of its own, only the last
// pointer position, from which it works out the drag steps.
class PhotoCropPage::Canvas : public QWidget {
 public:
  explicit Canvas(PhotoCropPage* page) : page_(page) {
    setObjectName(QStringLiteral("crop-canvas"));
    setMouseTracking(true);
    setAccessibleName(uiTexts(this).chatCropOpen());
  }
  void sync() {
    // A held grip wins over the hovered one, so the cursor keeps its shape when a fast drag leaves
    // the edge behind.
    setCursor(cropCursorFor(page_->grip_ ? page_->grip_ : page_->hover_));
    update();
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(rect(), kCropDark);
    if (page_->picture_.isNull()) return;
    const QRectF image = page_->imageRect();
    const QRectF frame = page_->frameRect();
    paintTurned(p, page_->picture_, image, page_->edit_.quarterTurns);
    QPainterPath veil;
    // With the odd-even rule the frame, lying inside the outer rectangle, counts twice and stays a
    // hole: only the surroundings are dimmed.
    veil.setFillRule(Qt::OddEvenFill);
    veil.addRect(QRectF(rect()));
    veil.addRect(frame);
    QColor dim = kCropDark;
    dim.setAlphaF(0.65);
    p.fillPath(veil, dim);
    p.setPen(QPen(kCropCream, 1.5));
    p.setBrush(Qt::NoBrush);
    p.drawRect(frame);
    // The lines at one and two thirds show only while a grip is held.
    if (page_->grip_) {
      QColor grid = kCropCream;
      grid.setAlphaF(0.4);
      p.setPen(QPen(grid, 1));
      for (int i = 1; i <= 2; ++i) {
        const double x = frame.left() + frame.width() * i / 3;
        const double y = frame.top() + frame.height() * i / 3;
        p.drawLine(QPointF(x, frame.top()), QPointF(x, frame.bottom()));
        p.drawLine(QPointF(frame.left(), y), QPointF(frame.right(), y));
      }
    }
    // Corner marks shrink with a small frame so that two on one side never meet: a shorter side of
    // 30 gives arms of 10, and from 54 up they stay at 18.
    const double arm = std::min(std::min(frame.width(), frame.height()) / 3, 18.0);
    p.setPen(QPen(kCropCream, 4, Qt::SolidLine, Qt::SquareCap));
    // dx and dy point from each corner into the frame, so the arms run along its sides.
    const struct {
      QPointF at;
      double dx, dy;
    } corners[] = {{frame.topLeft(), 1, 1}, {frame.topRight(), -1, 1}, {frame.bottomLeft(), 1, -1}, {frame.bottomRight(), -1, -1}};
    for (const auto& c : corners) {
      p.drawLine(c.at, c.at + QPointF(c.dx * arm, 0));
      p.drawLine(c.at, c.at + QPointF(0, c.dy * arm));
    }
  }
  void mousePressEvent(QMouseEvent* e) override {
    last_ = e->position();
    page_->down(e->position());
  }
  void mouseMoveEvent(QMouseEvent* e) override {
    if (e->buttons() & Qt::LeftButton) {
      // The page gets the step since the last event and adds the steps up itself, so last_ has to
      // advance after every one.
      page_->move(e->position() - last_);
      last_ = e->position();
      return;
    }
    page_->hoverAt(e->position());
  }
  void mouseReleaseEvent(QMouseEvent*) override { page_->up(); }
  void leaveEvent(QEvent*) override { page_->hoverAt(std::nullopt); }

 private:
  PhotoCropPage* page_;
  QPointF last_;
};

PhotoCropPage::PhotoCropPage(PickedPhoto photo, QWidget* parent) : QWidget(parent), photo_(std::move(photo)) {
  setObjectName(QStringLiteral("photo-crop"));
  const AppLocalizations& t = uiTexts(this);
  QPointer<PhotoCropPage> self(this);
  reset_ = new PhotoPill({.label = t.chatCropReset(), .quiet = true, .key = QStringLiteral("crop-reset")});
  const PhotoPageFrame frame = buildPhotoPageFrame(this, {.title = t.chatCropTitle(),
                                                          .closeKey = QStringLiteral("crop-close"),
                                                          .onClose = [self] { if (self) self->done(std::nullopt); },
                                                          .trailing = reset_,
                                                          .titleMargins = QMargins(8, 0, 8, 0)});
  body_ = frame.body;
  bottom_ = frame.bottom;
  rotate_ = new PhotoDisc(LumoGlyph::refreshArc, t.chatCropRotate(), {}, QStringLiteral("crop-rotate"));
  frame.bottomRow->addWidget(rotate_);
  frame.bottomRow->addStretch(1);
  done_ = new PhotoPill({.label = t.commonDone(), .key = QStringLiteral("crop-done")});
  frame.bottomRow->addWidget(done_);
  // refresh() uses the bottom bar and all three buttons without a check, so it can run only once
  // they exist.
  refresh();
  (void)decode();
}

QWidget* PhotoCropPage::canvas() const { return canvas_; }

QRectF PhotoCropPage::imageRect() const {
  if (!canvas_ || picture_.isNull()) return {};
  return cropImageRect(QSizeF(canvas_->size()), picture_.size(), edit_.quarterTurns);
}

QRectF PhotoCropPage::frameRect() const { return cropFrameRect(imageRect(), edit_.rect); }

QCoro::Task<void> PhotoCropPage::decode() {
  QPointer<PhotoCropPage> self(this);
  try {
    auto decoding = decodeForEditing(photo_.bytes);
    QImage picture = co_await std::move(decoding);
    // The page may have been closed during the wait; from here on its members are reached through
    // self only.
    if (!self) co_return;
    self->picture_ = std::move(picture);
  } catch (...) {
    if (!self) co_return;
    self->failed_ = true;
  }
  if (!self->failed_) self->canvas_ = new Canvas(self);
  // On failure canvas_ is still null, which makes the body show the message instead.
  settlePhotoPageBody(self->body_, self->canvas_, uiTexts(self).chatCropLoadFailed());
  self->refresh();
}

// Brings the buttons and canvas in line with the state. An empty action is what disables a button,
// so the conditions here decide what can be tapped. The callbacks hold a QPointer and do nothing
// once the page is gone.
void PhotoCropPage::refresh() {
  const AppLocalizations& t = uiTexts(this);
  QPointer<PhotoCropPage> self(this);
  bottom_->setVisible(!failed_);
  reset_->setVisible(!failed_);
  reset_->setOptions({.label = t.chatCropReset(),
                      .onTap = edit_.changed() && !busy_ ? std::function<void()>([self] { if (self) self->reset(); })
                                                         : std::function<void()>(),
                      .quiet = true,
                      .key = QStringLiteral("crop-reset")});
  rotate_->setAction(decoded() && !busy_ ? std::function<void()>([self] { if (self) self->rotate(); })
                                         : std::function<void()>());
  // Done keeps its action while busy; finishing_ turns a second run of finish() away.
  done_->setOptions({.label = t.commonDone(),
                     .onTap = decoded() ? std::function<void()>([self] { if (self) (void)self->finish(); })
                                        : std::function<void()>(),
                     .busy = busy_,
                     .key = QStringLiteral("crop-done")});
  if (canvas_) canvas_->sync();
}

void PhotoCropPage::down(QPointF at) {
  if (busy_) return;
  // The CropRect here carries the frame in canvas points, the same units as the pointer, not the
  // fractions that edit_ holds.
  grip_ = gripAt(at, CropRect{frameRect().left(), frameRect().top(), frameRect().right(), frameRect().bottom()});
  if (!grip_) return;
  startEdit_ = edit_;
  dragOffset_ = {};
  refresh();
}

void PhotoCropPage::move(QPointF delta) {
  if (busy_ || !grip_) return;
  const QRectF image = imageRect();
  if (image.isEmpty()) return;
  // The edit is worked out afresh from the drag's start and the whole offset, so limits applied on
  // one step don't add up over the next ones. On an image 400 wide, 20 points of drag are 0.05 and
  // the minimum side is 56 / 400 = 0.14.
  dragOffset_ += delta;
  edit_ = startEdit_.dragged(*grip_, QPointF(dragOffset_.x() / image.width(), dragOffset_.y() / image.height()),
                             QPointF(kCropMinimum / image.width(), kCropMinimum / image.height()));
  refresh();
}

void PhotoCropPage::up() {
  grip_.reset();
  refresh();
}

void PhotoCropPage::hoverAt(std::optional<QPointF> at) {
  std::optional<CropGrip> next;
  if (!busy_ && at) {
    const QRectF f = frameRect();
    next = gripAt(*at, CropRect{f.left(), f.top(), f.right(), f.bottom()});
  }
  // Most pointer moves stay on the same grip; leaving here spares a repaint for each of them.
  if (next == hover_) return;
  hover_ = next;
  if (canvas_) canvas_->sync();
}

void PhotoCropPage::rotate() {
  if (busy_) return;
  AppHaptics::tick();
  // A drag still held would compute its next step from startEdit_, taken before the turn, and so
  // undo it. Letting go of the grip prevents that, here and in reset().
  grip_.reset();
  edit_ = edit_.turned();
  refresh();
}

void PhotoCropPage::reset() {
  if (busy_ || !edit_.changed()) return;
  AppHaptics::tick();
  grip_.reset();
  edit_ = CropEdit{};
  refresh();
}

void PhotoCropPage::done(std::optional<PickedPhoto> result) { leavePhotoPage(this, onDone_, std::move(result)); }

QCoro::Task<void> PhotoCropPage::finish() {
  if (finishing_ || !decoded()) co_return;
  // An untouched crop reports no photo, so nothing is encoded again and the caller can keep the
  // original.
  if (!edit_.changed()) {
    done(std::nullopt);
    co_return;
  }
  finishing_ = true;
  busy_ = true;
  grip_.reset();
  refresh();
  QPointer<PhotoCropPage> self(this);
  const QString failed = uiTexts(this).chatCropLoadFailed();
  try {
    auto encoding = encodeEdited(bakeCrop(picture_, edit_), photo_, "no bytes for the cropped photo");
    PickedPhoto edited = co_await std::move(encoding);
    if (!self) co_return;
    self->done(std::move(edited));
  } catch (...) {
    // Reported before the check on self, so a failure is recorded even if the page has been closed
    // meanwhile.
    CrashReporting::report(QStringLiteral("photo crop bake"), std::current_exception());
    if (!self) co_return;
    // Both flags must drop before refresh() for the tools to come back. edit_ is untouched, so
    // Done can be tried again with the same crop.
    self->busy_ = false;
    self->finishing_ = false;
    self->refresh();
    AppHaptics::failure();
    AppFeedback::error(self, failed);
  }
}

// Gives none when the page is closed, when Done finds no change, or when the page is destroyed
// without reporting.
QCoro::Task<std::optional<PickedPhoto>> showPhotoCropPage(QWidget* context, PickedPhoto photo) {
  auto* page = new PhotoCropPage(std::move(photo));
  auto showing = pushPhotoPage(context, page, [page](std::function<void(std::optional<PickedPhoto>)> report) {
    page->setOnDone(std::move(report));
  });
  co_return co_await std::move(showing);
}

}  // namespace app
