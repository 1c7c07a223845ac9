/*
 * Shows short messages either as a bar in a ToastHost's area or, when the context belongs to a
 * modal route, as a message laid over the whole window. Both kinds draw numbers from one counter,
 * so a toast that ends late clears the showing flag only while it is still the newest. The text is
 * split into title and line first, because the duration can depend on whether there is a line.
 * Widgets registered as feet push either kind upwards, and a watched navigator clears toasts when
 * it pushes or pops. The shared state has no lock and belongs to the GUI thread.
 */
#include "app/core/ui/feedback/app_feedback.h"

#include "app/core/i18n/ui_texts.h"
#include "app/core/net/offline.h"
#include "app/core/theme/app_motion.h"
#include "app/core/theme/app_theme.h"
#include "app/core/ui/behaviour/side_pads.h"
#include "app/core/ui/buttons/press_feedback.h"
#include "app/core/ui/feedback/app_haptics.h"
#include "app/core/ui/paint/glass_surface.h"
#include "app/core/ui/paint/soft_shadow.h"
#include "app/core/ui/shell/render_lite.h"
#include "app/core/ui/text/accessibility.h"
#include "app/core/ui/text/styled_text.h"
#include "app/core/util/failure_reason.h"
#include "app/l10n/app_localizations.h"
#include "app/l10n/l10n_locale.h"
#include "platform/async/clock.h"
#include "platform/async/timeout.h"
#include "platform/ui/navigator.h"

#include <QCoreApplication>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPropertyAnimation>
#include <QRegularExpression>
#include <QTimer>
#include <QVBoxLayout>

namespace app {

namespace {

constexpr int kEdge = 12;           // the toast's distance from the start, end and bottom edges
constexpr int kMaxWidth = 600;
constexpr int kShadowRoom = 24;     // room around the card for its shadow
constexpr int kFadeMs = 150;

// `counter` is the number of the newest toast of either kind, while `overNumber` belongs to the
// message in `over` alone. `overTimer` goes back to 0 once it is cancelled.
struct FeedbackState {
  int counter = 0;
  QPointer<QWidget> over;
  int overNumber = 0;
  pobi::TimerId overTimer = 0;
};
FeedbackState& state() {
  static FeedbackState s;
  return s;
}


// Information toasts give no haptic signal.
void bump(FeedbackKind kind) {
  if (kind == FeedbackKind::success) AppHaptics::commit();
  else if (kind == FeedbackKind::error) AppHaptics::failure();
}

Shadows cardShadow() { return {{AppTheme::alpha(AppTheme::colors().ink, 0.16), {0, 12}, 30, 0}}; }

// The chip behind the glyph.
class ToastChip : public QWidget {
 public:
  ToastChip(FeedbackKind kind, LumoGlyph glyph, QWidget* parent) : QWidget(parent), kind_(kind), glyph_(glyph) {
    setFixedSize(34, 34);
    // Presses on the chip go to what lies behind it, so a tap there counts as a tap on the card.
    setAttribute(Qt::WA_TransparentForMouseEvents);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const AppColorRoles& c = AppTheme::colors();
    QColor fill, ink;
    switch (kind_) {
      case FeedbackKind::success: fill = AppTheme::alpha(c.gold, 0.18), ink = c.gold; break;
      case FeedbackKind::error: fill = AppTheme::alpha(c.danger, 0.10), ink = c.danger; break;
      case FeedbackKind::info: fill = c.paneSand, ink = c.accent; break;
    }
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    p.drawEllipse(rect());
    LumoIcon::paint(p, rect(), glyph_, ink, 18, 2.2, layoutDirection());
  }

 private:
  FeedbackKind kind_;
  LumoGlyph glyph_;
};

// The card's surface: solid ink for success, light glass for the others.
class ToastCard : public QWidget {
 public:
  ToastCard(FeedbackKind kind, QWidget* parent) : QWidget(parent), kind_(kind) {}

 protected:
  void paintEvent(QPaintEvent* e) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const AppColorRoles& c = AppTheme::colors();
    const QRectF r = rect();
    if (kind_ == FeedbackKind::success) {
      fillRounded(p, r, 20, c.ink);
      strokeRounded(p, r, 20, c.rimSand, 1.5);
      return;
    }
    const QColor tint = AppTheme::alpha(c.surface, 0.86);
    // 0 is full glass and 1 a plain card. Without an amount from the tree, reduced motion decides
    // between the two. At 0.5 the blur is 11 and the magnification 1.03.
    const double lite = std::clamp(RenderLite::maybeAmountOf(this).value_or(PobiMotion::isReduced() ? 1.0 : 0.0), 0.0, 1.0);
    // The glass of error and information toasts: blur 22 and a slight magnification under the tint.
    bool behind = false;
    if (lite < 1) {
      QPainterPath shape;
      shape.addRoundedRect(r, 20, 20);
      behind = backdrop_.paint(p, this, r, shape, e->region(), 22 * (1 - lite), 0.06 * (1 - lite) + 1);
    } else {
      backdrop_.release();
    }
    QColor fill = mixColors(tint, c.glassCream, lite);
    if (!behind) {  // laid on the solid colour: no page runs through it unblurred
      // The fill's own alpha becomes its share in the mix: at full glass 0.86 of the tint lies
      // over the cream. The result is then made opaque.
      fill = mixColors(c.glassCream, fill, fill.alphaF());
      fill.setAlphaF(1);
    }
    fillRounded(p, r, 20, fill);
    strokeRounded(p, r, 20, AppTheme::alpha(c.hairline, 0.95), 1);
  }

 private:
  FeedbackKind kind_;
  GlassBackdrop backdrop_;
};

// Paints the card's shadow around the card child, inside the bar's spare room.
void paintCardShadow(QWidget* owner, QWidget* card, FeedbackKind kind) {
  (void)kind;
  QPainter p(owner);
  // The card is a child of the owner, so its geometry is already in the owner's coordinates. The
  // shadow falls outside the card, which is why both owners keep kShadowRoom free around it.
  paintShadows(p, card->geometry(), 20, softShadow(owner, cardShadow()), true);
}

}  // namespace

QString kindName(FeedbackKind kind) {
  switch (kind) {
    case FeedbackKind::success: return QStringLiteral("success");
    case FeedbackKind::error: return QStringLiteral("error");
    case FeedbackKind::info: return QStringLiteral("info");
  }
  return {};
}

QString toString(FeedbackKind kind) { return QStringLiteral("FeedbackKind.") + kindName(kind); }

QWidget* makeFeedbackCard(FeedbackKind kind, std::optional<LumoGlyph> glyph, const ToastWords& words,
                          std::optional<FeedbackAction> action, QWidget* parent) {
  auto* card = new ToastCard(kind, parent);
  card->setObjectName(QStringLiteral("app-feedback-") + kindName(kind));
  const bool success = kind == FeedbackKind::success;
  const LumoGlyph shown = glyph.value_or(success ? LumoGlyph::tickBold
                                                 : kind == FeedbackKind::error ? LumoGlyph::alertCircle
                                                                               : LumoGlyph::info);
  const bool hasLine = words.line.has_value();
  auto* row = new QHBoxLayout(card);
  // With an action the end margin is only 4, because the label brings 8 of its own: 4 + 8 makes
  // the same 12 as without one.
  setStartEndMargins(card, row, QMargins(12, 11, action ? 4 : 12, 11));
  row->setSpacing(0);
  const Qt::Alignment rowAlign = hasLine ? Qt::AlignTop : Qt::AlignVCenter;
  row->addWidget(new ToastChip(kind, shown, card), 0, rowAlign);
  row->addSpacing(11);
  auto* column = new QVBoxLayout;
  column->setSpacing(0);
  column->setContentsMargins(0, hasLine ? 2 : 0, 0, 0);
  auto* title = new StyledText(words.title, [success] {
    return AppType::style(600, 15, success ? AppTheme::colors().onInk : AppTheme::colors().inkText, 1.3);
  }, card);
  title->setObjectName(QStringLiteral("toast-title"));
  // A title alone stands centred on its glyph, its lines' height and no more.
  if (!hasLine) column->addStretch(1);
  column->addWidget(title);
  if (!hasLine) column->addStretch(1);
  if (hasLine) {
    column->addSpacing(2);
    auto* line = new StyledText(*words.line, [success] {
      return AppType::style(400, 13, success ? AppTheme::alpha(AppTheme::colors().onInk, 0.7) : AppTheme::colors().muted,
                            1.4);
    }, card);
    line->setObjectName(QStringLiteral("toast-line"));
    column->addWidget(line);
  }
  row->addLayout(column, 1);
  if (hasLine) row->setAlignment(column, Qt::AlignTop);
  if (action) {
    row->addSpacing(10);
    auto* label = new StyledText(action->label, [success] {
      return AppType::style(600, 14.5, success ? AppTheme::colors().gold : AppTheme::colors().accent);
    }, nullptr);
    label->setNoWrap(true);
    label->setAlignment(Qt::AlignCenter);
    label->setContentsMargins(8, 0, 8, 0);
    auto* button = new PressFeedback(label, PressKind::pill, card);
    button->setObjectName(QStringLiteral("toast-action"));
    button->setAccessibleName(action->label);
    button->setMinimumHeight(44);
    button->setMinimumWidth(label->sizeHint().width() + 16);
    // The button takes the callback as it stands now. ToastBar and overSheet therefore wrap it
    // with their own dismissal before they call this function.
    button->setOnTap(action->callback);
    row->addWidget(button, 0, rowAlign);
  }
  setAccessibleRole(card, QAccessible::Notification);
  // Title and line are joined into one name, which the bar and the over-sheet message take over
  // for themselves.
  card->setAccessibleName(words.line ? words.title + QLatin1Char('\n') + *words.line : words.title);
  return card;
}

// ---------------------------------------------------------------------------------------------------
// Words and durations

ToastWords AppFeedback::split(const QString& message) {
  // The colon is tried before the sentence end: "Save failed: Disk full. Try again" gives "Save
  // failed" and "Disk full. Try again". Both patterns need white space after the mark, so "12:30"
  // is never cut.
  const QString t = message.trimmed();
  static const QRegularExpression colon(QStringLiteral("\\s*[:\\x{FF1A}]\\s+"));
  static const QRegularExpression stop(QStringLiteral("[.!?\\x{3002}\\x{061F}]\\s+"));
  if (auto m = colon.match(t); m.hasMatch() && m.capturedStart() > 0 && m.capturedEnd() < t.size())
    return {t.left(m.capturedStart()).trimmed(), t.mid(m.capturedEnd()).trimmed()};
  const auto m = stop.match(t);
  if (!m.hasMatch() || m.capturedEnd() >= t.size()) return {t, std::nullopt};
  // A full stop is dropped from the title and other marks stay: "Saved. See the list" gives
  // "Saved", "Really? It is gone" gives "Really?". A lone "Done." has nothing after its stop, so
  // it was returned whole above.
  const QChar mark = t.at(m.capturedStart());
  QString title = t.left(m.capturedStart()).trimmed();
  if (mark != QLatin1Char('.')) title += mark;
  return {title, t.mid(m.capturedEnd()).trimmed()};
}

ToastWords AppFeedback::wordsOf(const QString& message, FeedbackKind kind, std::optional<QString> line) {
  // A line given by the caller turns splitting off, and a success message is never split, even
  // with a colon in it.
  if (!line && kind != FeedbackKind::success) return split(message);
  return {message, line};
}

int AppFeedback::durationMsOf(FeedbackKind kind, bool hasAction, bool hasLine) {
  switch (kind) {
    case FeedbackKind::success: return hasAction ? 5000 : 3000;
    case FeedbackKind::info: return hasLine ? 5000 : 3000;
    // An error with an action stays for a day, in effect until someone acts on it. The 86,400,000
    // ms still fit in an int.
    case FeedbackKind::error: return hasAction ? 86400 * 1000 : 6000;
  }
  return 3000;
}

ToastShowing& AppFeedback::showing() {
  static ToastShowing flag;
  return flag;
}

int AppFeedback::newestNumber() { return state().counter; }
QWidget* AppFeedback::overSheetToast() { return state().over; }

void AppFeedback::clearIf(int number) {
  // When toast 4 has replaced toast 3, the late call for 3 finds the counter at 4 and leaves the
  // flag on.
  if (number == state().counter) showing().set(false);
}

void AppFeedback::overGone(int number) {
  FeedbackState& s = state();
  // Bars call this from their destructor too, but their numbers never equal `overNumber`, as both
  // kinds share one counter. After removeOver the pointer is already null, so nothing is undone
  // twice.
  if (number != s.overNumber || !s.over) return;
  pobi::Clock::instance().cancel(s.overTimer);
  s.overTimer = 0;
  s.over = nullptr;
}

void AppFeedback::removeOver() {
  FeedbackState& s = state();
  pobi::Clock::instance().cancel(s.overTimer);
  s.overTimer = 0;
  QPointer<QWidget> entry = s.over;
  // Forgotten before it is hidden and deleted, so that its destructor's overGone finds nothing
  // left to do and a repeated call returns early.
  s.over = nullptr;
  if (!entry) return;
  // If a newer bar has appeared since, the flag belongs to that bar and stays on.
  if (s.overNumber == s.counter) showing().set(false);
  entry->hide();
  // Deletion is put off because the call can come from the message's own handlers, such as its
  // action button or changeEvent.
  entry->deleteLater();
}

// ---------------------------------------------------------------------------------------------------
// Hosts and bars

namespace {
// Every host alive: a foot that comes or goes moves the toasts of its window, whichever page holds them.
QList<QPointer<ToastHost>>& liveHosts() {
  static QList<QPointer<ToastHost>> hosts;
  return hosts;
}
}  // namespace

ToastHost::ToastHost(QWidget* area) : QObject(area), area_(area) {
  // The property is how `install` and `of` find the host again. The host is a child of its area
  // and goes when the area goes.
  area->setProperty("pobiToastHost", QVariant::fromValue<QObject*>(this));
  area->installEventFilter(this);
  // Hosts that died since the last registration leave null entries behind; they are swept out
  // here.
  liveHosts().removeAll(QPointer<ToastHost>());
  liveHosts().append(this);
}

ToastHost* ToastHost::install(QWidget* area) {
  // An area has one host at most through this path: a second call returns the first one.
  if (auto* existing = qobject_cast<ToastHost*>(area->property("pobiToastHost").value<QObject*>())) return existing;
  return new ToastHost(area);
}

ToastHost* ToastHost::of(const QWidget* place, bool create) {
  for (const QWidget* w = place; w; w = w->parentWidget())
    if (auto* h = qobject_cast<ToastHost*>(w->property("pobiToastHost").value<QObject*>())) return h;
  // With no host on the way up, `create` decides between null and a new host on the top-level
  // window. A null place gives null either way.
  if (!create || !place) return nullptr;
  return install(const_cast<QWidget*>(place)->window());
}

bool ToastHost::eventFilter(QObject* watched, QEvent* e) {
  if (watched == area_ && (e->type() == QEvent::Resize || e->type() == QEvent::LayoutRequest)) place();
  // The filter only watches; the area still handles its own events.
  return false;
}

namespace {

const char* kToastFoot = "pobiToastFoot";

// Places the toast again when a marked foot shows, hides, moves or changes its height.
constexpr const char* kHoldsFoot = "pobiHoldsToastFoot";

class FootWatch : public QObject {
 public:
  using QObject::QObject;
  static FootWatch& instance() {
    static auto* watch = new FootWatch(QCoreApplication::instance());
    return *watch;
  }
  QList<QPointer<QWidget>> feet;

 protected:
  bool eventFilter(QObject* watched, QEvent* e) override {
    const QEvent::Type t = e->type();
    // A sheet slides its foot in by moving what holds it: the holders are watched as well.
    if (t == QEvent::Show && feet.contains(static_cast<QWidget*>(watched)))
      for (QWidget* up = static_cast<QWidget*>(watched)->parentWidget(); up && !up->isWindow(); up = up->parentWidget())
        if (!up->property(kHoldsFoot).toBool()) {
          // The walk runs at every Show of a foot, so the flag keeps holders that are already
          // watched from being hooked again. It stops below the window itself.
          up->setProperty(kHoldsFoot, true);
          up->installEventFilter(this);
        }
    if (t == QEvent::Show || t == QEvent::Hide || t == QEvent::Move || t == QEvent::Resize) {
      // The filter is installed on widgets only, in standAbove and in the walk above, so this cast
      // holds.
      const QWidget* window = static_cast<QWidget*>(watched)->window();
      for (const QPointer<ToastHost>& host : liveHosts())
        if (host && host->current() && host->area() && host->area()->window() == window) host->place();
      // The over-sheet message lays itself out on a LayoutRequest. Posting one lets the current
      // show, hide, move or resize finish first.
      if (QWidget* over = AppFeedback::overSheetToast(); over && over->window() == window)
        QCoreApplication::postEvent(over, new QEvent(QEvent::LayoutRequest));
    }
    return false;
  }
};

// Where a toast's card of `w` by `h` at `left` in `area` has its bottom: 12 above the area's
// foot, lifted above each foot it would meet until none is met. A foot of the same window counts,
// also one of a sheet laid over the area's page; one standing higher (a desktop card's, a pill
// above the bottom bar) counts only once the toast reaches it.
int bottomAboveFeet(QWidget* area, int left, int w, int h) {
  // In an area 800 high the bottom starts at 788. A foot from 740 to 800 lifts it to 728; for a
  // card 50 high, a pill from 700 to 720 is then met too and lifts it to 688.
  int bottom = area->height() - kEdge;
  // Another pass is needed after each lift, since the higher card may now meet a foot that was
  // passed over before. A lift always makes `bottom` smaller, so the loop ends.
  for (bool lifted = true; lifted;) {
    lifted = false;
    for (const QPointer<QWidget>& foot : FootWatch::instance().feet) {
      if (!foot || !foot->isVisible() || foot->window() != area->window()) continue;
      // Foot and area need not lie inside one another, so the position is mapped through the
      // window they share.
      const QRect r(area->mapFrom(area->window(), foot->mapTo(foot->window(), QPoint(0, 0))), foot->size());
      const bool meets = r.right() >= left && r.left() < left + w && r.top() < bottom + kEdge && r.bottom() > bottom - h - kEdge;
      if (meets && r.top() - kEdge < bottom) {
        bottom = r.top() - kEdge;
        lifted = true;
      }
    }
  }
  return bottom;
}

}  // namespace

void ToastHost::standAbove(QWidget* foot) {
  // A foot is registered once and stays so for its lifetime; while hidden it is simply skipped
  // when toasts are placed.
  if (!foot || foot->property(kToastFoot).toBool()) return;
  foot->setProperty(kToastFoot, true);
  FootWatch& watch = FootWatch::instance();
  watch.feet.removeAll(QPointer<QWidget>());
  watch.feet.append(foot);
  // Its holders are hooked only at its next Show, so a foot marked while already on screen starts
  // without them being watched.
  foot->installEventFilter(&watch);
}

void ToastHost::place() {
  if (!current_ || !area_) return;
  const int avail = area_->width() - 2 * kEdge;
  // An area of 1000 gives the full 600, one of 360 gives 336, and one too narrow for the edges
  // gives 0 rather than a negative width.
  const int w = std::max(0, std::min(kMaxWidth, avail));
  QWidget* card = current_->card();
  // heightForWidth is -1 when the layout's height does not depend on its width; the size hint then
  // serves.
  const int h = card->heightForWidth(w) > 0 ? card->heightForWidth(w) : card->sizeHint().height();
  const int left = (area_->width() - w) / 2;
  const int bottom = bottomAboveFeet(area_, left, w, h);
  // The bar is 24 larger than the card on each side, and its layout margins take the same 24 off
  // again. A card of 600 by 60 thus sits in a bar of 648 by 108.
  current_->setGeometry(left - kShadowRoom, bottom - h - kShadowRoom, w + 2 * kShadowRoom, h + 2 * kShadowRoom);
  current_->raise();
}

void ToastHost::show(ToastBar* bar) {
  clearAll();
  bar->setParent(area_);
  current_ = bar;
  // Placed before it is shown, so it does not first appear somewhere else.
  place();
  bar->show();
  bar->raise();
}

void ToastHost::clearAll() {
  if (current_) current_->dismiss();
  // The old bar fades out and deletes itself; the host forgets it now, so `place` no longer moves
  // it.
  current_ = nullptr;
}

void ToastHost::hideCurrent() { clearAll(); }

namespace {

// Fades a small view in or out over the toast's fade time; nothing runs once it has finished.
void fade(QWidget* w, double from, double to, std::function<void()> done = {}) {
  auto* effect = new QGraphicsOpacityEffect(w);
  effect->setOpacity(from);
  // The widget owns the effect, and setting a new one deletes the one before, as when a toast is
  // dismissed while still fading in.
  w->setGraphicsEffect(effect);
  auto* anim = new QPropertyAnimation(effect, "opacity", w);
  anim->setDuration(kFadeMs);
  anim->setStartValue(from);
  anim->setEndValue(to);
  // With the widget as context the connection ends when the widget dies, so neither line below can
  // run on a deleted one.
  QObject::connect(anim, &QAbstractAnimation::finished, w, [w, done] {
    w->setGraphicsEffect(nullptr);
    if (done) done();
  });
  anim->start(QAbstractAnimation::DeleteWhenStopped);
}

// Runs after the current event-loop turn, as a microtask would.
void microtask(std::function<void()> fn) { QTimer::singleShot(0, std::move(fn)); }

}  // namespace

ToastBar::ToastBar(int number, FeedbackKind kind, std::optional<LumoGlyph> glyph, ToastWords words,
                   std::optional<FeedbackAction> action, int durationMs, QWidget* parent)
    : QWidget(parent), number_(number) {
  setObjectName(QStringLiteral("toast-bar"));
  setLiveRegion(this);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(kShadowRoom, kShadowRoom, kShadowRoom, kShadowRoom);
  if (action) {
    // The card's action hides the toast first, then runs the caller's callback.
    auto inner = action->callback;
    // Wrapped before the card is made, because the card's button receives the callback at that
    // point.
    action->callback = [this, inner] {
      dismiss();
      if (inner) inner();
    };
  }
  card_ = makeFeedbackCard(kind, glyph, words, action, this);
  layout->addWidget(card_);
  setAccessibleName(card_->accessibleName());
  // The timer may outlast the bar's interest in it, so it holds a guarded pointer; dismiss and the
  // destructor also cancel it.
  timer_ = pobi::Clock::instance().schedule(durationMs, [self = QPointer<ToastBar>(this)] {
    if (self) self->dismiss();
  });
  kind_ = kind;
  fade(this, 0, 1);
}

ToastBar::~ToastBar() {
  pobi::Clock::instance().cancel(timer_);
  // The number is copied because the queued call runs when this object is gone. A bar destroyed
  // along with its page never went through dismiss, so the flag is also cleared from here.
  const int n = number_;
  AppFeedback::overGone(n);
  microtask([n] { AppFeedback::clearIf(n); });
}

void ToastBar::dismiss() {
  // A tap, a swipe, the timer, the action and the host can all end the same bar; only the first
  // starts the fade out and emits `closed`.
  if (leaving_) return;
  leaving_ = true;
  pobi::Clock::instance().cancel(timer_);
  timer_ = 0;
  // While it fades, the pointer already reaches the page beneath.
  setAttribute(Qt::WA_TransparentForMouseEvents);
  emit closed();
  const int n = number_;
  microtask([n] { AppFeedback::clearIf(n); });
  fade(this, 1, 0, [this] { deleteLater(); });
}

void ToastBar::paintEvent(QPaintEvent*) { paintCardShadow(this, card_, kind_); }

void ToastBar::changeEvent(QEvent* e) {
  QWidget::changeEvent(e);
  if (e->type() != QEvent::LanguageChange) return;
  // Its words are of the language before: it goes at once, without fading in them.
  dismiss();
  // Hiding does not stop the fade started by dismiss, and the end of that fade deletes the bar.
  hide();
}

void ToastBar::mousePressEvent(QMouseEvent* e) {
  pressAt_ = e->position();
  pressed_ = true;
  // Accepting the press keeps it from the page below and brings the moves and the release to this
  // bar.
  e->accept();
}

void ToastBar::mouseMoveEvent(QMouseEvent* e) {
  // A downward swipe sends the toast away.
  if (pressed_ && e->position().y() - pressAt_.y() > 24) {
    // The press is over, so the release that follows the swipe does not count as a tap.
    pressed_ = false;
    dismiss();
  }
}

void ToastBar::mouseReleaseEvent(QMouseEvent* e) {
  // A release in the shadow's room around the card ends the press without dismissing the toast.
  if (pressed_ && card_->geometry().contains(e->position().toPoint())) dismiss();
  pressed_ = false;
}

namespace {

// The toast over a sheet: fills the window's overlay and keeps its card at the bottom centre.
class OverSheetMessage : public QWidget {
 public:
  OverSheetMessage(int number, FeedbackKind kind, std::optional<LumoGlyph> glyph, const ToastWords& words,
                   std::optional<FeedbackAction> action, QWidget* window)
      : QWidget(window), number_(number), kind_(kind) {
    setObjectName(QStringLiteral("app-feedback-over-%1").arg(number));
    setAttribute(Qt::WA_NoSystemBackground);
    setLiveRegion(this);
    card_ = makeFeedbackCard(kind, glyph, words, std::move(action), this);
    setAccessibleName(card_->accessibleName());
    // The message is not in any layout, so it follows the window's size through this filter.
    window->installEventFilter(this);
    // The geometry comes first, because layoutCard reads this widget's width and height.
    setGeometry(window->rect());
    layoutCard();
    show();
    raise();
    fade(this, 0, 1);
  }
  ~OverSheetMessage() override {
    // This also covers a message that dies with its window: overGone cancels the timer, and the
    // flag is cleared on a later turn.
    const int n = number_;
    AppFeedback::overGone(n);
    microtask([n] { AppFeedback::clearIf(n); });
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* e) override {
    if (watched == parent() && e->type() == QEvent::Resize) {
      setGeometry(static_cast<QWidget*>(parent())->rect());
      layoutCard();
    }
    return false;
  }
  // Only the card takes the pointer; the sheet below stays usable.
  bool event(QEvent* e) override {
    if (e->type() == QEvent::LayoutRequest) layoutCard();  // a foot came or went
    if (e->type() == QEvent::MouseButtonPress) {
      auto* me = static_cast<QMouseEvent*>(e);
      if (!card_->geometry().contains(me->position().toPoint())) {
        // The mask also takes in the shadow's room, so a press there still arrives; refused, it
        // goes on to the parent window.
        e->ignore();
        return false;
      }
      pressAt_ = me->position();
      return true;
    }
    if (e->type() == QEvent::MouseButtonRelease || e->type() == QEvent::MouseMove) {
      auto* me = static_cast<QMouseEvent*>(e);
      // A move of up to 24 downwards is swallowed and the message stays. A longer one counts as a
      // swipe, and any release ends the message like a tap.
      if (e->type() == QEvent::MouseMove && me->position().y() - pressAt_.y() <= 24) return true;
      // Removal waits for a later turn, so the message is not hidden in the middle of its own
      // event.
      microtask([] { AppFeedback::removeOver(); });
      return true;
    }
    return QWidget::event(e);
  }
  void paintEvent(QPaintEvent*) override {
    paintCardShadow(this, card_, kind_);
  }
  void changeEvent(QEvent* e) override {
    QWidget::changeEvent(e);
    // Its words are of the language before: it goes at once.
    if (e->type() != QEvent::LanguageChange) return;
    // A message that is no longer the current one has already been replaced or removed, so hiding
    // it is enough and the newer one is left alone.
    if (AppFeedback::overSheetToast() == this) AppFeedback::removeOver();
    else hide();
  }
  void resizeEvent(QResizeEvent*) override {
    setMask(card_->geometry().adjusted(-kShadowRoom, -kShadowRoom, kShadowRoom, kShadowRoom));
  }

 private:
  void layoutCard() {
    const int w = std::max(0, std::min(kMaxWidth, width() - 2 * kEdge));
    const int h = card_->heightForWidth(w) > 0 ? card_->heightForWidth(w) : card_->sizeHint().height();
    // bottomAboveFeet gives the card's lower edge, so its top is that less `h`.
    card_->setGeometry((width() - w) / 2, bottomAboveFeet(this, (width() - w) / 2, w, h) - h, w, h);
    // This widget covers the whole window; the mask cuts it down to the card and 24 around it,
    // which leaves the rest of the sheet open to the pointer.
    setMask(card_->geometry().adjusted(-kShadowRoom, -kShadowRoom, kShadowRoom, kShadowRoom));
  }
  int number_;
  FeedbackKind kind_;
  QWidget* card_;
  QPointF pressAt_;
};

}  // namespace

// ---------------------------------------------------------------------------------------------------
// Showing

void AppFeedback::withMessenger(ToastHost* host, const QString& message, FeedbackKind kind,
                                std::optional<FeedbackAction> action, std::optional<LumoGlyph> glyph,
                                std::optional<QString> line) {
  // Without a host or area nothing happens at all, not even the haptic signal.
  if (!host || !host->area()) return;
  bump(kind);
  const ToastWords words = wordsOf(message, kind, line);
  // The old bar's dismissal queues clearIf with its own number. By the time that runs the counter
  // has moved on, so the flag set below stays on.
  host->clearAll();
  const int number = ++state().counter;
  const int duration = durationMsOf(kind, action.has_value(), words.line.has_value());
  auto* bar = new ToastBar(number, kind, glyph, words, std::move(action), duration, host->area());
  host->show(bar);
  showing().set(true);
}

namespace {
void overSheet(QWidget* context, const QString& message, FeedbackKind kind, std::optional<FeedbackAction> action,
               std::optional<LumoGlyph> glyph, std::optional<QString> line) {
  QWidget* window = context->window();
  bump(kind);
  const ToastWords words = AppFeedback::wordsOf(message, kind, line);
  // This has to come before `overNumber` and `over` are overwritten, or the earlier message would
  // lose its pointer and stay on the window.
  AppFeedback::removeOver();
  FeedbackState& s = state();
  const int number = ++s.counter;
  s.overNumber = number;
  if (action) {
    auto inner = action->callback;
    action->callback = [inner] {
      AppFeedback::removeOver();
      if (inner) inner();
    };
  }
  const int duration = AppFeedback::durationMsOf(kind, action.has_value(), words.line.has_value());
  s.over = new OverSheetMessage(number, kind, glyph, words, std::move(action), window);
  AppFeedback::showing().set(true);
  // The timer ends whichever message is current, not a certain one. That works because removeOver
  // cancels the old timer before another message starts its own.
  s.overTimer = pobi::Clock::instance().schedule(duration, [] { AppFeedback::removeOver(); });
}
}  // namespace

void AppFeedback::show(QWidget* context, const QString& message, FeedbackKind kind,
                       std::optional<FeedbackAction> action, std::optional<LumoGlyph> glyph,
                       std::optional<QString> line) {
  if (!context) return;
  // A modal route gets the window-wide message, so that it lies above the sheet. A bar already
  // showing on the page is not dismissed by it.
  if (pobi::Route* route = pobi::Route::of(context); route && route->isModal()) {
    overSheet(context, message, kind, std::move(action), glyph, std::move(line));
    return;
  }
  withMessenger(ToastHost::of(context), message, kind, std::move(action), glyph, std::move(line));
}

void AppFeedback::success(QWidget* context, const QString& message, std::optional<FeedbackAction> action,
                          std::optional<LumoGlyph> glyph) {
  show(context, message, FeedbackKind::success, std::move(action), glyph);
}

void AppFeedback::error(QWidget* context, const QString& message, std::optional<FeedbackAction> action,
                        std::optional<QString> line) {
  show(context, message, FeedbackKind::error, std::move(action), std::nullopt, std::move(line));
}

void AppFeedback::info(QWidget* context, const QString& message, std::optional<QString> line) {
  show(context, message, FeedbackKind::info, std::nullopt, std::nullopt, std::move(line));
}

void AppFeedback::failure(QWidget* context, std::exception_ptr failure, const QString& message,
                          std::function<void()> check, std::function<void()> retry) {
  const AppLocalizations& l = uiTexts();
  std::optional<FeedbackAction> retryAction;
  // An empty `retry` gives no button, and with it the error lasts 6 seconds instead of a day.
  if (retry) retryAction = FeedbackAction{l.commonRetry(), retry};
  bool timedOut = false;
  // The type behind an exception_ptr can only be learned by throwing it again. A null failure
  // throws nothing and goes on as an ordinary error.
  try {
    if (failure) std::rethrow_exception(failure);
  } catch (const pobi::TimeoutException&) {
    timedOut = true;
  } catch (...) {
  }
  // A timeout is tested first and leaves `message` and `retry` unused: it shows its own words and
  // offers `check`, if there is one.
  if (timedOut) {
    std::optional<FeedbackAction> checkAction;
    if (check) checkAction = FeedbackAction{l.toastCheck(), check};
    show(context, l.failNotSureTitle(), FeedbackKind::error, checkAction, std::nullopt, l.failNotSureBody());
    return;
  }
  if (failure && looksOffline(failure)) {
    show(context, message, FeedbackKind::error, retryAction, LumoGlyph::wifiOff, l.failCheckSignal());
    return;
  }
  show(context, message, FeedbackKind::error, retryAction, std::nullopt, failureReason(l, failure));
}

void AppFeedback::afterLeaving(QWidget* context, const QString& message, std::optional<LumoGlyph> glyph) {
  if (!context) return;
  // The area is guarded because the pop below may take it away before the confirmation runs;
  // nothing is shown then.
  QPointer<QWidget> hostArea;
  pobi::Route* route = pobi::Route::of(context);
  pobi::Navigator* nav = route ? route->navigator() : pobi::Navigator::maybeOf(context);
  // The host of the page that comes back: above the navigator, not inside the leaving route.
  ToastHost* host = ToastHost::of(route && nav ? static_cast<QWidget*>(nav) : context);
  if (host) hostArea = host->area();
  auto confirm = [hostArea, message, glyph] {
    if (!hostArea) return;
    withMessenger(ToastHost::of(hostArea), message, FeedbackKind::success, std::nullopt, glyph);
  };
  if (route && nav && nav->canPop()) {
    // Whatever lies above the context's route is popped first, so that the single pop after it
    // removes that route itself.
    nav->popUntil([route](const pobi::Route* top) { return top == route; });
    nav->pop();
    // Shown on the next event-loop turn, after what the pop sets off at once, such as the clearing
    // that `observe` connects.
    QTimer::singleShot(0, confirm);
    return;
  }
  // With nothing to pop the page stays, so the confirmation appears straight away.
  confirm();
}

void AppFeedback::observe(pobi::Navigator* navigator) {
  auto clear = [nav = QPointer<pobi::Navigator>(navigator)](pobi::Route*) {
    removeOver();
    // An over-sheet message goes in every case, but a navigator that is out of sight does not
    // clear the bar of the host above it.
    if (!nav || !nav->isVisible()) return;
    // The lookup starts above the navigator and does not create a host just to clear it.
    if (ToastHost* host = ToastHost::of(nav->parentWidget(), false)) host->clearAll();
  };
  QObject::connect(navigator, &pobi::Navigator::didPush, navigator, clear);
  QObject::connect(navigator, &pobi::Navigator::didPop, navigator, clear);
}

}  // namespace app
