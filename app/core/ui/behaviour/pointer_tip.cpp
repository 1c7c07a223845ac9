/*
 * Shows a one-time hint card and a ring around a control, both placed on the window above the
 * page. Whatever may change the outcome (moves, scrolling, the shown tab, the member, the profile,
 * a freed slot) leads to schedule, which folds a burst of calls into one evaluate on the next
 * turn. evaluate asks geometryNow whether and where the card can stand, claims the shared slot,
 * then places and fades in the card, or hides it. Closing the card records it as seen for that
 * member and organisation, fades it out and gives the slot back.
 */
#include "app/core/ui/behaviour/pointer_tip.h"

#include "app/core/session/app_providers.h"
#include "app/core/auth/auth_providers.h"
#include "app/core/data/providers_of.h"
#include "app/core/theme/app_motion.h"
#include "app/core/theme/app_theme.h"
#include "app/core/theme/app_type.h"
#include "app/core/ui/buttons/press_feedback.h"
#include "app/core/ui/motion/motion.h"
#include "app/core/ui/paint/shadow_underlay.h"
#include "app/core/ui/paint/soft_shadow.h"
#include "app/core/ui/paint/ui_paint.h"
#include "app/core/ui/shell/shown_tab.h"
#include "app/core/ui/text/accessibility.h"
#include "app/core/ui/text/layout_alignment.h"
#include "app/core/ui/text/styled_text.h"
#include "app/core/i18n/ui_texts.h"
#include "app/l10n/app_localizations.h"
#include "platform/prefs/prefs.h"
#include "platform/ui/navigator.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>

namespace app {

namespace {

constexpr double kArrowRoom = 10;  // how far the turned square reaches past the card's edge

// Three pill strokes around the control.
class TipRing : public QWidget {
 public:
  explicit TipRing(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("pointer-ring"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
  }
  void setOpacityValue(double o) {
    opacity_ = o;
    update();
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setOpacity(opacity_);
    const QColor accent(169, 120, 58);
    const QRectF r = QRectF(rect()).adjusted(12, 12, -12, -12);
    auto pill = [&](double grow, double width, const QColor& c) {
      const QRectF g = r.adjusted(-grow, -grow, grow, grow);
      QPen pen(c, width);
      p.setPen(pen);
      p.setBrush(Qt::NoBrush);
      p.drawRoundedRect(g, g.height() / 2, g.height() / 2);
    };
    // The strokes lie side by side outward from the control's edge: the light one covers 0 to 4,
    // the accent 4 to 6 and the faint halo 6 to 12, which is exactly the room the widget has
    // around the control.
    pill(9, 6, AppTheme::alpha(accent, 0.16));
    pill(2, 4, QColor(250, 248, 243));
    pill(5, 2, accent);
  }

 private:
  double opacity_ = 0;
};

}  // namespace

// Works out where a card of height `h` fits beside control `t` within area `a`, or gives nothing.
// For a control spanning 340 to 380 in an area 390 wide, the card is 300 wide; centred it would
// start at 210, but the 14 margin holds it at 76. The arrow would sit at 284 and is held at 278,
// clear of the rounded corner, and the shift of the card's centre from the control's is 226 - 360
// = -134.
std::optional<PointerGeometry> pointerGeometry(const QRectF& t, const QRectF& a, double h) {
  if (a.width() <= 0 || a.height() <= 0) return std::nullopt;
  // Half a point of slack, so that rounding does not reject a control flush with the area's edge.
  // A control scrolled partly out of sight gets no card.
  const QRectF tolerant = a.adjusted(-0.5, -0.5, 0.5, 0.5);
  if (!tolerant.contains(t)) return std::nullopt;
  const double w = std::min(a.width() - 28, 300.0);
  // This rules out areas narrower than 188, and so also keeps the lower bound of each clamp below
  // from passing its upper one.
  if (w < 160) return std::nullopt;
  const double cx = t.center().x();
  const double left = std::clamp(cx - w / 2, a.left() + 14, a.right() - 14 - w);
  const double arrow = std::clamp(cx - left, 22.0, w - 22);
  bool below;
  // Below is preferred. The body starts 20 from the control and keeps 8 from the area's end: with
  // a height of 150 it needs 158, so a control ending at 700 in an area ending at 800 leaves 80
  // and the room above is tried.
  if (h + 8 <= a.bottom() - (t.bottom() + 20))
    below = true;
  else if (h + 8 <= t.top() - 20 - a.top())
    below = false;
  else
    return std::nullopt;
  return PointerGeometry{below, (left + w / 2) - cx, arrow, w, t.size()};
}

// Tells whether a showing card needs laying out again. Positions are held relative to the control,
// so a control that merely travels compares equal here; evaluate checks its place separately.
bool pointerMoved(const PointerGeometry& a, const PointerGeometry& b) {
  return a.below != b.below || std::abs(a.cardShift - b.cardShift) > 0.5 || std::abs(a.arrow - b.arrow) > 0.5 ||
         std::abs(a.cardWidth - b.cardWidth) > 0.5 || a.targetSize != b.targetSize;
}

// ---- PointerCard

PointerCard::PointerCard(PointerId id, QString title, QString body, std::function<void()> onClose, QWidget* parent)
    : QWidget(parent), title_(std::move(title)), body_(std::move(body)), onClose_(std::move(onClose)) {
  setObjectName(QStringLiteral("pointer-") + pointerIdName(id));
  setLayoutDirection(Qt::LeftToRight);  // the arrow's place does not follow the language
  auto* column = new QVBoxLayout(this);
  column->setSpacing(10);
  const AppColorRoles& c = AppTheme::colors();
  auto* text = new QLabel;
  text->setWordWrap(true);
  text->setTextFormat(Qt::RichText);
  // The card itself is fixed left to right, so the words are given the application's direction
  // back.
  text->setLayoutDirection(QApplication::layoutDirection());
  applyTextStyle(text, AppType::style(400, 15, c.cream, 1.4));
  alignByLayout(text);
  const QColor soft = AppTheme::alpha(c.cream, 0.74);
  // The label reads rich text, so title and body are escaped to keep characters such as < from
  // being taken as markup.
  text->setText(QStringLiteral("<span style=\"font-weight:600\">%1</span> <span style=\"color:%2\">%3</span>")
                    .arg(title_.toHtmlEscaped(), soft.name(QColor::HexArgb), body_.toHtmlEscaped()));
  // Lets a click on the words fall through to the card, whose release handler closes it.
  text->setAttribute(Qt::WA_TransparentForMouseEvents);
  text_ = text;
  column->addWidget(text_);
  const QString label = uiTexts(this).announceGotIt();
  auto* pill = new StyledText(label, [] { return AppType::style(600, 14, AppTheme::colors().gold); });
  pill->setNoWrap(true);
  pill->setAlignment(Qt::AlignCenter);
  pill->setContentsMargins(14, 0, 14, 0);
  pill->setFixedHeight(32);
  paintBehind(pill, [](QPainter& p, QWidget& w) {
    fillRounded(p, w.rect(), 16, AppTheme::alpha(AppTheme::colors().gold, w.underMouse() ? 0.24 : 0.14));
  });
  // Hover makes the pill repaint when the mouse enters or leaves, which its underMouse test relies
  // on.
  pill->setAttribute(Qt::WA_Hover);
  auto* press = new PressFeedback(pill, PressKind::pill);
  press->setObjectName(QStringLiteral("pointer-got-it"));
  press->setBorderRadius(16);
  press->setOnTap([this] {
    if (onClose_) onClose_();
  });
  press->setAccessibleName(label);
  setAccessibleRole(press, QAccessible::Button);
  gotIt_ = press;
  auto* row = new QHBoxLayout;
  row->addStretch(1);
  row->addWidget(press);
  column->addLayout(row);
  setAccessibleRole(this, QAccessible::StaticText);
  setAccessibleName(title_ + QLatin1Char(' ') + body_);
  setLiveRegion(this);
  setFocusPolicy(Qt::ClickFocus);
  // While the card is nearly clear its words are hidden; they keep their room, so a card laid out
  // then (its control moved as it fades in) is as tall as when they show.
  for (QWidget* w : findChildren<QWidget*>()) {
    QSizePolicy policy = w->sizePolicy();
    policy.setRetainSizeWhenHidden(true);
    w->setSizePolicy(policy);
  }
  // A provisional layout, so the card has a size from the start; place replaces it with the real
  // geometry.
  setLayoutFor(300, true, 150);
  // The shadow reaches well past the card, so it is painted under it rather than cut at its edges.
  const Shadows shadow{{AppTheme::alpha(c.ink, 0.24), {0, 16}, 34, 0}};
  ShadowUnderlay::cast(this, ShadowUnderlay::reachOf(shadow), [this, shadow](QPainter& p, const QRectF& at) {
    if (opacity_ <= 0.02) return;
    p.setRenderHint(QPainter::Antialiasing);
    p.setOpacity(opacity_);
    const QRectF body = below_ ? at.adjusted(0, kArrowRoom, 0, 0) : at.adjusted(0, 0, 0, -kArrowRoom);
    const QPointF pivot(at.center().x(), below_ ? body.top() : body.bottom());
    // The same pivot and scale as in paintEvent: the two must change together, or the shadow
    // slides away from the body during the fade.
    p.translate(pivot);
    p.scale(scale_, scale_);
    p.translate(-pivot);
    paintShadows(p, body, 18, softShadow(this, shadow), true);
  });
}

// Sizes the card for a width and a side. The arrow's room is added to the margin facing the
// control, so with the card below the margins are 24 at the top and 14 at the bottom, and the
// widget is 10 taller than its visible body.
void PointerCard::setLayoutFor(double width, bool below, double arrow) {
  width_ = width;
  below_ = below;
  arrow_ = arrow;
  auto* column = static_cast<QVBoxLayout*>(layout());
  column->setContentsMargins(16, 14 + (below ? int(kArrowRoom) : 0), 16, 14 + (below ? 0 : int(kArrowRoom)));
  const int h = column->totalHeightForWidth(int(width));
  setFixedSize(int(std::round(width)), h);
  update();
}

// The body without the arrow's room, which is the height pointerGeometry expects.
double PointerCard::cardHeight() const { return height() - kArrowRoom; }

void PointerCard::setFade(double opacity, double scale) {
  opacity_ = opacity;
  scale_ = scale;
  // The opacity reaches just what paintEvent and the shadow draw. The child widgets paint
  // themselves at full strength, so they are switched on or off whole.
  for (QWidget* w : findChildren<QWidget*>()) w->setVisible(opacity > 0.02);
  update();
  if (ShadowUnderlay* under = ShadowUnderlay::of(this)) under->update();
}

void PointerCard::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setOpacity(opacity_);
  const AppColorRoles& c = AppTheme::colors();
  const QRectF body = below_ ? QRectF(0, kArrowRoom, width(), height() - kArrowRoom)
                             : QRectF(0, 0, width(), height() - kArrowRoom);
  // Scaling about the middle of the edge that faces the control makes the card grow out from that
  // side.
  const QPointF pivot(width() / 2.0, below_ ? body.top() : body.bottom());
  p.translate(pivot);
  p.scale(scale_, scale_);
  p.translate(-pivot);
  // The arrow: a 14-point square turned 45°, behind the body, its box 6 past the card's edge.
  p.save();
  // With the card below, the body starts at 10 and the square's centre lies at 11. Turned, it
  // reaches about 9.9 from its centre, so its tip stays inside the widget's 10 points of arrow
  // room.
  const double cy = below_ ? body.top() - 6 + 7 : body.bottom() + 6 - 7;
  p.translate(arrow_, cy);
  p.rotate(45);
  fillRounded(p, QRectF(-7, -7, 14, 14), 3, c.ink);
  p.restore();
  fillRounded(p, body, 18, c.ink);
  QLinearGradient shine(body.left() + 18, 0, body.right() - 18, 0);
  shine.setColorAt(0, AppTheme::alpha(c.gold, 0));
  shine.setColorAt(0.5, AppTheme::alpha(c.gold, 0.5));
  shine.setColorAt(1, AppTheme::alpha(c.gold, 0));
  p.fillRect(QRectF(body.left() + 18, body.top(), body.width() - 36, 1), shine);
}

void PointerCard::mouseReleaseEvent(QMouseEvent* e) {
  if (e->button() == Qt::LeftButton && onClose_) onClose_();
}

void PointerCard::keyPressEvent(QKeyEvent* e) {
  if ((e->key() == Qt::Key_Escape || e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) && onClose_)
    onClose_();
  else
    QWidget::keyPressEvent(e);
}

// ---- PointerTip

PointerTip::PointerTip(Options options, QWidget* parent)
    : QWidget(parent), o_(std::move(options)), fade_(new QVariantAnimation(this)) {
  setObjectName(QStringLiteral("pointer-tip-") + pointerIdName(o_.id));
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  if (o_.child) row->addWidget(o_.child);
  fade_->setEasingCurve(Curves::easeOutCubic());
  connect(fade_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) { setFade(v.toDouble()); });
}

PointerTip::~PointerTip() {
  *alive_ = false;
  qApp->removeEventFilter(this);
  for (const QPointer<QWidget>& w : ancestors_)
    if (w) w->removeEventFilter(this);
  // A view destroyed while its card shows still holds the slot, and without a release other tips
  // would stay blocked. The container is held weakly and the owner by copy, since this view, and
  // perhaps the container, is gone when the timer fires.
  if (showing_ && container_) {
    // Given back on the next turn: the slot's listeners may be tearing down with this view.
    std::weak_ptr<pobi::ContainerCore> core = container_->core();
    auto owner = owner_;
    QTimer::singleShot(0, qApp, [core, owner] {
      try {
        if (auto c = core.lock(); c && !c->disposed && c->owner) c->owner->notifier(pointerTipsProvider).release(owner);
      } catch (...) {
      }
    });
  }
  // The card and the ring are children of the window, not of this view, so they would otherwise
  // stay on screen after it.
  delete card_;
  delete ring_;
}

void PointerTip::setShow(bool show) {
  if (show == o_.show) return;
  o_.show = show;
  schedule();
}

// Changes of place or size just ask for a new pass, but Hide acts at once: the card belongs to the
// window and does not disappear along with this view.
bool PointerTip::event(QEvent* e) {
  switch (e->type()) {
    case QEvent::Show:
      attach();
      schedule();
      break;
    case QEvent::Hide:
      hideNow();
      break;
    case QEvent::ParentChange:
      watchAncestors();
      schedule();
      break;
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::LayoutDirectionChange:
      schedule();
      break;
    default:
      break;
  }
  return QWidget::event(e);
}

// Follows the widgets between this view and its window, because a move of one of them shifts the
// control without a Move event here. The old filters are taken off first, since a new parent means
// a new chain; the window gets its filter in attach.
void PointerTip::watchAncestors() {
  for (const QPointer<QWidget>& w : ancestors_)
    if (w) w->removeEventFilter(this);
  ancestors_.clear();
  QWidget* win = window();
  for (QWidget* w = parentWidget(); w && w != win; w = w->parentWidget()) {
    w->installEventFilter(this);
    ancestors_.emplace_back(w);
  }
}

QPointF PointerTip::targetTopLeft() const { return QPointF(mapTo(window(), QPoint(0, 0))); }

void PointerTip::attach() {
  watchAncestors();
  // A repeated Show in the same window needs no new connections.
  if (window_ == window()) return;
  window_ = window();
  window_->installEventFilter(this);
  for (QWidget* w = parentWidget(); w; w = w->parentWidget())
    if (auto* area = qobject_cast<QAbstractScrollArea*>(w)) {
      // Unique, because a change of window runs this again for scroll areas that may have moved
      // along with the view.
      connect(area->verticalScrollBar(), &QScrollBar::valueChanged, this, &PointerTip::schedule, Qt::UniqueConnection);
      connect(area->horizontalScrollBar(), &QScrollBar::valueChanged, this, &PointerTip::schedule, Qt::UniqueConnection);
    }
  if (ShownTab* tab = ShownTab::nearest(this)) connect(tab, &ShownTab::changed, this, &PointerTip::schedule, Qt::UniqueConnection);
  if (!container_) {
    container_ = o_.container;
    // If the lookup fails, container_ stays null and geometryNow then gives nothing, so no card
    // appears.
    if (!container_) {
      try {
        container_ = &ProvidersOf::providers(this);
      } catch (...) {
      }
    }
    if (container_) {
      auto watch = [this](const auto& provider) {
        subs_.push_back(std::make_unique<pobi::Subscription>(container_->listen(provider, [this] { schedule(); })));
      };
      watch(currentUserIdProvider);
      watch(profileProvider);
      subs_.push_back(std::make_unique<pobi::Subscription>(
          container_->listen(pointerTipsProvider, [this](const PointerTips& slot) {
            // This is how a tip whose claim was refused gets its next chance; the tip now showing
            // has no need of it.
            if (!slot.owner && !showing_) schedule();
          })));
    }
  }
}

void PointerTip::schedule() {
  // A tip that is switched off or done needs no pass, unless its card is still up: setShow(false)
  // has to get through so that evaluate can take the card down.
  if (scheduled_ || ((!o_.show || done_) && !showing_)) return;
  scheduled_ = true;
  std::weak_ptr<bool> alive = alive_;
  QTimer::singleShot(0, this, [this, alive] {
    if (alive.expired()) return;
    scheduled_ = false;
    evaluate();
  });
}

bool PointerTip::routeReady() const {
  pobi::Route* route = pobi::Route::of(this);
  // A view outside any route counts as ready; otherwise its page must be active and on top.
  return !route || (route->isActive() && route->isCurrent());
}

std::optional<PointerIdentity> PointerTip::identity() const {
  if (!container_) return std::nullopt;
  const auto member = container_->read(currentUserIdProvider);
  const auto profile = container_->read(profileProvider);
  const ProfileValue* value = profile.valueOrNull();
  // A missing value and a value that holds no profile both go on as a null profile.
  const Profile* p = value && value->has_value() ? &**value : nullptr;
  return pointerIdentity(member, p);
}

// Gives the card's geometry if it may stand now, and nothing otherwise. It also updates state: it
// marks the tip done when the preferences say it was seen, and it remembers the card's measured
// height.
std::optional<PointerGeometry> PointerTip::geometryNow() {
  if (!o_.show || done_ || !ShownTab::of(this) || !isVisible()) return std::nullopt;
  if (!routeReady()) return std::nullopt;
  if (!container_) return std::nullopt;
  pobi::Prefs* prefs = container_->read(sharedPreferencesProvider);
  const auto who = identity();
  if (!prefs || !who) return std::nullopt;
  if (prefs->getBool(pointerSeenKey(o_.id, who->memberId, who->orgId)).value_or(false)) {
    // Ends the tip for this view's lifetime, since schedule lets no further pass through once it
    // is done and hidden. The pending mark has served its purpose and goes too.
    done_ = true;
    prefs->remove(pointerPendingKey(o_.id, who->memberId, who->orgId));
    return std::nullopt;
  }
  QWidget* win = window();
  if (!win || width() <= 0 || height() <= 0) return std::nullopt;
  const QRectF target(QPointF(mapTo(win, QPoint(0, 0))), QSizeF(size()));
  QRectF area(QPointF(0, 0), QSizeF(win->size()));
  for (QWidget* w = parentWidget(); w && w != win; w = w->parentWidget())
    if (auto* scroll = qobject_cast<QAbstractScrollArea*>(w)) {
      const QWidget* vp = scroll->viewport();
      area = area.intersected(QRectF(QPointF(vp->mapTo(win, QPoint(0, 0))), QSizeF(vp->size())));
      // Just the nearest scroll view narrows the area.
      break;
    }
  if (o_.bottomLimit && o_.bottomLimit->isVisible()) {
    const double top = o_.bottomLimit->mapTo(win, QPoint(0, 0)).y();
    // A limit above the area's top leaves a height of 0 rather than a negative one, and
    // pointerGeometry rejects that.
    if (top < area.bottom()) area.setBottom(std::max(area.top(), top));
  }
  // The default height serves until a card has been laid out; the measured one is then kept, also
  // while the card is hidden.
  if (card_ && card_->isVisible()) cardHeight_ = card_->cardHeight();
  return pointerGeometry(target, area, cardHeight_.value_or(kDefaultCardHeight));
}

void PointerTip::evaluate() {
  if (done_ && showing_) return;  // fading out
  // Asked anew on each pass, so a condition that lapses (the tab, the route, the room) takes the
  // card down again.
  const auto g = geometryNow();
  if (!g) {
    hideNow();
    return;
  }
  if (showing_) {
    // A control that moves keeps its size and its card's geometry: the ring and the card go with it.
    if (!applied_ || pointerMoved(*applied_, *g) || targetTopLeft() != placedAt_) {
      applied_ = g;
      place();
    }
    return;
  }
  // The slot is shared between tips and has one owner at a time. A refused claim ends the pass
  // here, before anything is created or shown.
  if (!container_ || !container_->notifier(pointerTipsProvider).claim(o_.id, owner_)) return;
  showing_ = true;
  applied_ = g;
  QWidget* win = window();
  // Made at the first showing and reused after a hide.
  if (!card_) {
    card_ = new PointerCard(o_.id, o_.title, o_.body, [this] { dismiss(); }, win);
    ring_ = new TipRing(win);
  }
  // Watches the application's mouse events while the card is up; hideNow takes the filter off
  // again.
  qApp->installEventFilter(this);
  place();
  card_->show();
  ring_->show();
  card_->raise();
  fade_->stop();
  fade_->setStartValue(0.0);
  fade_->setEndValue(1.0);
  fade_->setDuration(PobiMotion::of(this).overlay);
  fade_->start();
  setFade(0);
  schedule();  // the next pass places the card by its measured height
}

void PointerTip::place() {
  if (!card_ || !applied_) return;
  // Remembered so that evaluate can notice a control that moved while its relative geometry stayed
  // the same.
  placedAt_ = targetTopLeft();
  const QRectF target(placedAt_, QSizeF(size()));
  // The margin of 12 must match the inset in the ring's paintEvent, or the strokes no longer fit
  // the control.
  ring_->setGeometry(target.adjusted(-12, -12, 12, 12).toRect());
  card_->setLayoutFor(applied_->cardWidth, applied_->below, applied_->arrow);
  const double left = target.center().x() + applied_->cardShift - applied_->cardWidth / 2;
  // The gap of 20 is measured to the visible body, and the arrow's 10 lies inside it: for a
  // control ending at 100 the widget starts at 110 and the body at 120.
  const double top = applied_->below ? target.bottom() + 20 - kArrowRoom : target.top() - 20 - card_->height() + kArrowRoom;
  card_->move(int(std::round(left)), int(std::round(top)));
}

void PointerTip::setFade(double v) {
  fadeValue_ = v;
  const bool reduced = PobiMotion::of(this).reduced;
  // The card grows from 96 % to full size as it fades in; with reduced motion it just fades.
  if (card_) card_->setFade(v, reduced ? 1.0 : 0.96 + 0.04 * v);
  if (ring_) static_cast<TipRing*>(ring_)->setOpacityValue(v);
}

// Takes the card down without marking it as seen, so it can return once geometryNow allows it.
// Does nothing unless showing, so evaluate may call it on each pass that finds no place.
void PointerTip::hideNow() {
  if (!showing_) return;
  showing_ = false;
  fade_->stop();
  setFade(0);
  if (card_) card_->hide();
  if (ring_) ring_->hide();
  downAt_.reset();
  qApp->removeEventFilter(this);
  // Frees the slot, which lets waiting tips schedule a pass.
  if (container_) container_->notifier(pointerTipsProvider).release(owner_);
}

// Closes the card for good. One tap on it can arrive here twice, through the application filter
// and through the card's own release; the done_ test lets the first through and drops the second.
void PointerTip::dismiss() {
  if (done_ || !showing_) return;
  done_ = true;
  if (container_) {
    pobi::Prefs* prefs = container_->read(sharedPreferencesProvider);
    if (const auto who = identity(); prefs && who) {
      // Written before the fade, so the tip counts as seen even if the view goes away while
      // fading.
      prefs->setBool(pointerSeenKey(o_.id, who->memberId, who->orgId), true);
      prefs->remove(pointerPendingKey(o_.id, who->memberId, who->orgId));
    }
  }
  fade_->stop();
  // Starts from the present value, so closing during the fade-in does not make the card jump to
  // full strength.
  fade_->setStartValue(fadeValue_);
  fade_->setEndValue(0.0);
  fade_->setDuration(150);
  std::weak_ptr<bool> alive = alive_;
  QMetaObject::Connection* link = new QMetaObject::Connection;
  *link = connect(fade_, &QVariantAnimation::finished, this, [this, alive, link] {
    disconnect(*link);
    delete link;
    // A Hide during the fade has already run hideNow and given back the slot.
    if (alive.expired() || !showing_) return;
    hideNow();
  });
  fade_->start();
}

// Closes the card on a tap anywhere in its window. The release must come within kSlop of the
// press, so a drag that scrolls the page leaves the card up.
void PointerTip::pointerEvent(QEvent* e) {
  auto* m = static_cast<QMouseEvent*>(e);
  if (e->type() == QEvent::MouseButtonPress) {
    downAt_ = m->globalPosition();
  } else if (e->type() == QEvent::MouseButtonRelease && downAt_) {
    const QPointF down = *downAt_;
    downAt_.reset();
    const QPointF d = m->globalPosition() - down;
    // Taps before the fade-in is complete do not count, so a tap already under way as the card
    // appears does not close it unread.
    if (fadeValue_ >= 1.0 && std::hypot(d.x(), d.y()) < kSlop) dismiss();
  }
}

bool PointerTip::eventFilter(QObject* watched, QEvent* e) {
  // A layout request in the window may shift the control or change the room around it.
  if (watched == window_ && (e->type() == QEvent::Resize || e->type() == QEvent::LayoutRequest)) schedule();
  if (e->type() == QEvent::Move && watched != window_ && watched->isWidgetType() &&
      static_cast<QWidget*>(watched)->isAncestorOf(this))
    schedule();
  if (showing_ && !done_ && (e->type() == QEvent::MouseButtonPress || e->type() == QEvent::MouseButtonRelease) &&
      watched->isWidgetType() && static_cast<QWidget*>(watched)->window() == window_) {
    // A press that nobody takes travels up the parents as the same event; count it once.
    const auto* m = static_cast<QMouseEvent*>(e);
    // The event's address alone would not do, as a later event can reuse it; the type and
    // timestamp tell them apart.
    const std::tuple<const void*, int, quint64> seen{e, int(e->type()), m->timestamp()};
    if (seen != lastPointer_) {
      lastPointer_ = seen;
      pointerEvent(e);
    }
  }
  // The filter does not consume the event, so the tap that closes the card still reaches the
  // control under it.
  return QWidget::eventFilter(watched, e);
}

}  // namespace app
