/*
 * Builds the widgets that stock pages share, mostly in their constructors, which lay out a face,
 * wrap it in a PressFeedback where it can be tapped and pass the caller's callback on. The period
 * row never changes its own dates; it reports a new range and leaves it to the owner to build
 * another row. The drag handle and the count card do keep changing state: the handle carries a
 * floating copy of its row until release, and the card replaces its row when the watched providers
 * give a different line.
 */
#include "app/features/stock/ui/widgets/stock_pieces.h"

#include "app/core/domain/stock/logic/stock_subtitle.h"
#include "app/core/domain/timeclock/data/timeclock_providers.h"
#include "app/core/widgets/timesheets/widgets/period_navigator.h"
#include "app/core/theme/app_theme.h"
#include "app/core/theme/app_type.h"
#include "app/core/time/icu_patterns.h"
#include "app/core/time/work_clock.h"
#include "app/core/ui/buttons/press_feedback.h"
#include "app/core/ui/cards/home_door.h"
#include "app/core/ui/cards/section_card.h"
#include "app/core/ui/motion/drag_proxies.h"
#include "app/core/ui/shell/page_width.h"
#include "app/core/ui/shell/split_page.h"
#include "app/core/ui/text/styled_text.h"
#include "app/core/i18n/ui_texts.h"
#include "app/features/stock/data/stock_providers.h"
#include "app/features/stock/ui/stock_locations_screen.h"
#include "app/l10n/app_localizations.h"
#include "platform/ui/watch_scope.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QVariantAnimation>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

namespace app {

StockFoot::StockFoot(QWidget* child, std::optional<QString> line, QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("stock-foot"));
  // Padded inside the page's cap, as the page's column is: the foot's buttons are as wide as the
  // cards above them, however wide the window.
  auto* content = new QWidget;
  auto* l = new QVBoxLayout(content);
  l->setContentsMargins(16, 12, 16, 22);
  l->setSpacing(8);
  if (line) {
    auto* text = new StyledText(*line, [] { return AppType::style(600, 14); });
    text->setObjectName(QStringLiteral("stock-foot-line"));
    l->addWidget(text);
  }
  l->addWidget(child);
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->addWidget(new PageWidth(content));
}

void StockFoot::paintEvent(QPaintEvent*) {
  QPainter p(this);
  QColor fill = AppTheme::colors().page;
  // Slightly see-through, so what lies behind the bar shows faintly; the hairline marks its top
  // edge.
  fill.setAlphaF(0.94);
  p.fillRect(rect(), fill);
  p.setPen(AppTheme::colors().hairline);
  p.drawLine(rect().topLeft(), rect().topRight());
}

StockHero::StockHero(int number, const QString& label, const QString& key, QWidget* parent) : QWidget(parent) {
  auto* inner = new QWidget;
  auto* h = new QHBoxLayout(inner);
  h->setContentsMargins(0, 0, 0, 0);
  h->setSpacing(10);
  auto* big = new StyledText(QString::number(number), [] { return AppType::display(); });
  big->setObjectName(key);
  h->addWidget(big, 0, Qt::AlignBottom);
  auto* caption = new StyledText(label, [] { return AppType::style(500, 15, AppTheme::colors().muted); });
  h->addWidget(caption, 1, Qt::AlignBottom);
  auto* l = new QVBoxLayout(this);
  l->setContentsMargins(0, 0, 0, 0);
  l->addWidget(new SectionCard(inner));
}

StockWhitePill::StockWhitePill(LumoGlyph glyph, const QString& label, std::function<void()> action, const QString& key,
                               QWidget* parent)
    : QWidget(parent) {
  auto* face = new QWidget;
  face->setObjectName(QStringLiteral("stock-white-pill-face"));
  face->setAttribute(Qt::WA_StyledBackground);
  face->setFixedHeight(40);
  const AppColorRoles& c = AppTheme::colors();
  // The #name selector keeps the fill and border off the child widgets. The radius is half the
  // fixed height of 40, which makes the ends round, and the press surface below repeats it, so the
  // three change together.
  face->setStyleSheet(QStringLiteral("#stock-white-pill-face { background: %1; border: 1px solid %2; border-radius: 20px; }")
                          .arg(c.surface.name(), c.hairline.name()));
  auto* h = new QHBoxLayout(face);
  h->setContentsMargins(14, 0, 16, 0);
  h->setSpacing(6);
  h->addWidget(new LumoIcon(glyph, 17, c.accent), 0, Qt::AlignVCenter);
  h->addWidget(new StyledText(label, [] { return AppType::style(600, 14); }), 0, Qt::AlignVCenter);
  auto* press = new PressFeedback(face, PressKind::pill);
  press->setObjectName(key);
  press->setAccessibleName(label);
  press->setBorderRadius(20);
  press->setOnTap(std::move(action));
  auto* l = new QHBoxLayout(this);
  l->setContentsMargins(0, 0, 0, 0);
  l->addWidget(press);
}

StockRowMenu::StockRowMenu(const QString& tooltip, std::function<void()> action, const QString& key, QWidget* parent)
    : QWidget(parent) {
  auto* face = new QWidget;
  face->setFixedSize(44, 44);
  auto* h = new QHBoxLayout(face);
  h->setContentsMargins(0, 0, 0, 0);
  h->addWidget(new LumoIcon(LumoGlyph::moreVertical, 20, AppTheme::colors().muted), 0, Qt::AlignCenter);
  auto* press = new PressFeedback(face, PressKind::pill);
  press->setObjectName(key);
  press->setToolTip(tooltip);
  press->setAccessibleName(tooltip);
  press->setBorderRadius(22);
  press->setOnTap(std::move(action));
  auto* l = new QHBoxLayout(this);
  l->setContentsMargins(0, 0, 0, 0);
  l->addWidget(press);
}

StockDragHandle::StockDragHandle(QWidget* row, const QString& key, const QString& name, std::function<void(int)> step,
                                 std::function<void(QPoint)> drop, QWidget* parent)
    : ReorderHandle(key, name, std::move(step), std::move(drop), parent), row_(row) {}

// The copy is a child of the window and not of the handle, so it would stay on screen if the
// handle went away during a drag.
StockDragHandle::~StockDragHandle() { dropProxy(); }

void StockDragHandle::mousePressEvent(QMouseEvent* e) {
  pressAt_ = e->globalPosition().toPoint();
  ReorderHandle::mousePressEvent(e);
}

void StockDragHandle::mouseMoveEvent(QMouseEvent* e) {
  ReorderHandle::mouseMoveEvent(e);
  // row_ is null when no row was set or when it was deleted during the drag; no copy is made or
  // moved then.
  if (!(e->buttons() & Qt::LeftButton) || !row_) return;
  const QPoint at = e->globalPosition().toPoint();
  QWidget* window = row_->window();
  // The copy is made once per drag, after more than 4 pixels of travel, across and down added
  // together: 2 + 2 is still a press, 3 + 2 lifts the row.
  if (!proxy_ && (at - pressAt_).manhattanLength() > 4) {
    lift_ = new QVariantAnimation(this);
    lift_->setStartValue(0.0);
    lift_->setEndValue(1.0);
    lift_->setDuration(250);
    proxy_ = cardDragProxy(row_, 0, lift_);
    // As a child of the window the copy can move beyond the list's own bounds, and raise puts it
    // above its siblings.
    proxy_->setParent(window);
    proxy_->resize(row_->size());
    // Measured from the press point and not the current one, so the copy doesn't lag by the
    // distance of the threshold. A press at global y 310 on a row whose top is at 300 gives 10;
    // with the pointer at 350 the copy's top goes to 340.
    grabOffset_ = pressAt_ - row_->mapToGlobal(QPoint(0, 0));
    proxy_->show();
    proxy_->raise();
    lift_->start();
  }
  // x stays on the row's own left edge, so the copy slides only up and down.
  if (proxy_) proxy_->move(QPoint(row_->mapTo(window, QPoint(0, 0)).x(), window->mapFromGlobal(at - grabOffset_).y()));
}

void StockDragHandle::mouseReleaseEvent(QMouseEvent* e) {
  // The drop may rebuild the list and this handle with it: the copy goes first.
  dropProxy();
  ReorderHandle::mouseReleaseEvent(e);
}

// Runs on release and again in the destructor. Both members are QPointers and turn null once the
// deferred deletion has happened; a second call before that still deletes each object once.
void StockDragHandle::dropProxy() {
  if (proxy_) proxy_->deleteLater();
  if (lift_) lift_->deleteLater();
}

namespace {

// An empty onTap gives a disabled arrow in the hairline colour. The function is tested for the
// colour and the enabled state before it is moved away.
QWidget* arrow(LumoGlyph glyph, const QString& key, const QString& tip, std::function<void()> onTap) {
  auto* face = new QWidget;
  face->setFixedSize(44, 44);
  auto* h = new QHBoxLayout(face);
  h->setContentsMargins(0, 0, 0, 0);
  h->addWidget(new LumoIcon(glyph, 20, onTap ? AppTheme::colors().ink : AppTheme::colors().hairline), 0, Qt::AlignCenter);
  auto* press = new PressFeedback(face, PressKind::pill);
  press->setObjectName(key);
  press->setAccessibleName(tip);
  press->setToolTip(tip);
  press->setBorderRadius(22);
  press->setEnabled(bool(onTap));
  if (onTap) press->setOnTap(std::move(onTap));
  return press;
}

}  // namespace

StockPeriodRow::StockPeriodRow(const QString& title, QDate from, QDate to, std::optional<QDate> earliest,
                               std::function<void(QDate, QDate)> onRange, const QString& keyPrefix, QWidget* parent)
    : QWidget(parent) {
  const AppLocalizations& t = uiTexts(this);
  // Both ends count: 8 to 14 May are 6 days apart, so the length is 7.
  const qint64 length = from.daysTo(to) + 1;
  auto* face = new QWidget;
  face->setObjectName(QStringLiteral("stock-period-face"));
  face->setAttribute(Qt::WA_StyledBackground);
  const AppColorRoles& c = AppTheme::colors();
  face->setStyleSheet(QStringLiteral("#stock-period-face { background: %1; border: 1px solid %2; border-radius: 16px; }")
                          .arg(c.surface.name(), c.hairline.name()));
  auto* h = new QHBoxLayout(face);
  h->setContentsMargins(4, 4, 4, 4);
  const bool atStart = earliest && from <= *earliest;
  // Stays empty when the period already starts at the earliest day, which arrow turns into a
  // disabled button.
  std::function<void()> back;
  if (!atStart)
    back = [onRange, from, length, earliest] {
      QDate f = from.addDays(-length);
      // Near the earliest day the step is cut short but the length stays. From 8 to 14 May with 4
      // May as the earliest, the step would start on 1 May, so it becomes 4 to 10 May and overlaps
      // the old period.
      if (earliest && f < *earliest) f = *earliest;
      onRange(f, f.addDays(length - 1));
    };
  h->addWidget(arrow(LumoGlyph::chevronBack, keyPrefix + QStringLiteral("-back"), t.tsPreviousPeriod(), back));
  auto* middle = new QVBoxLayout;
  middle->setSpacing(0);
  auto* caption = new StyledText(title, [] { return AppType::style(600, 12, AppTheme::colors().muted); });
  caption->setAlignment(Qt::AlignHCenter);
  middle->addWidget(caption);
  const QString range = formatWallPattern(WallTime(from), QStringLiteral("d MMM"), t.localeName()) +
                        QStringLiteral(" – ") + formatWallPattern(WallTime(to), QStringLiteral("d MMM"), t.localeName());
  auto* dates = new StyledText(range, [] { return AppType::style(700, 16); });
  dates->setObjectName(keyPrefix + QStringLiteral("-range"));
  dates->setAlignment(Qt::AlignHCenter);
  // The dates open the range picker; the arrows step the range.
  auto* pick = new PressFeedback(dates, PressKind::pill);
  pick->setObjectName(keyPrefix + QStringLiteral("-pick"));
  pick->setAccessibleName(range);
  // Held weakly, since the row may be replaced while the callback is still around; the other
  // captures are copies for the same reason.
  QPointer<QWidget> pickFrom(pick);
  pick->setOnTap([pickFrom, from, to, title, earliest, onRange] {
    if (pickFrom) (void)PeriodNavigator::pickRange(pickFrom, from, to, title, earliest, onRange);
  });
  middle->addWidget(pick);
  h->addLayout(middle, 1);
  // Both ends move by the full length, so 8 to 14 May becomes 15 to 21 May with no gap. There is
  // no upper limit here.
  h->addWidget(arrow(LumoGlyph::chevronNext, keyPrefix + QStringLiteral("-next"), t.tsNextPeriod(),
                     [onRange, from, to, length] { onRange(from.addDays(length), to.addDays(length)); }));
  auto* l = new QHBoxLayout(this);
  l->setContentsMargins(0, 0, 0, 0);
  l->addWidget(face);
}

StockCountCard::StockCountCard(pobi::ProviderContainer& providers, QWidget* parent)
    : QWidget(parent), providers_(providers) {
  auto* l = new QVBoxLayout(this);
  l->setContentsMargins(0, 0, 0, 0);
  watch_ = new pobi::WatchScope(this, providers_, [this] { render(); });
  watch_->rebuildNow();
}

void StockCountCard::render() {
  const AppLocalizations& t = uiTexts(this);
  const auto places = watch_->watch(stockLocationsProvider);
  const QList<StockLocation>* list = places.valueOrNull();
  // Watching the organisation's day words the line again at its midnight: a count made today reads
  // as yesterday's from then on.
  const pobi::AsyncValue<QDate> day = watch_->watch(orgTodayProvider);
  // Without loaded places the line is worded from nullopt, and OrgClock::today() fills in until
  // the watched day has a value.
  const QString line = stockSubtitle(t, list ? std::optional(*list) : std::nullopt,
                                     day.valueOrNull() ? *day.valueOrNull() : OrgClock::today());
  // The row is rebuilt only when its words change; the row_ test lets the first pass through.
  if (row_ && line == line_) return;
  line_ = line;
  if (row_) {
    // deleteLater takes effect on a later turn of the event loop. Hiding takes the old row out of
    // the layout now, so it doesn't show beside the new one.
    row_->hide();
    row_->deleteLater();
  }
  QPointer<StockCountCard> self(this);
  row_ = new HomeDoorRow({.glyph = LumoGlyph::stockBox, .title = t.stockCountTitle(), .line = line_, .onTap = [self] {
                            if (self)
                              (void)pushPage(self, new StockLocationsScreen(self->providers_), &AppLocalizations::stockCountTitle);
                          }});
  row_->setObjectName(QStringLiteral("home-door-stock"));
  layout()->addWidget(row_);
}

}  // namespace app
