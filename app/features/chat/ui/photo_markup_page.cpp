/*
 * Runs the page for drawing on a photo, and holds the pieces it shares with the crop page:
 * decoding, fitting, painting, encoding, the dark page frame with its buttons, and the way a page
 * is pushed and left. On the markup page the canvas turns drags into calls to start() and
 * extend(), which store strokes as fractions of the picture. paintMarkup() draws those strokes
 * both on screen and into the final image. A page goes through fixed steps: pushPhotoPage() binds
 * the callback, decode() fills the body, finish() encodes, and leavePhotoPage() reports the result
 * before it removes the route.
 */
#include "app/features/chat/ui/photo_markup_page.h"

#include "app/core/i18n/ui_texts.h"
#include "app/core/media/completer.h"
#include "app/core/media/photo_processing.h"
#include "app/core/support/crash_reporting.h"
#include "app/core/theme/app_theme.h"
#include "app/core/theme/app_type.h"
#include "app/core/ui/feedback/app_feedback.h"
#include "app/core/ui/feedback/app_haptics.h"
#include "app/core/ui/feedback/patient_busy.h"
#include "app/core/ui/shell/page_width.h"
#include "app/core/ui/text/styled_text.h"
#include "app/core/ui/paint/ui_paint.h"
#include "app/l10n/app_localizations.h"
#include "platform/ui/navigator.h"

#include <QBuffer>
#include <QHBoxLayout>
#include <QImageReader>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace app {

namespace {

const QColor kPhotoDark(15, 14, 12);
const QColor kPhotoCream(242, 236, 224);
// Rings the current pen and also starts the gradient of the filled pill.
const QColor kPhotoRing(228, 193, 133);

}  // namespace

// Strokes and pen buttons both take their colour from here, so a button always matches what it
// draws.
QColor markupPenColor(MarkupPen pen) {
  switch (pen) {
    case MarkupPen::white: return {255, 255, 255};
    case MarkupPen::ink: return {15, 14, 12};
    case MarkupPen::brass: return {169, 120, 58};
    case MarkupPen::red: return {166, 58, 40};
  }
  return {};
}

QString markupPenLabel(const AppLocalizations& t, MarkupPen pen) {
  switch (pen) {
    case MarkupPen::white: return t.chatMarkupPenWhite();
    case MarkupPen::ink: return t.chatMarkupPenInk();
    case MarkupPen::brass: return t.chatMarkupPenBrass();
    case MarkupPen::red: return t.chatMarkupPenRed();
  }
  return {};
}

// Untranslated, unlike markupPenLabel(): it goes into the button's object name, which must stay
// the same in every language.
QString markupPenName(MarkupPen pen) {
  switch (pen) {
    case MarkupPen::white: return QStringLiteral("white");
    case MarkupPen::ink: return QStringLiteral("ink");
    case MarkupPen::brass: return QStringLiteral("brass");
    case MarkupPen::red: return QStringLiteral("red");
  }
  return {};
}

// Takes the bytes by value, so the buffer reads a copy that lives as long as this coroutine. A
// failure is thrown and reaches the caller at its co_await. The picture comes back with its longer
// side at 1600 pixels at most, and that is the size the edited photo is baked from.
QCoro::Task<QImage> decodeForEditing(QByteArray bytes) {
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer);
  // Applies the orientation stored in the photo, so editing starts from the upright picture.
  // size() below still gives the stored size, but the longer side is the same either way.
  reader.setAutoTransform(true);
  const QSize size = reader.size();
  // The size is needed before decoding to choose the scale, so a photo whose header gives none
  // fails here as well.
  if (!size.isValid() || size.isEmpty()) throw std::runtime_error("the photo does not decode");
  const int longest = std::max(size.width(), size.height());
  const double scale = longest > 1600 ? 1600.0 / longest : 1.0;
  // 4000x3000 has a scale of 0.4 and becomes 1600x1200. The lower bound matters for very thin
  // pictures: 8000x2 has a scale of 0.2, its height rounds to 0 and is raised to 1.
  const int w = std::clamp(int(std::lround(size.width() * scale)), 1, size.width());
  const int h = std::clamp(int(std::lround(size.height() * scale)), 1, size.height());
  // Set before read(), so the reader delivers the small picture itself and the full-size one is
  // never handed over. Smaller photos keep their size.
  if (scale < 1) reader.setScaledSize(QSize(w, h));
  QImage picture = reader.read();
  if (picture.isNull()) throw std::runtime_error("the photo does not decode");
  co_return picture;
}

// Centres the content in the box at the largest scale that fits, enlarging it if needed. 800x400
// in 400x300 gives scale 0.5 and a rectangle 400x200 at (0, 50); 100x100 in the same box grows to
// 300x300 at (50, 0). Empty content gives an empty rectangle, which also avoids dividing by zero.
QRectF fitRectFor(QSizeF content, QSizeF box) {
  if (content.isEmpty()) return {};
  const double s = std::min(box.width() / content.width(), box.height() / content.height());
  return {(box.width() - content.width() * s) / 2, (box.height() - content.height() * s) / 2, content.width() * s,
          content.height() * s};
}

// Draws the picture into rect with the strokes on top, in the order they were made. The points are
// fractions of rect, so the same strokes fit the small canvas and the full-size bake.
void paintMarkup(QPainter& p, const QImage& picture, const QRectF& rect, const QList<MarkupStroke>& strokes) {
  p.save();
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  p.setRenderHint(QPainter::Antialiasing);
  p.drawImage(rect, picture);
  // The pen width follows the longer side, so lines keep their proportion: 4.8 on a 400x300 view
  // and 19.2 on a 1600x1200 bake.
  const double width = 0.012 * std::max(rect.width(), rect.height());
  const auto at = [&](QPointF n) { return QPointF(rect.left() + n.x() * rect.width(), rect.top() + n.y() * rect.height()); };
  for (const MarkupStroke& s : strokes) {
    if (s.points.isEmpty()) continue;
    const QColor color = markupPenColor(s.pen);
    // A path with a single point has no line to draw, so a stroke that never got a second one is
    // painted as a dot as wide as the pen.
    if (s.points.size() == 1) {
      p.setPen(Qt::NoPen);
      p.setBrush(color);
      p.drawEllipse(at(s.points.first()), width / 2, width / 2);
      continue;
    }
    QPainterPath path(at(s.points.first()));
    for (qsizetype i = 1; i < s.points.size(); ++i) path.lineTo(at(s.points[i]));
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(color, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPath(path);
  }
  p.restore();
}

// rect is the place of the picture after turning. The painter turns about its centre, and for an
// odd number of quarter turns the sides are swapped back before drawing. An 800x400 picture turned
// once into a 400x800 rect is drawn as 800x400 in the turned system, so it isn't distorted.
void paintTurned(QPainter& p, const QImage& picture, const QRectF& rect, int quarterTurns) {
  p.save();
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  p.translate(rect.center());
  p.rotate(90.0 * quarterTurns);
  // Compared with zero, not one, because in C++ the remainder of a negative odd number is -1.
  const bool odd = quarterTurns % 2 != 0;
  const double w = odd ? rect.height() : rect.width();
  const double h = odd ? rect.width() : rect.height();
  p.drawImage(QRectF(-w / 2, -h / 2, w, h), picture);
  p.restore();
}

QImage bakeMarkup(const QImage& picture, const QList<MarkupStroke>& strokes) {
  QImage out(picture.size(), QImage::Format_ARGB32_Premultiplied);
  // A new QImage holds undefined pixels. Clearing it to transparent lets see-through parts of the
  // photo stay see-through.
  out.fill(Qt::transparent);
  QPainter p(&out);
  paintMarkup(p, picture, QRectF(QPointF(0, 0), QSizeF(picture.size())), strokes);
  // The painter has to let go of the image before it is returned.
  p.end();
  return out;
}

// Encodes an edited picture as a still that takes the place of the original. Name, bytes and type
// come from the encoder, since the format may differ from the original's; only the source is
// carried over. noBytes is the text of the error thrown when the encoder returns nothing. It is
// kept as a bare pointer across the wait, so it must outlive the task, as a string literal does.
QCoro::Task<PickedPhoto> encodeEdited(QImage picture, PickedPhoto original, const char* noBytes) {
  // Judged by the original's name and type, not by looking at the pixels.
  const bool opaque = !maySeeThrough(original.name, original.mimeType);
  auto encoding = encodeStill(std::move(picture), original.name, opaque);
  const std::optional<ProcessedPhoto> encoded = co_await std::move(encoding);
  if (!encoded) throw std::runtime_error(noBytes);
  co_return PickedPhoto{.name = encoded->fileName,
                        .bytes = encoded->bytes,
                        .mimeType = encoded->mimeType,
                        .source = original.source,
                        .isVideo = false,
                        .posterBytes = std::nullopt};
}

// The chrome -------------------------------------------------------------------------------------------

PhotoDisc::PhotoDisc(LumoGlyph glyph, const QString& label, std::function<void()> onTap, const QString& key,
                     QWidget* parent)
    : QWidget(parent), glyph_(glyph), onTap_(std::move(onTap)) {
  // The key is the object name by which the button can be found; the label serves both as
  // accessible name and as tooltip.
  setFixedSize(44, 44);
  setObjectName(key);
  setAccessibleName(label);
  setToolTip(label);
  setCursor(Qt::PointingHandCursor);
}

// An empty function disables the disc: it is drawn at 0.4 opacity and a click does nothing.
void PhotoDisc::setAction(std::function<void()> onTap) {
  onTap_ = std::move(onTap);
  update();
}

void PhotoDisc::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setOpacity(onTap_ ? 1.0 : 0.4);
  p.setPen(QPen(QColor(255, 255, 255, 30), 1));
  p.setBrush(QColor(255, 255, 255, 26));
  // Half a point in from each side keeps the one-point outline inside the widget.
  p.drawEllipse(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
  LumoIcon::paint(p, QRectF(12, 12, 20, 20), glyph_, kPhotoCream, 20, std::nullopt, layoutDirection());
}

void PhotoDisc::mouseReleaseEvent(QMouseEvent* e) {
  // The tap counts on release and only inside the disc, so sliding off before letting go cancels
  // it.
  if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()) && onTap_) onTap_();
}

PhotoPill::PhotoPill(Options options, QWidget* parent) : QWidget(parent) { setOptions(std::move(options)); }

// Replaces the whole set of options, nothing is merged. A caller that wants to change only the
// action still has to pass the label, key and quiet flag again, as the refresh() methods do.
void PhotoPill::setOptions(Options options) {
  o_ = std::move(options);
  setObjectName(o_.key);
  setAccessibleName(o_.label);
  setFixedHeight(o_.quiet ? 44 : 50);
  // The preferred width depends on the label and glyph, so the layout has to ask for it again.
  updateGeometry();
  update();
}

QSize PhotoPill::sizeHint() const {
  const QFontMetricsF fm(AppType::style(600, 15).font);
  const double glyph = o_.glyph ? 24 : 0;
  // The 40 is 20 points of room on each side, and a glyph takes 24: the icon's 18 and a gap of 6.
  // A label 60 wide with a glyph gives 124.
  return {int(std::ceil(fm.horizontalAdvance(o_.label) + glyph + 40)), o_.quiet ? 44 : 50};
}

void PhotoPill::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  // A busy pill stays at full strength even without an action, so that it doesn't look disabled.
  p.setOpacity(o_.onTap || o_.busy ? 1.0 : 0.4);
  const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  if (o_.quiet) {
    p.setPen(QPen(QColor(255, 255, 255, 30), 1));
    p.setBrush(QColor(255, 255, 255, 26));
  } else {
    QLinearGradient brass(r.topLeft(), r.bottomLeft());
    brass.setColorAt(0, kPhotoRing);
    brass.setColorAt(1, AppTheme::colors().accent);
    p.setPen(Qt::NoPen);
    p.setBrush(brass);
  }
  p.drawRoundedRect(r, r.height() / 2, r.height() / 2);
  const QColor ink = o_.quiet ? kPhotoCream : kPhotoDark;
  if (o_.busy) {
    p.setPen(QPen(ink, 2, Qt::SolidLine, Qt::RoundCap));
    const QRectF spin(r.center() - QPointF(8, 8), QSizeF(16, 16));
    // Qt counts arc angles in sixteenths of a degree, and negative spans run clockwise: the arc
    // starts at the top and covers three quarters of the circle. It stands in for the label, hence
    // the return.
    p.drawArc(spin, 90 * 16, -270 * 16);
    return;
  }
  const TextStyle st = AppType::style(600, 15, ink);
  const QFont font = fontFor(st, o_.label);
  const QFontMetricsF fm(font);
  const double glyph = o_.glyph ? 24 : 0;
  const double w = fm.horizontalAdvance(o_.label) + glyph;
  // Glyph and label are centred together as one block.
  double x = r.center().x() - w / 2;
  if (o_.glyph) {
    LumoIcon::paint(p, QRectF(x, r.center().y() - 9, 18, 18), *o_.glyph, ink, 18);
    x += glyph;
  }
  p.setFont(font);
  p.setPen(ink);
  p.drawText(QRectF(x, 0, w - glyph + 1, height()), Qt::AlignVCenter | Qt::AlignLeft, o_.label);
}

void PhotoPill::mouseReleaseEvent(QMouseEvent* e) {
  if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()) && enabledPill()) o_.onTap();
}

// Shows the page and waits for its result. bind gives the page its callback before the page is
// pushed, so no early result can be missed.
QCoro::Task<std::optional<PickedPhoto>> pushPhotoPage(
    QWidget* context, QWidget* page, std::function<void(std::function<void(std::optional<PickedPhoto>)>)> bind) {
  Completer<std::optional<PickedPhoto>> done;
  bind([done](std::optional<PickedPhoto> result) mutable { done.complete(std::move(result)); });
  // Covers a page that goes away without reporting, such as one closed by the navigator; without
  // it the caller would wait forever. It also fires after a normal result, so this relies on the
  // first completion being the one that counts.
  QObject::connect(page, &QObject::destroyed, [done]() mutable { done.complete(std::nullopt); });
  pobi::Navigator* nav = pobi::Navigator::of(context, true);
  (void)nav->pushRoute(page, pobi::RouteOptions{.kind = pobi::RouteKind::Page});
  auto waiting = done.future();
  co_return co_await std::move(waiting);
}

// Builds the dark frame: a top bar, a body that takes the remaining height, and a bottom row left
// empty for the page's own tools. The body starts with a busy sign, which settlePhotoPageBody()
// replaces later, so the page has to keep the returned pointers. The widgets belong to page
// through its layouts.
PhotoPageFrame buildPhotoPageFrame(QWidget* page, const PhotoPageTop& top) {
  // Without this a child widget doesn't paint its palette's window colour, and the page would have
  // no dark ground.
  page->setAutoFillBackground(true);
  QPalette pal = page->palette();
  pal.setColor(QPalette::Window, kPhotoDark);
  page->setPalette(pal);
  auto* v = new QVBoxLayout(page);
  v->setContentsMargins(0, 0, 0, 0);
  v->setSpacing(0);
  auto* bar = new QWidget;
  auto* th = new QHBoxLayout(bar);
  th->setContentsMargins(12, 8, 12, 8);
  th->addWidget(new PhotoDisc(LumoGlyph::close, uiTexts(page).commonClose(), top.onClose, top.closeKey));
  auto* title = new StyledText(top.title, [] { return AppType::style(600, 17, kPhotoCream); });
  title->setAlignment(Qt::AlignCenter);
  title->setShrinkToFit(true);
  if (top.titleMargins) title->setContentsMargins(*top.titleMargins);
  th->addWidget(title, 1);
  th->addWidget(top.trailing);
  v->addWidget(bar);
  PhotoPageFrame frame;
  frame.body = new QWidget;
  // A layout created with a widget installs itself there, which is why body->layout() works from
  // the next statement on.
  new QVBoxLayout(frame.body);
  frame.body->layout()->setContentsMargins(0, 0, 0, 0);
  auto* spinner = new PatientBusy({.color = kPhotoCream, .showWords = false});
  frame.body->layout()->addWidget(spinner);
  frame.body->layout()->setAlignment(spinner, Qt::AlignCenter);
  v->addWidget(frame.body, 1);
  frame.bottom = new QWidget;
  frame.bottomRow = new QHBoxLayout(frame.bottom);
  frame.bottomRow->setContentsMargins(withFoot(page, QMargins(12, 8, 12, 12)));
  v->addWidget(frame.bottom);
  return frame;
}

// Swaps the busy sign for the canvas, or for the failure text when canvas is null. takeAt() only
// detaches an item, so both the item and its widget have to be disposed of here.
void settlePhotoPageBody(QWidget* body, QWidget* canvas, const QString& failed) {
  QLayout* box = body->layout();
  while (QLayoutItem* item = box->takeAt(0)) {
    if (item->widget()) item->widget()->deleteLater();
    delete item;
  }
  if (canvas) {
    box->addWidget(canvas);
    return;
  }
  auto* text = new StyledText(failed, [] { return AppType::style(500, 15, kPhotoCream); });
  text->setAlignment(Qt::AlignCenter);
  text->setContentsMargins(24, 24, 24, 24);
  box->addWidget(text);
}

// Reports the result and then closes the page. onDone is a reference to the page's own member and
// is emptied before the call, so a second call can't report twice.
void leavePhotoPage(QWidget* page, std::function<void(std::optional<PickedPhoto>)>& onDone,
                    std::optional<PickedPhoto> result) {
  // The report must come before the route is removed: removing it can destroy the page, and that
  // would complete the wait with no photo.
  if (onDone) std::exchange(onDone, {})(std::move(result));
  // A page that has no route, or whose route is no longer active, is left alone.
  if (pobi::Route* route = pobi::Route::of(page); route && route->isActive()) route->navigator()->removeRoute(route);
}

// The page -----------------------------------------------------------------------------------------------

class PhotoMarkupPage::Canvas : public QWidget {
 public:
  explicit Canvas(PhotoMarkupPage* page) : page_(page) {
    setObjectName(QStringLiteral("markup-canvas"));
    setCursor(Qt::CrossCursor);
  }
  // Fitted anew from the current size on each call, so painting and the mapping of the pointer
  // agree after a resize.
  [[nodiscard]] QRectF pictureRect() const {
    return fitRectFor(QSizeF(page_->picture_.size()), QSizeF(size()));
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.fillRect(rect(), kPhotoDark);
    if (!page_->picture_.isNull()) paintMarkup(p, page_->picture_, pictureRect(), page_->strokes_);
  }
  void mousePressEvent(QMouseEvent* e) override {
    pressAt_ = e->position();
    drawing_ = false;
  }
  void mouseMoveEvent(QMouseEvent* e) override {
    // Set from press to release only, so moves outside a drag are ignored.
    if (!pressAt_) return;
    // A stroke starts where the drag is recognised; a tap draws nothing.
    if (!drawing_) {
      // Sideways and downward distance are added: a move by (1, 1) makes 2 and is still a tap, (2,
      // 1) makes 3 and starts the stroke.
      if ((e->position() - *pressAt_).manhattanLength() < 3) return;
      drawing_ = true;
      page_->start(e->position());
      return;
    }
    page_->extend(e->position());
  }
  void mouseReleaseEvent(QMouseEvent*) override {
    pressAt_.reset();
    drawing_ = false;
  }

 private:
  PhotoMarkupPage* page_;
  std::optional<QPointF> pressAt_;
  bool drawing_ = false;
};

namespace {

// One pen button: a disc in the pen's colour, ringed when it is the current pen.
class PenDot : public QWidget {
 public:
  // Whether the pen is current is fixed on creation; PhotoMarkupPage::refresh() makes new dots
  // when that changes.
  PenDot(MarkupPen pen, bool current, const QString& label, std::function<void()> onTap)
      : pen_(pen), current_(current), onTap_(std::move(onTap)) {
    setFixedSize(34, 34);
    setObjectName(QStringLiteral("markup-pen-") + markupPenName(pen));
    setAccessibleName(label);
    setToolTip(label);
    setCursor(Qt::PointingHandCursor);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (current_) {
      p.setPen(QPen(kPhotoRing, 2));
      p.setBrush(Qt::NoBrush);
      // The ring is 32 points across and the disc 24, so dark ground shows between them and the
      // ring stands out even around a pen of similar colour.
      p.drawEllipse(QRectF(1, 1, 32, 32));
    }
    p.setPen(QPen(QColor(255, 255, 255, 64), 1));
    p.setBrush(markupPenColor(pen_));
    p.drawEllipse(QRectF(5, 5, 24, 24));
  }
  void mouseReleaseEvent(QMouseEvent* e) override {
    if (rect().contains(e->position().toPoint()) && onTap_) onTap_();
  }

 private:
  MarkupPen pen_;
  bool current_;
  std::function<void()> onTap_;
};

}  // namespace

// onDone may be given here or later through setOnDone(), as showPhotoMarkupPage() does.
PhotoMarkupPage::PhotoMarkupPage(PickedPhoto photo, OnDone onDone, QWidget* parent)
    : QWidget(parent), photo_(std::move(photo)), onDone_(std::move(onDone)) {
  setObjectName(QStringLiteral("photo-markup"));
  const AppLocalizations& t = uiTexts(this);
  QPointer<PhotoMarkupPage> self(this);
  undo_ = new PhotoPill({.label = t.chatMarkupUndo(), .quiet = true, .key = QStringLiteral("markup-undo")});
  const PhotoPageFrame frame = buildPhotoPageFrame(this, {.title = t.chatMarkupTitle(),
                                                          .closeKey = QStringLiteral("markup-close"),
                                                          .onClose = [self] { if (self) self->done(std::nullopt); },
                                                          .trailing = undo_});
  body_ = frame.body;
  bottom_ = frame.bottom;
  QHBoxLayout* bh = frame.bottomRow;
  bh->setSpacing(10);
  pens_ = new QWidget;
  new QHBoxLayout(pens_);
  pens_->layout()->setContentsMargins(0, 0, 0, 0);
  pens_->layout()->setSpacing(10);
  bh->addWidget(pens_);
  bh->addStretch(1);
  done_ = new PhotoPill({.label = t.commonDone(), .key = QStringLiteral("markup-done")});
  bh->addWidget(done_);
  // Needs the pen row and both pills in place, as refresh() uses them unchecked.
  refresh();
  (void)decode();
}

QCoro::Task<void> PhotoMarkupPage::decode() {
  QPointer<PhotoMarkupPage> self(this);
  try {
    auto decoding = decodeForEditing(photo_.bytes);
    QImage picture = co_await std::move(decoding);
    // The page can be closed while the photo decodes, so self is checked before any member is
    // touched, on success and on failure.
    if (!self) co_return;
    self->picture_ = std::move(picture);
  } catch (...) {
    if (!self) co_return;
    self->failed_ = true;
  }
  // The canvas is made only for a decoded picture. start() checks for it, so no stroke can begin
  // before that or after a failed load.
  if (!self->failed_) self->canvas_ = new Canvas(self);
  settlePhotoPageBody(self->body_, self->canvas_, uiTexts(self).chatMarkupLoadFailed());
  self->refresh();
}

// Rebuilds the tools from the state and must run after a change to strokes, pen, busy_ or failed_.
// Undo needs at least one stroke and no encoding under way; Done needs only the picture.
void PhotoMarkupPage::refresh() {
  const AppLocalizations& t = uiTexts(this);
  QPointer<PhotoMarkupPage> self(this);
  bottom_->setVisible(!failed_);
  undo_->setOptions({.label = t.chatMarkupUndo(),
                     .onTap = !strokes_.isEmpty() && !busy_ ? std::function<void()>([self] { if (self) self->undo(); })
                                                            : std::function<void()>(),
                     .quiet = true,
                     .key = QStringLiteral("markup-undo")});
  done_->setOptions({.label = t.commonDone(),
                     .onTap = decoded() ? std::function<void()>([self] { if (self) (void)self->finish(); })
                                        : std::function<void()>(),
                     .busy = busy_,
                     .key = QStringLiteral("markup-done")});
  QLayout* row = pens_->layout();
  while (QLayoutItem* item = row->takeAt(0)) {
    // Deleted later, not at once: a tap on a dot runs setPen() and ends up here while that dot's
    // own mouse handler is still on the stack.
    if (item->widget()) item->widget()->deleteLater();
    delete item;
  }
  for (MarkupPen pen : {MarkupPen::white, MarkupPen::ink, MarkupPen::brass, MarkupPen::red})
    row->addWidget(new PenDot(pen, pen == pen_, markupPenLabel(t, pen), [self, pen] { if (self) self->setPen(pen); }));
  if (canvas_) canvas_->update();
}

QWidget* PhotoMarkupPage::canvas() const { return canvas_; }

// Affects only strokes begun afterwards, since each stroke stores the pen it was started with.
void PhotoMarkupPage::setPen(MarkupPen pen) {
  pen_ = pen;
  refresh();
}

// Turns a canvas point into fractions of the picture. With the picture at left 50 and 400 wide, x
// = 250 gives 0.5, while x = 500 gives 1.125 and is held at 1, so a drag beyond the picture runs
// along its edge. Without a picture area it returns (0, 0) instead of dividing by zero.
QPointF PhotoMarkupPage::normalised(QPointF at) const {
  const QRectF r = canvas_ ? canvas_->pictureRect() : QRectF();
  if (r.isEmpty()) return {};
  return {std::clamp((at.x() - r.left()) / r.width(), 0.0, 1.0), std::clamp((at.y() - r.top()) / r.height(), 0.0, 1.0)};
}

void PhotoMarkupPage::start(QPointF at) {
  if (busy_ || !canvas_) return;
  // The stroke begins with one point; extend() adds the others to the last stroke in the list.
  strokes_.append({pen_, {normalised(at)}});
  refresh();
}

void PhotoMarkupPage::extend(QPointF at) {
  if (busy_ || strokes_.isEmpty()) return;
  strokes_.last().points.append(normalised(at));
  // The full refresh runs once per stroke here, at the second point. Later points only repaint the
  // canvas, because refresh() would rebuild the pen row on every mouse move.
  if (strokes_.last().points.size() == 2) refresh();
  else if (canvas_) canvas_->update();
}

void PhotoMarkupPage::undo() {
  if (busy_ || strokes_.isEmpty()) return;
  // Takes back the whole last stroke, not just a point of it.
  strokes_.removeLast();
  refresh();
}

void PhotoMarkupPage::done(std::optional<PickedPhoto> result) { leavePhotoPage(this, onDone_, std::move(result)); }

// Bakes the strokes into the picture, encodes it and closes the page with the result. finishing_
// keeps a second tap on Done from starting another run.
QCoro::Task<void> PhotoMarkupPage::finish() {
  if (finishing_ || !decoded()) co_return;
  // With nothing drawn there is no new photo, and the page closes without encoding.
  if (strokes_.isEmpty()) {
    done(std::nullopt);
    co_return;
  }
  finishing_ = true;
  // Blocks start(), extend() and undo(), so the strokes on screen stay the ones being encoded.
  busy_ = true;
  refresh();
  QPointer<PhotoMarkupPage> self(this);
  const QString failed = uiTexts(this).chatMarkupLoadFailed();
  try {
    auto encoding = encodeEdited(bakeMarkup(picture_, strokes_), photo_, "no bytes for the marked photo");
    PickedPhoto edited = co_await std::move(encoding);
    if (!self) co_return;
    self->done(std::move(edited));
  } catch (...) {
    CrashReporting::report(QStringLiteral("photo markup bake"), std::current_exception());
    if (!self) co_return;
    // The page stays open after a failure with its strokes intact; clearing both flags lets Done
    // be tried again.
    self->busy_ = false;
    self->finishing_ = false;
    self->refresh();
    AppHaptics::failure();
    AppFeedback::error(self, failed);
  }
}

// The page is created without a callback; pushPhotoPage() hands it one through the lambda before
// showing it.
QCoro::Task<std::optional<PickedPhoto>> showPhotoMarkupPage(QWidget* context, PickedPhoto photo) {
  auto* page = new PhotoMarkupPage(std::move(photo));
  auto showing = pushPhotoPage(context, page, [page](std::function<void(std::optional<PickedPhoto>)> report) {
    page->setOnDone(std::move(report));
  });
  co_return co_await std::move(showing);
}

}  // namespace app
