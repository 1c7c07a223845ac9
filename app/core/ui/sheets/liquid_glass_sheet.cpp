/*
 * Opens content as a modal route in one of two bodies, a bottom sheet or a centred card, and fits
 * the body's height to what it holds. Both show functions build a body with its transition and
 * push it; the reform callback can later move the same content into a body of the other form. When
 * the content's size changes, contentChanged measures it, SheetEase::setTarget jumps or springs to
 * that height, and the changed signal makes the body lay itself out again. heightForWidth answers
 * with the height SheetEase shows, so the size hint moves along with the spring.
 */
#include "app/core/ui/sheets/liquid_glass_sheet.h"

#include "app/core/theme/app_motion.h"
#include "app/core/theme/app_theme.h"
#include "app/core/ui/behaviour/action_guards.h"
#include "app/core/ui/sheets/route_transitions.h"
#include "app/core/ui/sheets/sheet_look.h"
#include "app/core/ui/sheets/sheet_room.h"
#include "platform/ui/desktop.h"

#include <QApplication>
#include <QEvent>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace app {

// ---- glass

SheetGlass::SheetGlass(QWidget* parent) : GlassSurface(look(), parent) {
  setObjectName(QStringLiteral("glass-sheet-surface"));
}

GlassLook SheetGlass::look() {
  GlassLook g;
  g.radius = Corners::all(kRadius);
  g.tint = AppTheme::alpha(AppTheme::colors().surface, 0.40);
  g.liteColor = AppTheme::colors().glassCream;
  g.blur = 14;
  g.shadows = {BoxShadow{QColor(15, 14, 12, 0x4D), QPointF(0, 28), 64, 0}};
  g.glass = true;
  g.lens = 1.06;
  g.rim = true;
  g.rimStrength = 1;
  return g;
}

void SheetGlass::changeEvent(QEvent* e) {
  if (e->type() == QEvent::PaletteChange) {  // the theme's mode changed
    setLook(look());
    // ChromeKey holds no colours, so a new theme alone would not make the kept picture stale.
    // Without this reset the old colours would go on being copied.
    chrome_ = QPixmap();
  }
  GlassSurface::changeEvent(e);
}

void SheetGlass::paintEvent(QPaintEvent* e) {
  QPainter p(this);
  // What lies behind changes under a still chrome: the backdrop is drawn on every paint, the chrome
  // over it copied.
  const bool behind = paintBackdrop(p, e->region());
  const QTransform t = p.deviceTransform();
  // Copied only where it lands pixel for pixel; anything else is painted as it is.
  const bool copies = t.type() <= QTransform::TxScale && t.m11() == t.m22() && t.m11() > 0 &&
                      t.dx() == std::round(t.dx()) && t.dy() == std::round(t.dy());
  if (!copies) {
    paintChrome(p, behind);
    return;
  }
  const ChromeKey key{size(), t.m11(), solidAmount(), layoutDirection(), behind};
  // Three paints at one new size take three paths: the first paints directly and notes the size,
  // the second fills the picture and copies it, the third only copies. If the size stands and only
  // the scale, solid amount, direction or backdrop changes, the picture is rebuilt at once.
  if (chrome_.isNull() || key != chromeKey_) {
    // A size that changes from frame to frame (the height easing) is painted as it is until it stands.
    if (key.size != paintedSize_) {
      paintedSize_ = key.size;
      paintChrome(p, behind);
      return;
    }
    // Rounded up so that the last partial pixel is kept: 301 wide at scale 1.5 is 451.5, which
    // gives 452 pixels.
    const QSize pixels(int(std::ceil(width() * key.scale)), int(std::ceil(height() * key.scale)));
    if (pixels.isEmpty()) return;
    chrome_ = QPixmap(pixels);
    // With the ratio set, paintChrome draws in the same logical coordinates as on the widget, and
    // the copy below needs no scaling.
    chrome_.setDevicePixelRatio(key.scale);
    // A new pixmap starts with undefined contents; the parts the chrome leaves unpainted must be
    // clear.
    chrome_.fill(Qt::transparent);
    QPainter cp(&chrome_);
    paintChrome(cp, behind);
    chromeKey_ = key;
  }
  p.drawPixmap(0, 0, chrome_);
}

// Paints the surface first and its decoration over it. The save and restore keep painter state set
// by paintSurface away from the decoration; the decoration's own pen and brush stay set on the
// painter afterwards.
void SheetGlass::paintChrome(QPainter& p, bool overBackdrop) const {
  p.save();
  paintSurface(p, overBackdrop);
  p.restore();
  // The card decoration: a light diagonal sheen and a bright inner border.
  p.setRenderHint(QPainter::Antialiasing);
  const QRectF r = shape();
  const bool rtl = layoutDirection() == Qt::RightToLeft;
  // The sheen starts at the leading top corner, so it is mirrored in right-to-left layouts. That
  // is why the direction is part of ChromeKey.
  QLinearGradient g(rtl ? r.topRight() : r.topLeft(), rtl ? r.bottomLeft() : r.bottomRight());
  g.setColorAt(0, SheetLook::white(0.20));
  g.setColorAt(0.45, AppTheme::alpha(AppTheme::colors().popoverCream, 0));
  g.setColorAt(1, AppTheme::alpha(AppTheme::colors().sand, 0.10));
  QPainterPath path;
  path.addRoundedRect(r, kRadius, kRadius);
  p.fillPath(path, g);
  // A 1.5 pen reaches 0.75 to each side of its path. The inset puts the outer edge of the border
  // on the card's edge, and the radius shrinks by the same amount to keep the curves parallel.
  const QRectF inner = r.adjusted(0.75, 0.75, -0.75, -0.75);
  p.setPen(QPen(SheetLook::white(0.95), 1.5));
  p.setBrush(Qt::NoBrush);
  p.drawRoundedRect(inner, kRadius - 0.75, kRadius - 0.75);
}

// ---- height easing

SheetEase::SheetEase(QObject* parent) : QObject(parent), controller_(0, this) {
  connect(&controller_, &MotionValue::changed, this, &SheetEase::changed);
}

// Walks up from the context, itself included, and stops at the nearest sheet or card. With neither
// above it, nothing happens.
void SheetEase::followMe(const QWidget* context) {
  for (const QWidget* w = context; w; w = w->parentWidget()) {
    if (auto* sheet = qobject_cast<const LiquidGlassSheet*>(w)) {
      sheet->ease()->follow();
      return;
    }
    if (auto* card = qobject_cast<const DesktopCard*>(w)) {
      card->ease()->follow();
      return;
    }
  }
}

void SheetEase::follow() {
  QPointer<SheetEase> self(this);
  // While the timer runs, setTarget follows each height directly. Its end is announced once more,
  // so that the owner lays itself out in the settled state.
  followTimer_.start(pobi::Clock::instance(), kFollowMs, [self] {
    if (self) emit self->changed();
  });
}

// The spring's current height while it runs, otherwise the target itself; 0 until a first height
// is set.
double SheetEase::shown() const {
  if (controller_.isAnimating()) return controller_.value();
  return target_.value_or(0.0);
}

void SheetEase::track(double h) {
  target_ = h;
  controller_.set(h);
}

// Chooses between following and springing. The first height, and any height during a follow
// period, is taken at once. Later, a change from 300 to 420 after a second of rest springs, but a
// further change to 424 only 16 ms later is within kFrameGapMs and is followed directly.
void SheetEase::setTarget(double h) {
  const qint64 now = pobi::Clock::instance().nowMs();
  if (!target_ || following()) {
    track(h);
    lastChangeMs_ = now;
    emit changed();
    return;
  }
  // Returns before the time is noted, so measuring the same height again does not count as a
  // running animation.
  if (h == *target_) return;
  const bool running = lastChangeMs_ >= 0 && now - lastChangeMs_ <= kFrameGapMs;
  lastChangeMs_ = now;
  if (running) {  // content animating its own height: followed frame by frame
    track(h);
    emit changed();
    return;
  }
  // Both must be read before the lines below: at rest shown() gives the target, so assigning h
  // first would make the spring start where it ends. Taking the velocity along keeps a spring that
  // is redirected midway from halting first.
  const double from = shown();
  const double velocity = controller_.isAnimating() ? controller_.velocity() : 0.0;
  target_ = h;
  controller_.set(from);
  controller_.spring(SpringSimulation(PobiSprings::snap(), from, h, velocity, 0.5, 10));
  // Announced before the spring's next step, so that layOut can already give the content its new
  // height.
  emit changed();
}

// ---- phone sheet body

class LiquidGlassSheet::Card : public SheetGlass {
 public:
  explicit Card(QWidget* parent) : SheetGlass(parent) {}

 protected:
  void paintEvent(QPaintEvent* e) override {
    // The base class's painter has ended by the time this returns, so a second one may open on the
    // same widget. What follows is drawn on each paint and is not part of the kept chrome picture.
    SheetGlass::paintEvent(e);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = shape();
    // The highlight along the top edge.
    QLinearGradient line(r.left() + 26, 0, r.right() - 26, 0);
    line.setColorAt(0, SheetLook::white(0));
    line.setColorAt(0.5, SheetLook::white(1));
    line.setColorAt(1, SheetLook::white(0));
    // The 26 left free at each end matches the gradient's ends, hence 52 off the width; the line
    // fades out before the rounded corners.
    p.fillRect(QRectF(r.left() + 26, r.top(), r.width() - 52, 1.5), line);
    // The grab handle.
    const QRectF handle(r.center().x() - SheetLook::kHandleWidth / 2, r.top() + SheetLook::kSheetTopPad,
                        SheetLook::kHandleWidth, SheetLook::kHandleHeight);
    p.setPen(Qt::NoPen);
    p.setBrush(SheetLook::handle());
    p.drawRoundedRect(handle, SheetLook::kHandleHeight / 2, SheetLook::kHandleHeight / 2);
  }
};

LiquidGlassSheet::LiquidGlassSheet(QWidget* content, SheetRouteController* route, bool draggable, QWidget* parent)
    : QWidget(parent) {
  setObjectName(QStringLiteral("glass-sheet"));
  ease_ = new SheetEase(this);
  // Without a drag, drag_ stays null and the mouse handlers leave the sheet where it is.
  if (draggable && route) {
    QPointer<LiquidGlassSheet> self(this);
    // The hooks look at the sheet through a guarded pointer. Once it is gone they answer not
    // current, height 0 and not held, and the two actions do nothing.
    SheetDragHooks hooks{
        .isCurrent =
            [self] {
              pobi::Route* r = self ? pobi::Route::of(self) : nullptr;
              return r && r->isCurrent();
            },
        .close = [self] { if (self) self->close(); },
        .height = [self] { return self ? self->cardHeight() : 0.0; },
        .held = [self] { return self && self->held_; },
        .maybePop =
            [self] {
              if (!self) return;
              if (auto* nav = pobi::Navigator::maybeOf(self)) [[maybe_unused]] auto pending = nav->maybePop();
            },
    };
    drag_ = new SheetDrag(std::move(hooks), route, this);
  }
  card_ = new Card(this);
  card_->setObjectName(QStringLiteral("glass-sheet-card"));
  // Built after the drag because it is handed the drag, which is null for a sheet that cannot be
  // dragged.
  room_ = new SheetRoom(content, drag_, card_);
  connect(room_, &SheetRoom::contentResized, this, &LiquidGlassSheet::contentChanged);
  connect(ease_, &SheetEase::changed, this, [this] {
    // The size hint has changed with the shown height, so the parent must ask again. layOut also
    // runs directly because the room's height can change while the sheet's own size does not.
    updateGeometry();
    layOut();
  });
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
}

QWidget* LiquidGlassSheet::card() const { return card_; }

double LiquidGlassSheet::contentBottomInset() const {
  // No on-screen keyboard and no bottom safe area on a desktop window: max(0 − 8, 22).
  return SheetLook::kSheetBottomPad;
}

// The width left for content inside the insets and side padding. Measuring and placing both use
// it, so the content is measured at the width it gets.
int LiquidGlassSheet::roomWidthFor(int w) const {
  return std::max(0, int(w - 2 * kInset - 2 * SheetLook::kSheetSidePad));
}

// Before its first resize a widget reports a default height, which the drag would otherwise take
// for a real one.
double LiquidGlassSheet::cardHeight() const { return testAttribute(Qt::WA_Resized) ? height() : 0.0; }

// Only the first call measures the content, at the width asked for, and stores that as the target.
// Later calls answer with the shown height whatever w is; resizeEvent has the content measured
// again when the width changes.
int LiquidGlassSheet::heightForWidth(int w) const {
  if (!ease_->target()) ease_->setTarget(room_->naturalHeight(roomWidthFor(w)));
  const double chrome = 2 * kInset + SheetLook::kSheetTopPad + SheetLook::kHandleHeight + SheetLook::kHandleGap +
                        contentBottomInset();
  return int(std::ceil(chrome + ease_->shown()));
}

QSize LiquidGlassSheet::sizeHint() const {
  const int w = width() > 0 ? width() : 390;
  return {w, heightForWidth(w)};
}

void LiquidGlassSheet::contentChanged() {
  const int w = width() > 0 ? width() : sizeHint().width();
  ease_->setTarget(room_->naturalHeight(roomWidthFor(w)));
}

void LiquidGlassSheet::resizeEvent(QResizeEvent*) {
  layOut();
  // A new width may give the content another natural height.
  if (width() != laidWidth_ && ease_->target()) contentChanged();
  laidWidth_ = width();
}

void LiquidGlassSheet::layOut() {
  const QRect cardRect = rect().adjusted(int(kInset), int(kInset), -int(kInset), -int(kInset));
  card_->setGeometry(cardRect);
  const int top = int(SheetLook::kSheetTopPad + SheetLook::kHandleHeight + SheetLook::kHandleGap);
  const int available = std::max(0, cardRect.height() - top - int(contentBottomInset()));
  int roomH = available;
  // While the sheet springs taller, the content already stands at its new height and the card
  // reveals it.
  if (ease_->controller().isAnimating() && ease_->target() && *ease_->target() > available) {
    const auto* nav = pobi::Navigator::maybeOf(this);
    const int most = nav ? nav->height() - 2 * int(kInset) - top - int(contentBottomInset()) : available;
    roomH = std::max(available, std::min(int(std::ceil(*ease_->target())), most));
  }
  room_->setGeometry(int(SheetLook::kSheetSidePad), top, roomWidthFor(width()), roomH);
}

void LiquidGlassSheet::mousePressEvent(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton || !drag_) {
    QWidget::mousePressEvent(e);
    return;
  }
  pressed_ = true;
  // Global coordinates, because the sheet moves under the pointer and a local position would move
  // with it.
  lastY_ = e->globalPosition().y();
  velocity_.reset();
  velocity_.add(e->timestamp(), lastY_);
  drag_->catchIfMoving();
  e->accept();
}

void LiquidGlassSheet::mouseMoveEvent(QMouseEvent* e) {
  if (!pressed_ || !drag_) return;
  const double y = e->globalPosition().y();
  const double dy = y - lastY_;
  lastY_ = y;
  velocity_.add(e->timestamp(), y);
  // A drag that has not started is tried again on each move. lastY_ has already advanced, so if a
  // move from 100 to 110 is refused and the next, to 115, starts the drag, the sheet moves by 5
  // and does not jump by 15.
  if (!drag_->dragging() && !drag_->start()) return;
  drag_->update(dy);
}

void LiquidGlassSheet::mouseReleaseEvent(QMouseEvent* e) {
  if (!pressed_ || !drag_ || e->button() != Qt::LeftButton) return;
  pressed_ = false;
  // The release position counts as the last sample and must be added before the velocity is read.
  velocity_.add(e->timestamp(), e->globalPosition().y());
  if (drag_->dragging()) drag_->end(velocity_.velocity());
}

// Closes without a result. A sheet with something above it is removed from the navigator directly,
// since a pop would take the top route instead.
void LiquidGlassSheet::close() {
  pobi::Route* route = pobi::Route::of(this);
  if (!route || !route->isActive()) return;
  if (route->isCurrent()) {
    popSheet(this);
  } else {
    route->navigator()->removeRoute(route);
  }
}

// ---- desktop card

DesktopCard::DesktopCard(QWidget* content, bool dismissible, QWidget* parent)
    : SheetGlass(parent), dismissible_(dismissible) {
  setObjectName(QStringLiteral("desktop-card"));
  ease_ = new SheetEase(this);
  // No drag is passed, since a card cannot be pulled.
  room_ = new SheetRoom(content, nullptr, this);
  connect(room_, &SheetRoom::contentResized, this, &DesktopCard::contentChanged);
  connect(ease_, &SheetEase::changed, this, [this] {
    updateGeometry();
    layOut();
  });
  setFocusPolicy(Qt::NoFocus);
}

// A window of 1280 by 800 gives 560 by 736, one of 500 by 400 gives 436 by 336. Below 64 the
// result is 0, not negative.
QSize DesktopCard::maxSizeFor(QSize window) {
  return {std::max(0, std::min(window.width() - 64, 560)), std::max(0, window.height() - 64)};
}

int DesktopCard::heightForWidth(int w) const {
  const int roomW = std::max(0, int(w - 2 * SheetLook::kCardSidePad));
  if (!ease_->target()) ease_->setTarget(room_->naturalHeight(roomW));
  return int(std::ceil(SheetLook::kCardTopPad + SheetLook::kCardBottomPad + ease_->shown()));
}

QSize DesktopCard::sizeHint() const {
  // 560 is the width limit of maxSizeFor, used until the card has a width.
  const int w = width() > 0 ? width() : 560;
  return {w, heightForWidth(w)};
}

void DesktopCard::contentChanged() {
  const int w = width() > 0 ? width() : 560;
  ease_->setTarget(room_->naturalHeight(std::max(0, int(w - 2 * SheetLook::kCardSidePad))));
}

void DesktopCard::resizeEvent(QResizeEvent*) {
  layOut();
  // As in the sheet, only a new width leads to a new measurement.
  if (width() != laidWidth_ && ease_->target()) contentChanged();
  laidWidth_ = width();
}

void DesktopCard::layOut() {
  const int top = int(SheetLook::kCardTopPad);
  const int available = std::max(0, height() - top - int(SheetLook::kCardBottomPad));
  int roomH = available;
  // A growing card gives its content the new height early, up to the largest card the window
  // allows less the padding.
  if (ease_->controller().isAnimating() && ease_->target() && *ease_->target() > available) {
    const auto* nav = pobi::Navigator::maybeOf(this);
    const int most = nav ? maxSizeFor(nav->size()).height() - top - int(SheetLook::kCardBottomPad) : available;
    roomH = std::max(available, std::min(int(std::ceil(*ease_->target())), most));
  }
  room_->setGeometry(int(SheetLook::kCardSidePad), top, std::max(0, width() - 2 * int(SheetLook::kCardSidePad)), roomH);
}

// ---- hold

SheetHold::SheetHold(QWidget* inside, bool hold) : QObject(inside), inside_(inside), hold_(hold) {
  attach();
  // Not in its sheet yet, or moved into another body when the window changes form: it holds the
  // sheet it is shown in.
  inside->installEventFilter(this);
}

SheetHold::~SheetHold() {
  // The pointer is guarded, so a sheet destroyed first is skipped.
  if (sheet_) sheet_->setHeld(false);
}

void SheetHold::setHold(bool hold) {
  // Kept even when no sheet is found, so that a later attach can apply it.
  hold_ = hold;
  if (!sheet_) attach();
  if (sheet_) sheet_->setHeld(hold);
}

// Finds the nearest sheet, starting at the widget itself, and passes on the current hold. If there
// is none, sheet_ stays null and eventFilter tries again on the next show or change of parent.
void SheetHold::attach() {
  for (QWidget* w = inside_; w; w = w->parentWidget()) {
    if (auto* sheet = qobject_cast<LiquidGlassSheet*>(w)) {
      sheet_ = sheet;
      sheet->setHeld(hold_);
      return;
    }
  }
}

bool SheetHold::eventFilter(QObject* watched, QEvent* e) {
  if (watched == inside_ && (e->type() == QEvent::Show || e->type() == QEvent::ParentChange) && !sheet_) attach();
  return QObject::eventFilter(watched, e);
}

// ---- opening

namespace {

// A child of the page, so it goes away with it. It counts as opening from construction until its
// timer fires once.
class OpeningGuard : public QObject {
 public:
  explicit OpeningGuard(QWidget* page) : QObject(page) {
    timer_.start(pobi::Clock::instance(), kOpeningGuardMs, [this] { opening_ = false; });
  }
  [[nodiscard]] bool opening() const { return opening_; }

 private:
  pobi::Timer timer_;
  bool opening_ = true;
};

}  // namespace

void guardOpening(QWidget* page) {
  QPointer<OpeningGuard> guard(new OpeningGuard(page));
  // True lets the pop go on: a pop 120 ms after opening is refused, one after 350 ms passes. A
  // guard already destroyed blocks nothing.
  pobi::PopGuard::install(page, [guard] { return !guard || !guard->opening(); });
}

namespace {

// A body of one form around the caller's content, and how it comes and goes; `open`: it stands open
// at once (a sheet that changed its form).
struct SheetBody {
  QWidget* body;
  pobi::ModalTransition* transition;
};

SheetBody cardForm(QWidget* child, const PobiMotion& motion, bool dismissible, bool open) {
  auto* card = new DesktopCard(child, dismissible);
  auto* transition = new FadeScaleTransition(FadeScaleTransition::card(motion.reduced, motion.overlay));
  // A card that only changed its form is already open, so it skips the entry animation and gets no
  // opening guard.
  if (open) transition->progress().set(1);
  else guardOpening(card);
  return {card, transition};
}

SheetBody phoneForm(QWidget* child, const PobiMotion& motion, bool dismissible, bool open) {
  // The body and the transition share this controller, so it comes first; SheetTransition becomes
  // its owner.
  auto* controller = new SheetRouteController(motion.reduced);
  auto* body = new LiquidGlassSheet(child, controller, dismissible);
  auto* transition = new SheetTransition(controller);
  // There is no drag when the sheet is not dismissible; then the route's fraction alone moves it.
  if (body->drag()) transition->followDrag(body->drag());
  if (open) controller->set(1);
  else guardOpening(body);
  return {body, transition};
}

// A sheet takes the form of the width it stands in, also while it is open: when the window crosses
// between the forms, the content moves into a body of the other form, which stands open at once.
std::function<void(pobi::Route*, pobi::SheetForm)> reformer(bool dismissible) {
  // Captures only the dismissible flag and reads the rest from the route, so the same function
  // serves each crossing in either direction.
  return [dismissible](pobi::Route* route, pobi::SheetForm form) {
    SheetRoom* room = nullptr;
    if (auto* sheet = qobject_cast<LiquidGlassSheet*>(route->content())) room = sheet->room();
    if (auto* card = qobject_cast<DesktopCard*>(route->content())) room = card->room();
    // The field being typed in keeps the focus across the move.
    const QPointer<QWidget> focused = QApplication::focusWidget();
    QWidget* child = room ? room->takeContent() : nullptr;
    // With no content to move, the route keeps the body it has.
    if (!child) return;
    const PobiMotion motion = PobiMotion::of(route->navigator());
    const SheetBody next = form == pobi::SheetForm::Card ? cardForm(child, motion, dismissible, true)
                                                         : phoneForm(child, motion, dismissible, true);
    route->reshape(next.body, next.transition);
    if (focused && child->isAncestorOf(focused) && !focused->hasFocus()) focused->setFocus(Qt::OtherFocusReason);
  };
}

}  // namespace

QCoro::Task<pobi::RouteResult> showDesktopCard(QWidget* context, QWidget* child, bool dismissible) {
  // The second argument asks for the root navigator, so a card opened from nested content is
  // centred over the whole window.
  pobi::Navigator* nav = pobi::Navigator::of(context, true);
  const SheetBody card = cardForm(child, PobiMotion::of(context), dismissible, false);
  pobi::RouteOptions options;
  options.kind = pobi::RouteKind::Sheet;
  options.name = QStringLiteral("desktop-card");
  options.dismissible = dismissible;
  options.opener = context;
  options.transition = card.transition;
  options.reform = reformer(dismissible);
  co_return co_await nav->push(card.body, options);
}

QCoro::Task<pobi::RouteResult> showLiquidGlassSheetResult(QWidget* context, QWidget* child, SheetOptions options) {
  RecentTap::ensureListening();
  // Decided once at opening; the reform callback below handles a window that changes form later.
  if (pobi::Desktop::of(context)) co_return co_await showDesktopCard(context, child, options.dismissible);
  pobi::Navigator* nav = pobi::Navigator::of(context);
  const SheetBody sheet = phoneForm(child, PobiMotion::of(context), options.dismissible, false);
  pobi::RouteOptions routeOptions;
  routeOptions.kind = pobi::RouteKind::Sheet;
  routeOptions.name = QStringLiteral("glass-sheet");
  routeOptions.dismissible = options.dismissible;
  routeOptions.opener = context;
  routeOptions.transition = sheet.transition;
  routeOptions.reform = reformer(options.dismissible);
  co_return co_await nav->push(sheet.body, routeOptions);
}

}  // namespace app
