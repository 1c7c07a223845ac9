/*
 * Turns the signed-in profile and the membership list into a name, a switch flag and a drawn
 * control. render() writes name_ and canSwitch_, and the size hints, painting and tap handling
 * read them, so a changed value must pass through updateGeometry() and update(). An empty name_
 * hides the widget and makes painting and tapping do nothing. The plain form measures its text in
 * oneLineSize() for both layout and painting, which keeps the height it asks for in step with the
 * lines it draws.
 */
#include "app/core/widgets/orgs/org_pill.h"

#include "app/core/auth/auth_providers.h"
#include "app/core/data/row_cache.h"
#include "app/core/orgs/org_owners.h"
#include "app/core/widgets/orgs/org_switcher_sheet.h"
#include "app/core/orgs/switch_org.h"
#include "app/core/theme/app_theme.h"
#include "app/core/theme/app_type.h"
#include "app/core/ui/behaviour/shown_when_placed.h"
#include "app/core/ui/glyphs/lumo_icon.h"
#include "app/core/ui/paint/ui_paint.h"
#include "app/core/ui/text/styled_text.h"
#include "app/l10n/app_localizations.h"
#include "platform/ui/watch_scope.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include <cmath>

namespace app {

namespace {

constexpr double kCompactSide = 36, kCompactRadius = 10;
constexpr double kCardHeight = 44, kCardSquare = 26;
constexpr double kPillHeight = 32, kPillFont = 13, kPillPadding = 25;
constexpr double kShrunkShare = 0.85;

TextStyle pillStyle(double size) { return AppType::style(600, size, AppTheme::colors().inkText); }

}  // namespace

// Without a room limit the name counts as fitting. In a room of 100, a name measuring 110 is
// scaled (110 * 0.85 = 93.5), while one measuring 120 takes two lines (102).
OrgPill::NameFit OrgPill::fitName(double measured, std::optional<double> room) {
  if (!room || measured <= *room) return NameFit::full;
  if (measured * kShrunkShare <= *room) return NameFit::scaled;
  return NameFit::twoLines;
}

// room may be dereferenced below the two early returns because fitName() answers full when there
// is none.
std::optional<double> OrgPill::oneLineSize(const QString& name, std::optional<double> room) {
  const double measured = textWidth(pillStyle(kPillFont), name);
  const NameFit fit = fitName(measured, room);
  if (fit == NameFit::full) return kPillFont;
  if (fit == NameFit::twoLines) return std::nullopt;
  // Glyphs and their spacing do not narrow exactly with the size: the largest size down to the
  // smallest one line allows whose line fits, or two lines.
  const auto fits = [&](double size) { return textWidth(pillStyle(size), name) <= *room; };
  const double smallest = kPillFont * kShrunkShare;
  // The first guess assumes width grows in proportion to size: 110 measured in a room of 100 gives
  // 13 * 100 / 110, about 11.8. It is not allowed below the smallest size, 11.05.
  double hi = std::max(smallest, kPillFont * *room / measured);
  if (fits(hi)) return hi;
  if (!fits(smallest)) return std::nullopt;
  double lo = smallest;
  // lo is a size that fits and hi one that does not. Ten halvings of a span below 2 points leave
  // an error of about 0.002, and returning lo guarantees a size that fits.
  for (int i = 0; i < 10; ++i) {
    const double mid = (lo + hi) / 2;
    (fits(mid) ? lo : hi) = mid;
  }
  return lo;
}

// The pill starts hidden and render() shows it once a name is found. hide() comes before attach()
// so that it cannot undo the visibility a render sets.
OrgPill::OrgPill(Form form, pobi::ProviderContainer* container, QWidget* parent) : WatchedView(parent), form_(form) {
  setObjectName(form_.card ? QStringLiteral("org-pill-card")
                           : form_.compact ? QStringLiteral("org-pill-initial")
                                           : QStringLiteral("org-pill-name"));
  setFocusPolicy(Qt::StrongFocus);
  setCursor(Qt::PointingHandCursor);
  setAccessibleName({});
  hide();
  if (container) attach(*container);
}

// The name needs both the profile and the loaded memberships; the cached list helps only to decide
// canSwitch_. The value of canCreateOrgProvider is not used here, but showOrgSwitcher() awaits the
// same provider before its sheet opens.
void OrgPill::render() {
  const auto profile = watch_->watch(profileProvider);
  const auto memberships = watch_->watch(myMembershipsProvider);
  (void)watch_->watch(canCreateOrgProvider);
  std::optional<QList<OrgMembership>> cached;
  // If the row cache cannot be read, cached stays empty and the loaded memberships alone decide
  // whether switching is offered.
  try {
    cached = cachedMemberships(watch_->watch(rowCacheProvider));
  } catch (...) {
  }
  // Cleared first, so a profile whose organisation is not in the list leaves no stale name behind.
  name_.clear();
  const ProfileValue* p = profile.valueOrNull();
  const QList<OrgMembership>* list = memberships.valueOrNull();
  if (p && *p && list) {
    for (const OrgMembership& m : *list)
      if (m.orgId == (*p)->orgId()) {
        name_ = m.name;
        break;
      }
  }
  canSwitch_ = canSwitchOrgFrom(memberships, cached);
  const AppLocalizations& t = AppLocalizations::of(this);
  setAccessibleName(form_.compact ? name_ : canSwitch_ ? t.switchOrgAction() : t.switchOrgTitle());
  setShownWhenPlaced(this, !name_.isEmpty());
  updateGeometry();
  update();
}

// The padding of 25 is 12.5 at either end; 19 is a gap of 6 plus the 13 point glyph, and 18 the
// same with a gap of 5. paintEvent() uses these figures again, so they must change together. A
// switchable pill 144 wide leaves 100 for the name.
double OrgPill::nameRoom(int width) const { return std::max(0.0, width - kPillPadding - (canSwitch_ ? 19 : 18)); }

QSize OrgPill::sizeHint() const {
  if (form_.compact) return {int(kCompactSide), int(kCompactSide)};
  if (form_.card) return {220, int(kCardHeight)};
  return {int(std::ceil(textWidth(pillStyle(kPillFont), name_) + kPillPadding + (canSwitch_ ? 19 : 18))), int(kPillHeight)};
}

QSize OrgPill::minimumSizeHint() const {
  if (form_.compact || form_.card || name_.isEmpty()) return sizeHint();
  double longest = 0;
  for (const QString& word : name_.split(QLatin1Char(' '), Qt::SkipEmptyParts))
    longest = std::max(longest, textWidth(pillStyle(kPillFont * kShrunkShare), word));
  return {int(std::ceil(longest + kPillPadding + (canSwitch_ ? 19 : 18))) + 1, int(kPillHeight)};
}

int OrgPill::heightForWidth(int width) const {
  return oneLineSize(name_, nameRoom(width)) ? int(kPillHeight) : int(kPillHeight + 12);
}

void OrgPill::paintEvent(QPaintEvent*) {
  if (name_.isEmpty()) return;
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const AppColorRoles& c = AppTheme::colors();
  const QString initial = name_.left(1).toUpper();
  TextLayoutOptions centred;
  centred.wrap = false;
  centred.align = Qt::AlignCenter;
  const bool rtl = layoutDirection() == Qt::RightToLeft;
  const LumoGlyph end = canSwitch_ ? LumoGlyph::orgSwap : LumoGlyph::chevronDown;
  if (form_.compact) {
    const QRectF sq(0, 0, kCompactSide, kCompactSide);
    p.setPen(Qt::NoPen);
    p.setBrush(c.ink);
    p.drawRoundedRect(sq, kCompactRadius, kCompactRadius);
    drawText(p, sq, AppType::style(700, 16, c.gold), initial, centred);
    paintFocusRing(p, this, sq, kCompactRadius);
    return;
  }
  // The half-point inset keeps the one-point outline, which is centred on its path, inside the
  // widget.
  const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  const double radius = form_.card ? 14 : box.height() / 2;
  p.setPen(QPen(c.hairline, 1));
  p.setBrush(c.surface);
  p.drawRoundedRect(box, radius, radius);
  TextLayoutOptions line;
  line.wrap = false;
  // The side is already chosen from rtl, and AlignAbsolute keeps Qt from mirroring it a second
  // time.
  line.align = Qt::AlignVCenter | (rtl ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignAbsolute;
  if (form_.card) {
    const double x0 = rtl ? width() - 9 - kCardSquare : 9;
    const QRectF sq(x0, (height() - kCardSquare) / 2, kCardSquare, kCardSquare);
    p.setPen(Qt::NoPen);
    p.setBrush(c.ink);
    p.drawRoundedRect(sq, 7, 7);
    drawText(p, sq, AppType::style(700, 12, c.gold), initial, centred);
    const double nameW = width() - 9 - kCardSquare - 10 - 30;
    const QRectF nameBox(rtl ? 30 : x0 + kCardSquare + 10, 0, nameW, height());
    const double need = textWidth(pillStyle(14), name_);
    // A card 220 wide leaves 145 for the name, so one needing 200 is drawn at 14 * 145 / 200 =
    // 10.15. The size stops shrinking at 9.
    const double size = need > nameW && need > 0 ? std::max(9.0, 14 * nameW / need) : 14;
    drawText(p, nameBox, pillStyle(size), name_, line);
    LumoIcon::paint(p, QRectF(rtl ? 10 : width() - 26, (height() - 16) / 2, 16, 16), end, c.muted, 16);
    paintFocusRing(p, this, box, radius);
    return;
  }
  const double room = nameRoom(width());
  const double measured = textWidth(pillStyle(kPillFont), name_);
  const std::optional<double> size = oneLineSize(name_, room);
  const QRectF nameBox(rtl ? width() - 12.5 - room : 12.5, 0, room, height());
  if (!size) {
    TextLayoutOptions two = line;
    two.wrap = true;
    two.maxLines = 2;
    drawText(p, nameBox, pillStyle(kPillFont * kShrunkShare), name_, two);
  } else {
    drawText(p, nameBox, pillStyle(*size), name_, line);
  }
  // The glyph follows a short name directly. A scaled or wrapped name measures more than the room
  // at full size, so the glyph then sits at the far end of the room.
  const double shown = std::min(measured, room);
  const double gap = canSwitch_ ? 6 : 5;
  const double gx = rtl ? nameBox.right() - shown - gap - 13 : nameBox.left() + shown + gap;
  LumoIcon::paint(p, QRectF(gx, (height() - 13) / 2, 13, 13), end, c.muted, 13);
  paintFocusRing(p, this, box, radius);
}

void OrgPill::open() {
  if (name_.isEmpty() || !container_) return;
  (void)showOrgSwitcher(this, *container_);
}

// Releasing outside the pill does nothing, so a press can be cancelled by dragging away.
void OrgPill::mouseReleaseEvent(QMouseEvent* e) {
  if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint())) open();
}

void OrgPill::keyPressEvent(QKeyEvent* e) {
  if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter || e->key() == Qt::Key_Space) {
    open();
    e->accept();
    return;
  }
  QWidget::keyPressEvent(e);
}

}  // namespace app
